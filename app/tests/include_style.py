#!/usr/bin/env python3
"""Fails when a source names a module header of app/ without its module ("x.h" for "core/x.h").
A bare name still compiles beside the header, so the build alone does not hold the rule.

include_style.py <source root>
"""
import os
import re
import sys

# Folders of helpers that are not module headers: their own users include them bare.
HELPER_FOLDERS = {"tests", "bench", "benchmarks", "tools"}
SOURCE_ENDINGS = (".h", ".cpp", ".c", ".inc", ".in")
BARE_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)"', re.M)


def walk(top):
    for root, dirs, files in os.walk(top):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
        yield root, dirs, files


def module_headers(app):
    headers = set()
    for root, dirs, files in walk(app):
        dirs[:] = [d for d in dirs if d not in HELPER_FOLDERS]
        headers.update(name for name in files if name.endswith(".h"))
    return headers


def main():
    top = sys.argv[1]
    headers = module_headers(os.path.join(top, "app"))
    found = []
    for root, _, files in walk(top):
        for name in files:
            if name.endswith(SOURCE_ENDINGS):
                path = os.path.join(root, name)
                text = open(path, encoding="utf-8", errors="replace").read()
                for match in BARE_INCLUDE.finditer(text):
                    if match.group(1) in headers:
                        line = text.count("\n", 0, match.start(1)) + 1
                        found.append(f"{os.path.relpath(path, top)}:{line}: \"{match.group(1)}\"")
    for entry in found:
        print(entry)
    if found:
        print("name these headers \"<module>/<file>.h\"")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
