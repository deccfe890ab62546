#!/usr/bin/env bash
# check_exports.sh <namespace,...> <library...>
# Lists each library's exported dynamic symbols and fails when one belongs to a namespace of the
# list (functions, data, type information, virtual tables): such a symbol is a privately linked
# layer's, not the library's own interface.
set -euo pipefail
namespaces=${1//,/|}
shift
pattern="^(typeinfo name for |typeinfo for |vtable for |VTT for |guard variable for )?($namespaces)::"
found=0
for library in "$@"; do
  symbols=$(nm -D --defined-only -C --format=just-symbols "$library")
  echo "$library: $(wc -l <<<"$symbols") exported symbols"
  if leaked=$(grep -E "$pattern" <<<"$symbols"); then
    sed "s|^|  |" <<<"$leaked"
    found=$((found + $(wc -l <<<"$leaked")))
  fi
done
if ((found > 0)); then
  echo "$found exported symbols of ${namespaces//|/, }" >&2
  exit 1
fi
