#include "failure_switches.h"

#include <cstdlib>
#include <sstream>

#include "ce/debug.h"

FailureSwitches ParseFailureSwitches(const char* text) {
  FailureSwitches s;
  if (!text) return s;
  std::istringstream in(text);
  for (std::string word; std::getline(in, word, ',');) {
    bool* target = word == "create"    ? &s.create
                   : word == "attach"  ? &s.attach
                   : word == "start"   ? &s.start
                   : word == "soetime" ? &s.soeTime
                   : word == "detach"  ? &s.detach
                   : word == "hold"    ? &s.hold
                                       : nullptr;
    if (target) *target = true;
    else if (!word.empty()) ce::DebugOutput("[Velkor] unknown failure switch: " + word + "\r\n");
  }
  return s;
}

FailureSwitches FailureSwitchesFromEnvironment() { return ParseFailureSwitches(std::getenv("VELKOR_FAIL")); }
