// Failure switches for tests, from the environment variable VELKOR_FAIL: a comma-separated
// list of create, attach, start, soetime, detach and hold (the worker waits for
// VelkorReleaseWorker before it serves anything). Unset: all off.
#pragma once
#include <string>

struct FailureSwitches {
  bool create = false;
  bool attach = false;
  bool start = false;
  bool soeTime = false;
  bool detach = false;
  bool hold = false;
};

// Unknown words are reported in the debug output and ignored.
FailureSwitches ParseFailureSwitches(const char* text);
FailureSwitches FailureSwitchesFromEnvironment();
