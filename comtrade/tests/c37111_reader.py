#!/usr/bin/python3
"""Independent reader of an IEEE C37.111-1999 record set (CFG + BINARY DAT).

Written from the standard's file layout alone. Prints tab-separated lines on stdout (UTF-8):
the CFG header, then one "rec" line per data record with its sample number, time stamp, the
analog values converted as a * x + b and the digital channel states as a string of 0 and 1,
then one "time" line per record with its sample number and its time in microseconds after the
first sample: from the sample rates, or, where the CFG gives nrates 0 and samp 0 (no fixed
rate), the time stamp times the time multiplier.

usage: c37111_reader.py <base path> [encoding]   (files <base>.CFG and <base>.DAT)
"""
import struct
import sys


def read_cfg(path, encoding):
    with open(path, 'rb') as f:
        raw = f.read()
    lines = raw.decode(encoding).split('\r\n')
    it = iter(lines)
    station, rec_dev_id, rev_year = next(it).split(',')
    tt, na, nd = next(it).split(',')
    na = int(na.rstrip('Aa'))
    nd = int(nd.rstrip('Dd'))
    assert int(tt) == na + nd
    analog = []
    for _ in range(na):
        f = next(it).split(',')
        assert len(f) == 13
        analog.append({'index': int(f[0]), 'id': f[1], 'phase': f[2], 'ccbm': f[3], 'unit': f[4],
                       'a': float(f[5]), 'b': float(f[6]), 'skew': float(f[7]),
                       'min': int(f[8]), 'max': int(f[9]), 'primary': float(f[10]),
                       'secondary': float(f[11]), 'ps': f[12]})
    digital = []
    for _ in range(nd):
        f = next(it).split(',')
        assert len(f) == 5
        digital.append({'index': int(f[0]), 'id': f[1], 'phase': f[2], 'ccbm': f[3], 'normal': int(f[4])})
    lf = float(next(it))
    nrates = int(next(it))
    rates = []
    # nrates 0: one line "0,endsamp" follows; the time stamps are then critical.
    for _ in range(max(nrates, 1)):
        samp, endsamp = next(it).split(',')
        rates.append([float(samp), int(endsamp)])
    assert nrates > 0 or rates[0][0] == 0, 'nrates 0 with a sample rate'
    start = next(it)
    trigger = next(it)
    ft = next(it)
    timemult = float(next(it))
    assert all(line == '' for line in it), 'text after the time multiplier'
    return {'station': station, 'rec_dev_id': rec_dev_id, 'rev_year': int(rev_year),
            'analog': analog, 'digital': digital, 'lf': lf, 'nrates': nrates, 'rates': rates,
            'start': start, 'trigger': trigger, 'ft': ft, 'timemult': timemult}


def read_binary_dat(path, cfg):
    na = len(cfg['analog'])
    nd = len(cfg['digital'])
    nwords = (nd + 15) // 16
    fmt = '<II' + 'h' * na + 'H' * nwords
    size = struct.calcsize(fmt)
    with open(path, 'rb') as f:
        raw = f.read()
    records = []
    for off in range(0, len(raw) - len(raw) % size, size):
        fields = struct.unpack_from(fmt, raw, off)
        n, ts = fields[0], fields[1]
        values = list(fields[2:2 + na])
        words = fields[2 + na:]
        scaled = [ch['a'] * x + ch['b'] for ch, x in zip(cfg['analog'], values)]
        states = [(words[i // 16] >> (i % 16)) & 1 for i in range(nd)]
        records.append({'n': n, 'timestamp': ts * cfg['timemult'], 'raw': values,
                        'value': scaled, 'digital': states})
    place_samples(cfg, records)
    return {'record_size': size, 'trailing_bytes': len(raw) % size, 'records': records}


def place_samples(cfg, records):
    """Sets each record's 'time': microseconds after the first sample. With sample rates, the
    k-th sample of the file taken at a rate (the first rate whose endsamp is not below k) lies
    1 / samp after the sample before it."""
    if cfg['nrates'] == 0:
        for r in records:
            r['time'] = r['timestamp']
        return
    rates = cfg['rates']
    first_time, first, segment = 0.0, 1, 0
    for k, r in enumerate(records, 1):
        while segment < len(rates) - 1 and k > rates[segment][1]:
            first_time += (rates[segment][1] - first) * 1e6 / rates[segment][0]
            first = rates[segment][1]
            segment += 1
        r['time'] = first_time + (k - first) * 1e6 / rates[segment][0]


def main():
    base = sys.argv[1]
    encoding = sys.argv[2] if len(sys.argv) > 2 else 'gbk'
    cfg = read_cfg(base + '.CFG', encoding)
    if cfg['ft'].upper() != 'BINARY':
        raise SystemExit('only BINARY data files are read')
    dat = read_binary_dat(base + '.DAT', cfg)
    out = []
    out.append(['station', cfg['station'], cfg['rec_dev_id'], cfg['rev_year']])
    out.append(['channels', len(cfg['analog']), len(cfg['digital'])])
    for ch in cfg['analog']:
        out.append(['analog', ch['index'], ch['id'], ch['phase'], ch['unit'], ch['ps']])
    for ch in cfg['digital']:
        out.append(['digital', ch['index'], ch['id'], ch['normal']])
    out.append(['lf', cfg['lf']])
    out.append(['nrates', cfg['nrates']])
    for rate, end in cfg['rates']:
        out.append(['rate', rate, end])
    out.append(['start', cfg['start']])
    out.append(['trigger', cfg['trigger']])
    out.append(['timemult', cfg['timemult']])
    out.append(['dat', dat['record_size'], dat['trailing_bytes'], len(dat['records'])])
    for r in dat['records']:
        out.append(['rec', r['n'], repr(r['timestamp'])] + ['%.9g' % v for v in r['value']] +
                   [''.join(str(b) for b in r['digital'])])
    for r in dat['records']:
        out.append(['time', r['n'], repr(r['time'])])
    sys.stdout.buffer.write(''.join('\t'.join(str(x) for x in row) + '\n' for row in out).encode('utf-8'))


if __name__ == '__main__':
    main()
