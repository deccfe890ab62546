#!/usr/bin/env python3
"""Reads a daily SOE file on its own and prints what the event list must show.

Layout: a header of N (int32, little-endian) and N bytes of the monitor name, then 36-byte
records: SYSTEMTIME (eight uint16: year, month, day of week, day, hour, minute, second,
milliseconds), type, begin flag, phase, harmonic order (int32 each) and the value (float32).

Usage: soe_rows.py FILE [LIMIT]
First line: "count C" with C whole records behind the header (0 when the header reaches past the
file). Then the newest min(C, LIMIT) records, newest first, one line each:
"row hh:mm:ss.mmm type begin phase order value" with the value's float32 bits in hex.
"""
import struct
import sys

RECORD = struct.Struct("<8H4if")


def main():
    path = sys.argv[1]
    limit = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        sys.exit("soe_rows.py: %s" % error)
    if len(data) < 4:
        print("count 0")
        return
    (name_bytes,) = struct.unpack_from("<I", data, 0)
    header = 4 + name_bytes
    if header > len(data):
        print("count 0")
        return
    count = (len(data) - header) // RECORD.size
    print("count %d" % count)
    shown = min(count, limit)
    for row in range(shown):
        index = count - 1 - row
        fields = RECORD.unpack_from(data, header + index * RECORD.size)
        hour, minute, second, ms = fields[4:8]
        kind, begin, phase, order = fields[8:12]
        bits = struct.unpack("<I", struct.pack("<f", fields[12]))[0]
        print("%d %02d:%02d:%02d.%03d %d %d %d %d %08x" % (row + 1, hour, minute, second, ms, kind, begin, phase,
                                                          order, bits))


if __name__ == "__main__":
    main()
