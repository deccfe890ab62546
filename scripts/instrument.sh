#!/usr/bin/env bash
# The instrument as the device runs it, from a build folder: lays out the program directory and
# the device folder, then plays the device's power supply for the watchdog Sentrel, which starts
# the main program Tarvane and the discovery responder.
#
# usage: instrument.sh [build folder]   (default build/run)
#   KX_DEVICE_DIR   the device folder (required)
#   KX_PROGRAM_DIR  the program directory (default: <build folder>/instrument)
#   KX_SAMPLE_PACE  passed through to the programs
#
# Sentrel ending with 86 is a reboot: everything starts again. Another status ends the command
# with it (10: an instrument already runs for this device folder; 78: the watchdog's config.ini
# cannot be used). Ctrl-C, SIGTERM or the stop file the desktop window leaves (run/stop) stop
# Sentrel, which ends its programs; the command then ends with 0 once no program of the device
# folder runs.
#
# Everything the command and the programs create is private to the user (umask 077): the storage
# card's records and the registry, which holds the settings password's digest.
set -euo pipefail
umask 077
top=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd)
build=$(cd "${1:-$top/build/run}" && pwd)
: "${KX_DEVICE_DIR:?KX_DEVICE_DIR names the device folder}"
mkdir -p "$KX_DEVICE_DIR"
KX_DEVICE_DIR=$(cd "$KX_DEVICE_DIR" && pwd)/
export KX_DEVICE_DIR
KX_PROGRAM_DIR=${KX_PROGRAM_DIR:-$build/instrument}
mkdir -p "$KX_PROGRAM_DIR"
KX_PROGRAM_DIR=$(cd "$KX_PROGRAM_DIR" && pwd)/
export KX_PROGRAM_DIR
progdir=$KX_PROGRAM_DIR
device=$KX_DEVICE_DIR

# ---- program directory ------------------------------------------------------------------------
# The programs, the shared libraries they load and the plug-ins, linked from the build (one
# walk of the build folder; the first file of each name counts).
files=(Tarvane Sentrel discovery Velkor.so Pellan.so
       libCalvex.so libOrvex.so libtvoSerial.so libDovrel.so libTQ61850.so libLoop.so libtq61850c.so
       libkxce.so)
names=()
for f in "${files[@]}"; do names+=(-o -name "$f"); done
declare -A found=()
while IFS= read -r path; do
  [ -n "${found[${path##*/}]:-}" ] || found[${path##*/}]=$path
done < <(find "$build" -path '*/CMakeFiles' -prune -o -path "${progdir%/}" -prune -o -type f \( "${names[@]:1}" \) -print)
for f in "${files[@]}"; do
  if [ -z "${found[$f]:-}" ]; then
    echo "instrument.sh: $f is not built in $build" >&2
    exit 1
  fi
  ln -sfn "${found[$f]}" "$progdir$f"
done
# The shipped configuration (refreshed when the shipped file is newer than the copy), the
# discovery responder's, the pictures and the LED font with its licence.
for f in TKPQCfg.ini settingroup.ini device.icd velkor.model protocol.ini loop.out; do
  cp -u "$top/app/config/$f" "$progdir$f"
done
cp -u "$top/discovery/config/disconfig.ini" "$progdir/disconfig.ini"
cp -ru "$build/app/res" "$progdir"
cp -u "$build/app/digifaw.ttf" "$build/app/digifaw-LICENSE.txt" "$progdir"
# The watchdog's config.ini with this layout's absolute paths.
"$top/scripts/write_watchdog_config.py" "$progdir" "$device"

# ---- device folder ----------------------------------------------------------------------------
mkdir -p "$device/Storage Card" "$device/run"
[ -e "$device/scenario.ini" ] || cp "$top/app/config/scenario.ini" "$device/scenario.ini"
# A new device folder starts in the factory state: the registry (the storage card's folder, the
# two adapters' addresses) and the adapter table (LAN1 DM9CE1, LAN2 DM9CE2). Keys the shipped
# registry has and an older device folder lacks are added; values already there stay.
registry="$device/registry.ini"
touch "$registry"
awk -v have="$registry" '
  BEGIN { while ((getline line < have) > 0) if (line ~ /^\[/) seen[tolower(line)] = 1 }
  /^\[/ { copy = !(tolower($0) in seen) }
  copy' "$top/app/config/registry.ini" >> "$registry"
[ -e "$device/network_adapters.ini" ] || cp "$top/app/config/network_adapters.ini" "$device/"

# ---- the power supply -------------------------------------------------------------------------
# The programs of this device folder that run (process ids).
device_processes() {
  local exe p
  # Processes come and go while find walks /proc: its complaints say nothing.
  { find /proc -maxdepth 2 -path '/proc/[0-9]*/exe' \( -lname '*/Tarvane' -o -lname '*/Sentrel' -o -lname '*/discovery' \) \
      -print 2>/dev/null || true; } |
    while read -r exe; do
      p=${exe%/exe}
      # Silenced before the redirection that fails for a process already gone.
      if tr '\0' '\n' 2>/dev/null < "$p/environ" | grep -qxF "KX_DEVICE_DIR=$device"; then
        echo "${p#/proc/}"
      fi
    done
}

sentrel=0
stopping=0
stop() {
  stopping=1
  [ "$sentrel" -gt 0 ] && kill -TERM "$sentrel" 2>/dev/null || true
}
trap stop INT TERM

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "The instrument runs in a desktop window (closing it or Ctrl-C stops the instrument)."
else
  echo "The instrument runs headless: panel port ${device}run/panel (Ctrl-C stops it)."
fi
echo "Program directory $progdir; device folder $device."

while :; do
  rm -f "$device/run/stop"
  "$progdir/Sentrel" &
  sentrel=$!
  echo "Sentrel started (process $sentrel)."
  # Until Sentrel ends: a stop file left by the desktop window stops it as Ctrl-C does.
  while kill -0 "$sentrel" 2>/dev/null; do
    if [ "$stopping" -eq 0 ] && [ -e "$device/run/stop" ]; then
      echo "The desktop window was closed."
      stop
    fi
    sleep 0.2 &
    wait $! || true
  done
  status=0
  wait "$sentrel" || status=$?
  sentrel=0
  [ "$stopping" -eq 1 ] && break
  if [ "$status" -eq 86 ]; then
    echo "The device rebooted: starting it again."
    continue
  fi
  # Stopped by a signal of its own (a terminal's Ctrl-C reaches it too), or its loop ended.
  [ "$status" -eq 0 ] && break
  [ "$status" -eq 10 ] && echo "An instrument already runs for the device folder $device." >&2
  [ "$status" -eq 78 ] && echo "The watchdog's configuration ${progdir}config.ini cannot be used: nothing runs." >&2
  echo "Sentrel ended with status $status."
  exit "$status"
done

# Stopped: Sentrel has ended its programs; wait (at most 30 s) until none of the device runs.
for _ in $(seq 150); do
  [ -z "$(device_processes)" ] && break
  sleep 0.2
done
left=$(device_processes)
if [ -n "$left" ]; then
  echo "Still running after the stop: $left" >&2
  exit 1
fi
echo "The instrument stopped."
exit 0
