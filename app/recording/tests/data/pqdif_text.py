#!/usr/bin/python3
"""Runs the independent PQDIF reader (pqdif/tests/pqdif_reader.py) over a file and prints its
lines, with texts that are not UTF-8 shown as GBK, the code page of the instrument's names.

Usage: pqdif_text.py <reader folder> <file> <dictionary folder>
"""
import sys

sys.path.insert(0, sys.argv[1])
import pqdif_reader  # noqa: E402


class Text(bytes):
    def split(self, *args):
        return [Text(part) for part in bytes.split(self, *args)]

    def decode(self, encoding="utf-8", errors="strict"):
        try:
            return bytes.decode(self, "utf-8")
        except UnicodeDecodeError:
            return bytes.decode(self, "gbk", errors)


pqdif_reader.bytes = Text
sys.argv = [sys.argv[0], sys.argv[2], sys.argv[3]]
sys.exit(pqdif_reader.main())
