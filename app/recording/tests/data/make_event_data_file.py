#!/usr/bin/python3
"""Writes an event data file for the reader and writer tests: the header of the monitor name
(u32 n, the name in UTF-16LE, U+000A, U+0000), then `count` records. Record k: producer bytes
k..k+7, packed times 0x3E776ED7 and 0x00001234 + k, block 1 of 5 + 7k bytes (3k + i), block 2
of 3k bytes (255 - i), producer bytes 0xA0 + k and 0xB0 + k, the Maxim CRC-8 of each block
(crcmod), kind 1 + k % 2. `cut` = "block1" or "block2" makes the last record's length of that
block reach past the file; "header" makes the header's n reach past it.

Usage: make_event_data_file.py <path> <monitor name> <count> [cut]
"""
import struct
import sys

import crcmod.predefined

crc8 = crcmod.predefined.mkCrcFun("crc-8-maxim")
path, name, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
cut = sys.argv[4] if len(sys.argv) > 4 else ""
text = (name + "\n\0").encode("utf-16-le")
data = struct.pack("<I", len(text) + (1000 if cut == "header" else 0)) + text
for k in range(count):
    block1 = bytes((3 * k + i) % 256 for i in range(5 + 7 * k))
    block2 = bytes((255 - i) % 256 for i in range(3 * k))
    length1 = len(block1) + (1000 if cut == "block1" and k == count - 1 else 0)
    length2 = len(block2) + (1000 if cut == "block2" and k == count - 1 else 0)
    data += bytes(range(k, k + 8))
    data += struct.pack("<IIII", 0x3E776ED7, 0x1234 + k, length1, length2)
    data += bytes([0xA0 + k, 0xB0 + k, crc8(block1) if block1 else 0, crc8(block2) if block2 else 0])
    data += struct.pack("<I", 1 + k % 2) + block1 + block2
with open(path, "wb") as f:
    f.write(data)
