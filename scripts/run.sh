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
for f in TKPQCfg.ini settingroup.ini device.icd velkor.model protocol.ini loop.out; do
  cp -u "$top/app/config/$f" "$progdir/$f"
done

# Device folder: the storage card and the simulated converter's signal scenario.
export KX_DEVICE_DIR="${KX_DEVICE_DIR:-$top/device}"
mkdir -p "$KX_DEVICE_DIR/Storage Card"
cp -u "$top/app/config/scenario.ini" "$KX_DEVICE_DIR/scenario.ini"
# The registry names the storage card's folder (the file manager shows its space).
registry="$KX_DEVICE_DIR/registry.ini"
if ! grep -qiF '[System\StorageManager\Profiles\SDMemory]' "$registry" 2>/dev/null; then
  printf '[System\\StorageManager\\Profiles\\SDMemory]\nFolder=sz:Storage Card\n' >> "$registry"
fi

echo "Built in $build; program directory $progdir; device folder $KX_DEVICE_DIR."

# The main program: in a desktop window when a display is named, otherwise headless, worked
# through the panel port $KX_DEVICE_DIR/run/panel. F4, Ctrl-C or closing the window ends it.
echo "Starting Tarvane (F4 or Ctrl-C ends it)."
exec "$progdir/Tarvane"
