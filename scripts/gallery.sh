#!/usr/bin/env bash
# Snapshot gallery: starts the instrument headless at fast pace in a fresh program directory and
# device folder, walks every navigation item through the panel port (one PNG per page and view),
# then ends it with SIGTERM; draws the toolkit's
# controls with the program's pictures (one PNG each) and lays everything out on one contact
# sheet (contact_sheet.png), in the folder given (build/gallery when none is).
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

prog=$(mktemp -d)
device=$(mktemp -d)
tarvane=""
finish() {
  if [[ -n "$tarvane" ]]; then kill -TERM -- "-$tarvane" 2>/dev/null || true; wait "$tarvane" 2>/dev/null || true; fi
  rm -rf "$prog" "$device"
}
trap finish EXIT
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

export KX_PROGRAM_DIR="$prog/" KX_DEVICE_DIR="$device/" KX_SAMPLE_PACE=fast
setsid "$build/app/Tarvane" >"$out/Tarvane.log" 2>&1 &
tarvane=$!
for ((i = 0; i < 600; i++)); do
  [[ -S "$device/run/panel" ]] && break
  kill -0 "$tarvane" 2>/dev/null || { echo "Tarvane ended before its panel port opened: $out/Tarvane.log" >&2; exit 1; }
  sleep 0.1
done
# The tree takes touches once the start-up behind the splash is over (communication started).
for ((i = 0; i < 1200; i++)); do
  grep -q "InitCommunication() Success" "$out/Tarvane.log" && break
  kill -0 "$tarvane" 2>/dev/null || { echo "Tarvane ended during its start: $out/Tarvane.log" >&2; exit 1; }
  sleep 0.1
done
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
echo "Gallery: ${#shots[@]} screens and contact_sheet.png in $out"
