#!/usr/bin/env bash
# Snapshot gallery: starts the instrument at fast pace in a fresh program directory and device
# folder, runs it until the first flicker interval has closed and a dip of the scenario has been
# recorded (so that every page shows values, trends and rows), walks every navigation item through
# the panel port (one PNG per page and view), then ends it with SIGTERM; draws the toolkit's
# controls with the program's pictures (one PNG each) and lays everything out on one contact
# sheet (contact_sheet.png), in the folder given (build/gallery when none is). With Xvfb
# installed the instrument shows its desktop window on a virtual display of its own, and the
# gallery also takes the whole window, screen and front panel, as desktop_window.png; without
# it the instrument runs headless.
# With KX_BUILD naming a built tree, its programs are used and nothing is built.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="${1:-$top/build/gallery}"
if [[ -z "${KX_BUILD:-}" ]]; then
  "$top/scripts/install-deps.sh"
  build="$top/build/run"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF
  cmake --build "$build" -j"$(nproc)" --target Tarvane screen_gallery toolkit_gallery contact_sheet res Velkor
else
  build=$(cd "$KX_BUILD" && pwd)
fi
mkdir -p "$out"
rm -f "$out/desktop_window.png"

prog=$(mktemp -d)
device=$(mktemp -d)
tarvane=""
xvfb=""
finish() {
  if [[ -n "$tarvane" ]]; then kill -TERM -- "-$tarvane" 2>/dev/null || true; wait "$tarvane" 2>/dev/null || true; fi
  if [[ -n "$xvfb" ]]; then kill -TERM "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$prog" "$device"
}
trap finish EXIT
# Waits (bounded, 0.1 s a step) until the command `condition` succeeds while Tarvane runs;
# `what` names what is waited for in the error.
await() {
  local steps=$1 what=$2 condition=$3 i
  for ((i = 0; i < steps; i++)); do
    "$condition" && return 0
    kill -0 "$tarvane" 2>/dev/null || { echo "Tarvane ended before $what: $out/Tarvane.log" >&2; exit 1; }
    sleep 0.1
  done
  echo "No $what within $((steps / 10)) s: $out/Tarvane.log" >&2
  exit 1
}
for f in TKPQCfg.ini settingroup.ini device.icd velkor.model protocol.ini loop.out; do cp "$top/app/config/$f" "$prog/"; done
# The IEC 61850 channel that protocol.ini switches on.
ln -s "$build/app/Velkor.so" "$prog/Velkor.so"
ln -s "$build/app/res" "$prog/res"
cp "$build/app/digifaw.ttf" "$prog/"
mkdir -p "$device/Storage Card"
# A device folder in the factory state (the file manager reads the storage card's folder from
# the registry at start-up).
for f in scenario.ini registry.ini network_adapters.ini; do cp "$top/app/config/$f" "$device/"; done
# Off the machine's serial ports and network: every COM port mapped to nothing, the time server a
# loopback address where nothing listens.
for n in 1 2 3 4 5 6 7 8 9; do echo "COM$n=$device/no-serial-port"; done >"$device/serial.ini"
python3 - "$prog/TKPQCfg.ini" <<'EOF'
import sys
path = sys.argv[1]
text = open(path, "rb").read()
shipped, offline = ("SERVERIPADDRESS=%s" % a for a in ("192.168.1.1", "127.0.0.9"))
if shipped.encode("utf-16-le") not in text:
    sys.exit("%s names another time server" % path)
open(path, "wb").write(text.replace(shipped.encode("utf-16-le"), offline.encode("utf-16-le")))
EOF

# A virtual display of the gallery's own for the desktop window; it writes its number once it
# is ready (-displayfd).
unset DISPLAY WAYLAND_DISPLAY
tarvane_asan=${ASAN_OPTIONS:-}
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$prog/display" >"$prog/xvfb.log" 2>&1 &
  xvfb=$!
  for ((i = 0; i < 100; i++)); do
    [[ -s "$prog/display" ]] && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$prog/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
  done
  [[ -s "$prog/display" ]] || { echo "Xvfb gave no display within 10 s" >&2; exit 1; }
  display=$(cat "$prog/display")
  export DISPLAY=":$display" SDL_VIDEODRIVER=x11
  # SDL unloads the X11 client libraries when the window closes; a sanitized build would report
  # what they kept, without a name to suppress it by (the end-to-end tests check it headless).
  tarvane_asan="${tarvane_asan:+$tarvane_asan:}detect_leaks=0"
fi

export KX_PROGRAM_DIR="$prog/" KX_DEVICE_DIR="$device/" KX_SAMPLE_PACE=fast
ASAN_OPTIONS="$tarvane_asan" setsid "$build/app/Tarvane" >"$out/Tarvane.log" 2>&1 &
tarvane=$!
port_open() { [[ -S "$device/run/panel" ]]; }
started() { grep -q "InitCommunication() Success" "$out/Tarvane.log"; }
# Values, trends and rows on every page: a dip recorded on the card and the first flicker
# interval closed (its fluctuation record went to the station; should the log not say so, five
# statistics intervals of 3 minutes, more than a flicker interval, went by).
working() {
  compgen -G "$device/Storage Card/export/COMTRADE/*.DAT" >/dev/null &&
    { grep -q "Fluct Coming" "$out/Tarvane.log" || (($(grep -c "StsToPqdif AppendOneRecord" "$out/Tarvane.log") >= 5)); }
}
await 600 "its panel port" port_open
# The tree takes touches once the start-up behind the splash is over (communication started).
await 1200 "the end of its start-up" started
await 3000 "a closed flicker interval and a recorded dip" working
list=$("$build/app/res/screen_gallery" "$device" "$out")
kill -TERM "$tarvane"
status=0
wait "$tarvane" || status=$?
tarvane=""
if ((status != 0)); then
  echo "Tarvane ended with status $status: $out/Tarvane.log" >&2
  exit 1
fi
list+=$'\n'$("$build/app/res/toolkit_gallery" "$out")
mapfile -t shots <<<"$list"
"$build/app/res/contact_sheet" "$out/contact_sheet.png" "${shots[@]}"
window=""
[[ -f "$out/desktop_window.png" ]] && window=", desktop_window.png"
echo "Gallery: ${#shots[@]} screens, contact_sheet.png$window in $out"
