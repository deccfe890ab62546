#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (build/fuzz) and runs one, some or all of
# them, each for the given time, one at a time in one process.
#   scripts/fuzz.sh [seconds per target, default 600] [target name...]
# New inputs collect in build/fuzz/corpus/<target> (the committed seeds stay as they are),
# crashes in build/fuzz/artifacts/<target>, the output in build/fuzz/logs/<target>.log; the
# last line per target gives its executions. A crash or leak makes the script fail at the end.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-600}
shift || true
build="$top/build/fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKX_SANITIZE=ON -DKX_TESTS=ON -DKX_FUZZ=ON -DKX_WERROR=ON >/dev/null
wanted=("$@")
declare -a programs corpora
while read -r program corpus; do
  name=$(basename "$program")
  if ((${#wanted[@]} == 0)) || [[ " ${wanted[*]} " == *" $name "* ]]; then
    programs+=("$program")
    corpora+=("$corpus")
  fi
done <"$build/fuzz_targets.txt"
if ((${#programs[@]} == 0)); then
  echo "no such fuzz target: ${wanted[*]}" >&2
  exit 2
fi
cmake --build "$build" -j"$(nproc)" --target "${programs[@]##*/}"
export ASAN_OPTIONS=abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for i in "${!programs[@]}"; do
  name=$(basename "${programs[$i]}")
  mkdir -p "$build/corpus/$name" "$build/artifacts/$name" "$build/logs"
  log="$build/logs/$name.log"
  if ! "${programs[$i]}" "$build/corpus/$name" "${corpora[$i]}" -max_total_time="$seconds" \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$name/" >"$log" 2>&1; then
    status=1
  fi
  runs=$(grep -h 'stat::number_of_executed_units' "$log" | tail -1 | awk '{print $2}')
  echo "$name: ${runs:-?} executions in ${seconds} s; $(ls "$build/artifacts/$name" | wc -l) crashes; log $log"
done
exit $status
