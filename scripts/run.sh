#!/usr/bin/env bash
# Installs what is missing, builds the release configuration, lays out the device folder and
# starts the instrument.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/install-deps.sh"
build="$top/build/run"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF
cmake --build "$build" -j"$(nproc)"

# Program directory: the folder of the programs, with the shipped configuration beside them
# (refreshed when the shipped file is newer than the copy).
progdir="$build/app"
for f in TKPQCfg.ini settingroup.ini device.icd protocol.ini; do
  cp -u "$top/app/config/$f" "$progdir/$f"
done

export KX_DEVICE_DIR="${KX_DEVICE_DIR:-$top/device}"
mkdir -p "$KX_DEVICE_DIR/Storage Card"

echo "The main program cannot start yet: only the libraries and the skeleton programs are built."
exec "$build/app/Tarvane"
