// The program's shared libraries each link kxce; the process must still have one clock, one
// debug sink and one set of synchronisation objects.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ce/debug.h"
#include "ce/sync.h"
#include "ce/time.h"

extern "C" uint64_t ProbeNowFileTime();
extern "C" void ProbeDebugOutput(const char* text);
extern "C" int ProbeWait(ce::Waitable* w, uint32_t ms);

namespace {

TEST(SharedState, LibrariesSeeTheProgramsClockSinkAndObjects) {
  ce::EnableSimulatedClock(123456789000ull);
  ce::AdvanceSimulatedClock(40000);
  EXPECT_EQ(ProbeNowFileTime(), 123456789000ull + 400000ull);
  ce::DisableSimulatedClock();

  std::string captured;
  ce::SetDebugSink([&](std::string_view s) { captured += s; });
  ProbeDebugOutput("from the library\n");
  ce::SetDebugSink(nullptr);
  EXPECT_EQ(captured, "from the library\n");

  ce::Event ev(false, false);
  std::thread t([&] { ev.Set(); });
  EXPECT_EQ(ProbeWait(&ev, 10000), static_cast<int>(ce::WaitResult::Signaled));
  t.join();
}

}  // namespace
