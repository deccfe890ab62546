#!/usr/bin/env bash
# What a run leaves behind in the kernel's message queues (/dev/mqueue) and in /dev/shm (the
# tests' temporary folders): the entries present after it that were not there before.
#   scripts/leftovers.sh snapshot <file>   records the entries present now in <file>
#   scripts/leftovers.sh compare <file>    names the entries present now and not in <file>, and
#                                          fails when there are any
# Where the queue file system is not mounted, root mounts it; anyone else compares /dev/shm
# alone and says so. What another run on the machine makes meanwhile counts too: compare a run
# that has the machine to itself.
set -euo pipefail
export LC_ALL=C
[ $# -eq 2 ] && [[ $1 == snapshot || $1 == compare ]] || {
  echo "usage: $0 snapshot|compare <file>" >&2
  exit 2
}
mode=$1
file=$2

# True when the queues can be listed, after mounting their file system where root may.
queues_listed() {
  mountpoint -q /dev/mqueue && return 0
  [ "$(id -u)" -eq 0 ] && mkdir -p /dev/mqueue && mount -t mqueue mqueue /dev/mqueue
}

entries() {
  if queues_listed; then
    find /dev/mqueue -mindepth 1 -maxdepth 1 -printf '/dev/mqueue/%f\n'
  else
    echo "leftovers: /dev/mqueue is not mounted (and we are not root): message queues not compared" >&2
  fi
  find /dev/shm -mindepth 1 -maxdepth 1 -printf '/dev/shm/%f\n'
}

if [ "$mode" = snapshot ]; then
  entries | sort >"$file"
  exit 0
fi
left=$(comm -13 "$file" <(entries | sort))
if [ -n "$left" ]; then
  echo "leftovers: the run left these behind:"
  echo "$left"
  exit 1
fi
echo "leftovers: none"
