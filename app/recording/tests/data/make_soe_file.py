#!/usr/bin/python3
"""Writes an SOE day file for the reader tests: the 19-byte header of "Default Monitor", then
`count` records (record k: 2026-12-17 10:mm:ss.k, type 1 + k % 21, begin k % 2, phase k % 3,
order k, value k / 4), then `torn` bytes of a further record. An optional fourth argument
replaces the header's length word.

Usage: make_soe_file.py <path> <count> <torn> [header length]
"""
import struct
import sys

path, count, torn = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
name = "Default Monitor"
n = int(sys.argv[4]) if len(sys.argv) > 4 else len(name)
data = struct.pack("<I", n) + name.encode("utf-16-le")[:len(name)]


def record(k):
    time = struct.pack("<8H", 2026, 12, 4, 17, 10, k // 60 % 60, k % 60, k % 1000)
    return time + struct.pack("<4if", 1 + k % 21, k % 2, k % 3, k, k / 4)


for k in range(count):
    data += record(k)
data += record(count)[:torn]
with open(path, "wb") as f:
    f.write(data)
