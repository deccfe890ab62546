#!/usr/bin/env bash
# Snapshot gallery: starts the main window headless at fast pace in a fresh program directory and
# device folder, walks every navigation item (one PNG per page and view), draws the toolkit's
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
  cmake --build "$build" -j"$(nproc)" --target screen_gallery toolkit_gallery contact_sheet res Velkor
else
  build="$KX_BUILD"
fi
mkdir -p "$out"

prog=$(mktemp -d)
device=$(mktemp -d)
trap 'rm -rf "$prog" "$device"' EXIT
for f in TKPQCfg.ini settingroup.ini device.icd velkor.model protocol.ini loop.out; do cp "$top/app/config/$f" "$prog/"; done
# The IEC 61850 channel that protocol.ini switches on.
ln -s "$build/app/Velkor.so" "$prog/Velkor.so"
ln -s "$build/app/res" "$prog/res"
cp "$build/app/digifaw.ttf" "$prog/"
mkdir -p "$device/Storage Card"
cp "$top/app/config/scenario.ini" "$device/"

export KX_PROGRAM_DIR="$prog/" KX_DEVICE_DIR="$device/" KX_SAMPLE_PACE=fast
list=$("$build/app/res/screen_gallery" "$out")
list+=$'\n'$("$build/app/res/toolkit_gallery" "$out")
mapfile -t shots <<<"$list"
"$build/app/res/contact_sheet" "$out/contact_sheet.png" "${shots[@]}"
echo "Gallery: ${#shots[@]} screens and contact_sheet.png in $out"
