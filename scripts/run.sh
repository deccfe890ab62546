#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts the whole instrument
# (scripts/instrument.sh): the watchdog Sentrel with the main program Tarvane and the discovery
# responder, on the device folder $KX_DEVICE_DIR (default: device/ in the repository).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/install-deps.sh"
build="$top/build/run"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF
cmake --build "$build" -j"$(nproc)"
export KX_DEVICE_DIR="${KX_DEVICE_DIR:-$top/device}"
exec "$top/scripts/instrument.sh" "$build"
