#!/usr/bin/env bash
# Snapshot gallery: draws the screens headless, one PNG each, and lays them out on one contact
# sheet (contact_sheet.png) in the folder given (build/gallery when none is).
# With KX_BUILD naming a built tree, its programs are used and nothing is built.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="${1:-$top/build/gallery}"
if [[ -z "${KX_BUILD:-}" ]]; then
  "$top/scripts/install-deps.sh"
  build="$top/build/run"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF
  cmake --build "$build" -j"$(nproc)" --target toolkit_gallery contact_sheet res
else
  build="$KX_BUILD"
fi
mkdir -p "$out"
# The toolkit's controls with the program's pictures, until the shell's pages can be walked.
list=$(KX_PROGRAM_DIR="$build/app/" "$build/app/res/toolkit_gallery" "$out")
mapfile -t shots <<<"$list"
"$build/app/res/contact_sheet" "$out/contact_sheet.png" "${shots[@]}"
echo "Gallery: ${#shots[@]} screens and contact_sheet.png in $out"
