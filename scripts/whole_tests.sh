#!/usr/bin/env bash
# Runs every test program of a build whole, its cases shuffled (CTest runs each case in a
# process of its own, which hides cases that depend on each other or on a fresh process).
#   scripts/whole_tests.sh [build folder, default build/test]
# The runs get the CTest rows' environment: sanitizer options and TMPDIR. They share one seed
# (1..99999, GoogleTest's range), printed first; KX_SHUFFLE_SEED chooses it.
# Each run's output goes to <build>/whole-tests/<program>.log; the failed runs are listed with
# the command that repeats them, and the script fails with them.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build/test}" && pwd)
logs="$build/whole-tests"
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The temporary folder the CTest rows get (tmpfs where the machine has one).
tmpdir=$(sed -n 's/^KX_TEST_TMPDIR:PATH=//p' "$build/CMakeCache.txt")
[ -z "$tmpdir" ] || export TMPDIR=$tmpdir
export seed=${KX_SHUFFLE_SEED:-1217}
if ! [[ $seed =~ ^[1-9][0-9]{0,4}$ ]]; then
  echo "KX_SHUFFLE_SEED must be a number from 1 to 99999 (GoogleTest's seeds), not '$seed'" >&2
  exit 2
fi
echo "shuffled with --gtest_random_seed=$seed (KX_SHUFFLE_SEED=$seed repeats the order)"
# Not run whole: the end-to-end programs, whose cases start the built programs afresh (one
# process per case is what they test already), and the slow ones, whose cases are each one long
# computation that CTest runs alone already; both would double the run's time.
programs=()
while read -r program label; do
  case $label in
    e2e | slow) echo "not run whole ($label): $(basename "$program")" ;;
    *) programs+=("$program") ;;
  esac
done <"$build/test_programs.txt"
# One shuffled run of a program, from its folder as CTest runs it; prints the command of a
# failed run.
run_program() {
  local program=$1 name args=(--gtest_shuffle "--gtest_random_seed=$seed")
  name=$(basename "$program")
  local log="$logs/$name.log"
  (cd "$(dirname "$program")" && timeout 1200 "$program" "${args[@]}" >"$log" 2>&1) ||
    echo "(cd $(dirname "$program") && TMPDIR=${TMPDIR:-} $program ${args[*]})  # log: $log"
}
export -f run_program
export logs
mapfile -t failed < <(printf '%s\n' "${programs[@]}" | xargs -P "$(nproc)" -L1 bash -c 'run_program "$@"' _)
if ((${#failed[@]} > 0)); then
  printf 'failed whole: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "every test program passed whole, shuffled (${#programs[@]} programs)"
