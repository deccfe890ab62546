#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test under ctest.
# With --all (CI) it also builds the release configuration as run.sh configures it, with the
# benchmarks, and the threaded suites under ThreadSanitizer, which it runs once. Each phase
# reports its time on one line.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
all=0
case "${1:-}" in
  "") ;;
  --all) all=1 ;;
  *) echo "usage: $0 [--all]" >&2; exit 2 ;;
esac
jobs=$(nproc)

# phase <name> <command...>: runs the command and reports its time, failed or not.
phase() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" || status=$?
  printf '[phase] %-18s %5d s%s\n' "$name" $((SECONDS - start)) "$([ "$status" -eq 0 ] || echo " FAILED ($status)")"
  return "$status"
}

# The suites whose code runs threads of its own: core, DSP link, Calvex ring, channels, recorder,
# the pages' workers, the live and review pages (hub values from other threads, the whole program
# in-process), the main program with both protocol channels stopped while they serve, and the
# line server of the panel and station ports, and the synchronisation objects under them all.
threaded_tests="translent_threads_test;core_dsp_tests;core_acq_tests;core_board_tests;core_integration_tests;loop_tests;calvex_block_tests;comm_channel_tests;waverec_tests;param_fir_test;record_wave_set_dlg_test;relay_setting_dlg_test;review_screens_test"
threaded_tests+=";live_wave_tests;live3_screens_tests;screens_support_tests;live_pages_e2e_tests;harm_page_program_tests"
threaded_tests+=";translent_program_test;statistics_review_program_test;channels_stop_e2e_tests;comm_modbus_tests"
threaded_tests+=";velkor_unit_tests;velkor_channel_tests;kxlineport_tests;kxce_tests"

# Warnings are errors in every configuration built here.
common=(-G Ninja -DKX_WERROR=ON)

phase install "$top/scripts/install-deps.sh"

build="$top/build/test"
phase configure-test cmake -S "$top" -B "$build" "${common[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_SANITIZE=ON -DKX_TESTS=ON
phase build-test cmake --build "$build" -j"$jobs"
# Leak detection is on by default; a test may switch it off for itself (its own default options).
export ASAN_OPTIONS=abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Message queues and /dev/shm entries that a test phase leaves behind fail the run.
leftovers="$build/leftovers.before"
"$top/scripts/leftovers.sh" snapshot "$leftovers"
phase ctest-test ctest --test-dir "$build" --output-on-failure -j"$jobs"
phase leftovers "$top/scripts/leftovers.sh" compare "$leftovers"
[ "$all" -eq 1 ] || exit 0
# Each test program once whole, shuffled with the seed it prints: cases that depend on each
# other or on a fresh process.
phase whole-tests "$top/scripts/whole_tests.sh" "$build"
phase leftovers "$top/scripts/leftovers.sh" compare "$leftovers"

release="$top/build/release"
phase configure-release cmake -S "$top" -B "$release" "${common[@]}" -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF -DKX_BENCHMARKS=ON
phase build-release cmake --build "$release" -j"$jobs"

tsan="$top/build/tsan"
phase configure-tsan cmake -S "$top" -B "$tsan" "${common[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_TSAN=ON -DKX_TESTS=ON \
  "-DKX_TEST_PROGRAMS=$threaded_tests"
phase build-tsan cmake --build "$tsan" -j"$jobs" --target ${threaded_tests//;/ }
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
phase ctest-tsan ctest --test-dir "$tsan" --output-on-failure -j"$jobs"
phase leftovers "$top/scripts/leftovers.sh" compare "$leftovers"
