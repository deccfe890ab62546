// A scenario file of any bytes: parsed, and what parses drives the sample synthesis.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "board/scenario.h"
#include "signal_synth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  board::Scenario scenario;
  std::string error;
  if (!board::ParseScenario({reinterpret_cast<const char*>(data), size}, &scenario, &error)) {
    if (error.empty()) abort();
    return 0;
  }
  board::detail::SignalSynth synth(scenario);
  int16_t frames[64 * 8];
  synth.Generate(frames, 64);
  synth.Skip(25600 * 3600);
  synth.Generate(frames, 64);
  return 0;
}
