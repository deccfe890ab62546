#include "ce/debug.h"
#include "ce/sync.h"
#include "ce/time.h"

extern "C" __attribute__((visibility("default"))) uint64_t ProbeNowFileTime() { return ce::NowFileTime(); }
extern "C" __attribute__((visibility("default"))) void ProbeDebugOutput(const char* text) { ce::DebugOutput(text); }
extern "C" __attribute__((visibility("default"))) int ProbeWait(ce::Waitable* w, uint32_t ms) {
  return static_cast<int>(w->Wait(ms));
}
