#!/usr/bin/env python3
"""Works the front panel of a running instrument through its panel port.

    scripts/panel.py [--timeout S] <device folder> <command...>

The command is given as words ("key press 13", "snapshot /tmp/screen.png"); several commands
are separated by ';' and sent in order on one connection. Each answer is printed; the exit
status is 0 when every answer is "ok", 1 on an "error" answer and 2 when the port cannot be
reached or does not answer in time. The protocol is in platform/gui/README.md.
"""
import argparse
import os
import socket
import sys


def split_commands(words):
    commands, current = [], []
    for word in words:
        if word == ';':
            commands.append(current)
            current = []
        else:
            current.append(word)
    commands.append(current)
    return [' '.join(c) for c in commands if c]


def main():
    parser = argparse.ArgumentParser(description='Send commands to the panel port.')
    parser.add_argument('--timeout', type=float, default=30.0, help='seconds to wait for each answer')
    parser.add_argument('device', help='the device folder (KX_DEVICE_DIR)')
    parser.add_argument('command', nargs='+', help="command words; ';' separates commands")
    args = parser.parse_args()

    path = os.path.join(args.device, 'run', 'panel')
    commands = split_commands(args.command)
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as port:
            port.settimeout(args.timeout)
            port.connect(path)
            reader = port.makefile('r', encoding='utf-8', newline='\n')
            status = 0
            for command in commands:
                port.sendall((command + '\n').encode('utf-8'))
                answer = reader.readline()
                if not answer:
                    print(f'{path}: the port closed', file=sys.stderr)
                    return 2
                answer = answer.rstrip('\n')
                print(answer)
                if not answer.startswith('ok'):
                    status = 1
            return status
    except socket.timeout:
        print(f'{path}: no answer within {args.timeout:g} s', file=sys.stderr)
        return 2
    except OSError as e:
        print(f'{path}: {e.strerror or e}', file=sys.stderr)
        return 2


if __name__ == '__main__':
    sys.exit(main())
