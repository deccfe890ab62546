#!/usr/bin/env bash
# Formats the tracked C and C++ sources with the repository's .clang-format.
#   scripts/format.sh            rewrites the files in place
#   scripts/format.sh --check    changes nothing; lists the files that would change and fails if any
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
case "${1:-}" in
  "") mode=(-i) ;;
  --check) mode=(--dry-run -Werror) ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
cd "$top"
status=0
git ls-files -z '*.c' '*.h' '*.cc' '*.cpp' '*.hpp' |
  xargs -0 -n 50 -P "$(nproc)" clang-format --style=file "${mode[@]}" || status=$?
exit "$status"
