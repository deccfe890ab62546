#include "heartbeat_monitor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Units(const std::u16string& text) {
  std::string bytes(text.size() * 2, '\0');
  std::memcpy(bytes.data(), text.data(), bytes.size());
  return bytes;
}

// Counts `passes` passes and returns how many of them asked for a pause.
int CountPasses(HeartbeatMonitor& monitor, int passes) {
  int paused = 0;
  for (int i = 0; i < passes; ++i) paused += monitor.CountPass() ? 1 : 0;
  return paused;
}

TEST(HeartbeatMonitorTest, CrashedAfter3000PassesWithoutHeartbeat) {
  HeartbeatMonitor monitor;
  monitor.Init();
  EXPECT_EQ(CountPasses(monitor, 3000), 3000);
  EXPECT_EQ(monitor.IsCrashed(), 0);
  EXPECT_FALSE(monitor.CountPass());  // the limit pass: no pause, crashed, count from 0
  EXPECT_EQ(monitor.IsCrashed(), 1);
  EXPECT_EQ(CountPasses(monitor, 3000), 3000);
  EXPECT_EQ(monitor.IsCrashed(), 1);  // stays crashed until a heartbeat
  monitor.Reset();
  EXPECT_EQ(monitor.IsCrashed(), 0);
}

TEST(HeartbeatMonitorTest, OnlyTheExactHeartbeatResetsTheCount) {
  struct Case {
    std::string bytes;
    bool resets;
  } cases[] = {
      {Units(u"Hello Word!"), true},
      {Units(std::u16string(u"Hello Word!") + u'\0'), true},
      {Units(std::u16string(u"Hello Word!") + u'\0' + u"tail"), true},
      {Units(u"Hello Word!") + std::string(1, '\0'), true},  // an odd byte at the end is no unit
      {Units(u"hello Word!"), false},
      {Units(u"Hello World!"), false},
      {Units(u"Hello Word"), false},
      {Units(u"Hello Word!!"), false},
      {"Hello Word!", false},  // 8-bit text
  };
  for (const Case& c : cases) {
    HeartbeatMonitor monitor;
    monitor.Init();
    CountPasses(monitor, 3000);
    EXPECT_EQ(HeartbeatCallback(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &monitor), 1);
    // Reset: another 3000 passes before the limit; otherwise the next pass is the limit.
    EXPECT_EQ(monitor.CountPass(), c.resets) << c.bytes.size();
    EXPECT_EQ(monitor.IsCrashed(), c.resets ? 0 : 1);
  }
}

}  // namespace
