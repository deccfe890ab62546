#!/usr/bin/python3
"""The series a statistics trend view shows, read from a daily statistics file (.pqs) with
struct: a header (byte length L, L bytes of UTF-16LE text), then 900-byte records of a packed
time of day (hour bits 0-5, minute 6-12) and the 896-byte value record.

Usage: stat_series.py <file> <view> <phase> <order index>
  view: vrms irms hv hi p q s pf f pst plt vunb iunb
Prints the start and end captions, then one line per point: hour minute and the series values.
"""
import os
import struct
import sys

# view: (byte offset, float index of each series given phase p and order index j)
VIEWS = {
    "vrms": (4, lambda p, j: [s * 3 + p for s in range(4)]),
    "irms": (52, lambda p, j: [s * 3 + p for s in range(4)]),
    "hv": (244, lambda p, j: [s * 12 + p * 4 + j for s in range(4)]),
    "hi": (484, lambda p, j: [s * 12 + p * 4 + j for s in range(4)]),
    "p": (804, lambda p, j: [0, p + 1]),
    "q": (820, lambda p, j: [0, p + 1]),
    "s": (836, lambda p, j: [0, p + 1]),
    "pf": (852, lambda p, j: [0, p + 1]),
    "f": (868, lambda p, j: [0]),
    "pst": (872, lambda p, j: [p]),
    "plt": (884, lambda p, j: [p]),
    "vunb": (724, lambda p, j: [0]),
    "iunb": (740, lambda p, j: [0]),
}

path, view, phase, index = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
data = open(path, "rb").read() if os.path.isfile(path) else b""
day = os.path.basename(path)[:8]
length = struct.unpack_from("<I", data, 0)[0] if len(data) >= 4 else None
first = 4 + length if length is not None and length % 2 == 0 and 4 + length <= len(data) else None
count = (len(data) - first) // 900 if first is not None else 0


def field(packed, shift, width):
    """A field of the packed time read back as a signed number of its width, as a WORD."""
    value = packed >> shift & ((1 << width) - 1)
    if value >> (width - 1):
        value -= 1 << width
    return value & 0xFFFF


def hour_minute(n):
    if first is None or n < 0 or n >= count:
        return 0, 0
    (packed,) = struct.unpack_from("<I", data, first + 900 * n)
    return field(packed, 0, 6), field(packed, 6, 7)


def caption(label, n):
    hour, minute = hour_minute(n)
    return "%s:%s-%s-%s %02d:%02d" % (label, day[0:4], day[4:6], day[6:8], hour, minute)


print(caption("开始时间", 0))
print(caption("结束时间", count - 1 if count > 0 else 0))
offset, picks = VIEWS[view]
flicker = view in ("pst", "plt")
for n in range(count):
    values = first + 900 * n + 4 + offset
    row = [struct.unpack_from("<f", data, values + 4 * i)[0] for i in picks(phase, index)]
    if flicker:
        if -1.1 < row[0] < -0.9:
            continue
        row = [min(row[0], 10.0)]
    print(*hour_minute(n), *("%.9g" % v for v in row))
