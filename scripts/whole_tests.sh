#!/usr/bin/env bash
# Runs every test program of a build once whole and once with its cases shuffled (CTest runs
# each case in a process of its own, which hides cases that depend on each other).
#   scripts/whole_tests.sh [build folder, default build/test]
# The runs get the CTest rows' environment: sanitizer options and TMPDIR. The shuffled runs share
# one fixed seed, printed first; KX_SHUFFLE_SEED chooses another.
# Each run's output goes to <build>/whole-tests/<program>[.shuffled].log; the failed runs are
# listed and the script fails with them.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build/test}" && pwd)
logs="$build/whole-tests"
mkdir -p "$logs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The temporary folder the CTest rows get (tmpfs where the machine has one).
tmpdir=$(sed -n 's/^KX_TEST_TMPDIR:PATH=//p' "$build/CMakeCache.txt")
[ -z "$tmpdir" ] || export TMPDIR=$tmpdir
# One seed for every shuffled run, so that a failed order can be run again.
export seed=${KX_SHUFFLE_SEED:-20261217}
echo "shuffled with --gtest_random_seed=$seed (KX_SHUFFLE_SEED=$seed repeats the order)"
failed=()
# One program's two runs, from its own folder as CTest runs it.
run_program() {
  local program=$1 name
  name=$(basename "$program")
  (cd "$(dirname "$program")" && timeout 1200 "$program" >"$logs/$name.log" 2>&1) || echo "$name"
  (cd "$(dirname "$program")" &&
    timeout 1200 "$program" --gtest_shuffle --gtest_random_seed="$seed" >"$logs/$name.shuffled.log" 2>&1) ||
    echo "$name --gtest_shuffle --gtest_random_seed=$seed"
}
export -f run_program
export logs
mapfile -t failed < <(xargs -a "$build/test_programs.txt" -P "$(nproc)" -I{} bash -c 'run_program "$@"' _ {})
if ((${#failed[@]} > 0)); then
  printf 'failed whole: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "every test program passed whole and shuffled ($(wc -l <"$build/test_programs.txt") programs)"
