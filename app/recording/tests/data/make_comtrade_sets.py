#!/usr/bin/python3
"""Writes small COMTRADE sets (C37.111-1999, BINARY) for the reader tests, packed with struct.

usage: make_comtrade_sets.py <folder>

Every set has channels Ua, Ub (a = 0.5, b = 1 unless said otherwise) at 6400 samples/s; raw
sample c of record n is 100 * n + c.
"""
import os
import struct
import sys


def analog_line(index, name, a='0.5', b='1', skew='0'):
    return f'{index},{name},,,V,{a},{b},{skew},-32767,32767,1,1,P'


def cfg(analog, samples, start='05/03/2024,07:08:09.045000', trigger='05/03/2024,07:08:09.545000'):
    lines = ['ST,DEV,1999', f'{len(analog)},{len(analog)}A,0D'] + analog
    lines += ['50', '1', f'6400,{samples}', start, trigger, 'BINARY', '1']
    return ('\r\n'.join(lines) + '\r\n').encode('ascii')


def dat(records, channels):
    out = b''
    for n in range(1, records + 1):
        raw = [100 * n + c for c in range(channels)]
        out += struct.pack('<II' + 'h' * channels, n, (n - 1) * 156, *raw)
    return out


def two_channels(**fields):
    return [analog_line(1, 'Ua', **fields), analog_line(2, 'Ub', **fields)]


def write(folder, name, cfg_bytes, dat_bytes=None):
    with open(os.path.join(folder, name + '.CFG'), 'wb') as f:
        f.write(cfg_bytes)
    if dat_bytes is not None:
        with open(os.path.join(folder, name + '.DAT'), 'wb') as f:
            f.write(dat_bytes)


def main():
    folder = sys.argv[1]
    eight = [analog_line(i, f'X{i}', a='3', b='0') for i in range(1, 9)]
    write(folder, 'good', cfg(two_channels(), 10), dat(10, 2))
    # A power loss between the CFG and the DAT writes: no DAT, or an empty one.
    write(folder, 'nodat', cfg(eight, 10))
    write(folder, 'emptydat', cfg(eight, 10), b'')
    # The second channel line lost its last fields.
    write(folder, 'cutline', cfg([eight[0], '2,X2,,,V,3,0,0'], 10), dat(10, 2))
    write(folder, 'emptyskew', cfg(two_channels(skew=''), 10), dat(10, 2))
    write(folder, 'shortdat', cfg(two_channels(), 10), dat(7, 2))
    write(folder, 'cutrecord', cfg(two_channels(), 10), dat(10, 2)[:-3])
    for name, second in (('hugesecond', '1e30'), ('negativesecond', '-1.5'), ('sixtysecond', '60'),
                         ('nansecond', 'nan')):
        write(folder, name, cfg(two_channels(), 10, start='05/03/2024,07:08:' + second), dat(10, 2))
    write(folder, 'hugeday', cfg(two_channels(), 10, trigger='99999999999/03/2024,07:08:09'), dat(10, 2))
    write(folder, 'hugeendsamp', cfg(two_channels(), 10).replace(b'6400,10', b'6400,99999999999'), dat(10, 2))


if __name__ == '__main__':
    main()
