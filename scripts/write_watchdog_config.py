#!/usr/bin/python3
"""Writes the watchdog's config.ini into a program directory, from app/config/config.ini.in
with the absolute paths of that program directory and of the device folder. The file is
UTF-16LE with a byte-order mark and CR LF line ends, written whole through a temporary file.

usage: write_watchdog_config.py <program dir> <device dir>
"""
import os
import sys

TEMPLATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "config",
                        "config.ini.in")


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    program_dir, device_dir = (os.path.abspath(p) for p in argv[1:])
    if not os.path.isdir(program_dir):
        sys.exit(f"write_watchdog_config: no program directory {program_dir}")
    for path in (program_dir, device_dir):
        if any(c in path for c in "\r\n"):
            sys.exit(f"write_watchdog_config: a path holds a line break: {path!r}")
    with open(TEMPLATE, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("@PROGRAM_DIR@", program_dir).replace("@DEVICE_DIR@", device_dir)
    os.makedirs(os.path.join(device_dir, "Storage Card"), exist_ok=True)
    data = b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le")
    target = os.path.join(program_dir, "config.ini")
    temporary = target + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
        f.flush()
        os.fsync(f.fileno())
    os.replace(temporary, target)
    folder = os.open(program_dir, os.O_RDONLY)
    try:
        os.fsync(folder)
    finally:
        os.close(folder)


if __name__ == "__main__":
    main(sys.argv)
