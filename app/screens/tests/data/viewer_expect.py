#!/usr/bin/python3
"""What the recorded waveform viewer shows of a COMTRADE set, computed from the independent
C37.111 reader (comtrade/tests/c37111_reader.py) in the viewer's single-precision steps:

    viewer_expect.py <reader folder> <set base> <pre cycles> <post cycles> <middle cycles> <info copy>

The record buffer holds the whole set when it is at most pre + middle + post cycles long (50 Hz),
else its first pre + middle and its last post cycles; a set without a fixed rate takes its rate
from the times of its first samples. Prints tab-separated lines:
    samples <n>
    trigger <hh:mm:ss.mmm>
    duration <text>
    sample <V|A> <phase> <values...>               the buffer's channel, 9 significant digits
    rms <V|A> <phase> <values...>                  one-cycle windows stepping half a cycle
    plot <rms|wave> <V|A> <phase> <title> <y min> <y max>
"""
import math
import re
import sys

import numpy as np

sys.path.insert(0, sys.argv[1])
import c37111_reader as reader  # noqa: E402

f32 = np.float32


def main():
    base, info = sys.argv[2], sys.argv[6]
    pre, post, middle = (int(v) for v in sys.argv[3:6])
    cfg = reader.read_cfg(base + '.CFG', 'gbk')
    dat = reader.read_binary_dat(base + '.DAT', cfg)
    rate, end = cfg['rates'][0]
    records = dat['records']
    if rate == 0:
        # No fixed rate: the rate of the first samples, placed by their time stamps.
        intervals = min(end - 1, 1024)
        rate = float(f32(intervals * 1e6 / (records[intervals]['time'] - records[0]['time'])))
    per_cycle = int(rate) // 50
    n = min((pre + post + middle) * per_cycle, end)
    if n == end:
        rows = records[:n]
    else:
        rows = records[:(pre + middle) * per_cycle] + records[end - post * per_cycle:end]
    out = [['samples', n]]
    # The trigger time as the record reader formats it (seconds in single precision).
    hms = cfg['trigger'].split(',')[1].split(':')
    sec = f32(float(hms[2]))
    out.append(['trigger', '%02d:%02d:%02d.%03d' % (int(hms[0]), int(hms[1]), int(sec), int(sec * f32(1000.0)) % 1000)])
    try:
        with open(info, encoding='gbk') as f:
            mwl = int(re.search(r'^MWL=(-?\d+)', f.read(), re.M).group(1))
    except (OSError, AttributeError):
        mwl = -1
    cycles = (mwl if mwl >= 0 else n // 64) // 2
    out.append(['duration', '%d ms' % (cycles * 20)])
    for unit, first in (('V', 0), ('A', 3)):
        for p in range(3):
            ch = cfg['analog'][first + p]
            a, b = f32(ch['a']), f32(ch['b'])
            values = [a * f32(r['raw'][first + p]) + b for r in rows]
            out.append(['sample', unit, p] + ['%.9g' % v for v in values])
            windows = n // 64 - 1
            rms = []
            for k in range(max(windows, 0)):
                s = 0.0
                for v in values[64 * k:64 * k + 128]:
                    s += float(v) * float(v)
                rms.append(f32(math.sqrt(s / 128)))
            out.append(['rms', unit, p] + ['%.9g' % v for v in rms])
            for mode, series in (('rms', rms), ('wave', values)):
                if len(series) < 1:
                    continue
                largest, smallest = max(series), min(series)
                mean = np.cumsum(np.array(series, dtype=f32), dtype=f32)[-1] / f32(len(series))
                title = 'L%d 最大值:%03.2f%s 最小值:%03.2f%s 平均值:%03.2f%s' % (
                    p + 1, largest, unit, smallest, unit, mean, unit)
                if mode == 'rms':
                    low, top = f32(0.0), largest + largest / f32(10.0) + f32(1.0)
                else:
                    top = largest + largest / f32(10.0)
                    if top < 0:
                        top = -(smallest + smallest / f32(10.0))
                    top = top + f32(1.0) if top >= 0 else -top - f32(1.0)
                    low = -top
                out.append(['plot', mode, unit, p, title, '%.9g' % low, '%.9g' % top])
    sys.stdout.buffer.write(''.join('\t'.join(str(x) for x in row) + '\n' for row in out).encode('utf-8'))


if __name__ == '__main__':
    main()
