#!/usr/bin/python3
"""Reads a daily statistics file (.pqs) with struct: the header (byte length L, L bytes of
UTF-16LE text), then 900-byte records of a packed time of day and the value record. Prints the
header text, then per record: hour minute second milliseconds voltMode, the average r.m.s.
voltage and THD of L1, the frequency, Pst and Plt of L1.

Usage: read_pqs.py <file>
"""
import struct
import sys

data = open(sys.argv[1], "rb").read()
(length,) = struct.unpack_from("<I", data, 0)
print(data[4:4 + length].decode("utf-16-le"))
for start in range(4 + length, len(data) - 899, 900):
    (packed,) = struct.unpack_from("<I", data, start)
    hour, minute, second, milli = packed & 63, packed >> 6 & 127, packed >> 13 & 127, packed >> 20
    values = start + 4
    (mode,) = struct.unpack_from("<i", data, values)
    rms = struct.unpack_from("<f", data, values + 4 + 12)[0]         # voltRms, row 1 (average), L1
    thd = struct.unpack_from("<f", data, values + 100 + 12)[0]       # voltThd, row 1, L1
    freq, pst, plt = (struct.unpack_from("<f", data, values + o)[0] for o in (868, 872, 884))
    print(hour, minute, second, milli, mode, repr(rms), repr(thd), repr(freq), repr(pst), repr(plt))
