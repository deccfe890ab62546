#!/usr/bin/env python3
"""Compiles one probe source with the flags the build gives it (compile_commands.json) and checks
that the header it includes is reachable, or that it is not.

include_probe.py <compile_commands.json> <probe source> <header> reachable|unreachable
"""
import json
import shlex
import subprocess
import sys

# Flags that name output files: the probe only parses.
OUTPUT_FLAGS = {"-o", "-MF", "-MT", "-MQ"}


def probe_command(commands, source):
    for entry in json.load(open(commands)):
        if entry["file"] == source:
            words = shlex.split(entry["command"])
            kept = []
            skip = False
            for word in words:
                if skip:
                    skip = False
                elif word in OUTPUT_FLAGS:
                    skip = True
                elif word not in ("-MD", "-MMD", "-c"):
                    kept.append(word)
            return kept + ["-fsyntax-only"], entry["directory"]
    sys.exit(f"{source}: not in {commands}")


def main():
    commands, source, header, expect = sys.argv[1:5]
    command, directory = probe_command(commands, source)
    result = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    # GCC's and clang's words for an include that is not found.
    missing = any(text in result.stderr
                  for text in (f"{header}: No such file or directory", f"'{header}' file not found"))
    if expect == "reachable" and result.returncode == 0:
        return 0
    if expect == "unreachable" and result.returncode != 0 and missing:
        return 0
    print(f"{header} should be {expect} from {source}; the compiler said (exit {result.returncode}):")
    print(result.stderr or "(nothing)")
    return 1


if __name__ == "__main__":
    sys.exit(main())
