// Power-up and power-down reporting: binary.bin's layout, the power-down check at start-up and
// the ticks of the reporting loop, on the simulated clock.
#include "comm/power_notifier.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "comm/app_data_promulgator.h"
#include "ce/debug.h"
#include "comm/heartbeat_file.h"
#include "recording_channel.h"
#include "scoped_clock.h"
#include "temp_folder.h"

namespace {

struct NotifierPromulgator : AppDataPromulgator {};

// Local time UTC+8; the clock stands at 2024-03-10 08:00:00 local.
constexpr SYSTEMTIME kStartUtc{2024, 3, 0, 10, 0, 0, 0, 0};
constexpr SYSTEMTIME kStartLocal{2024, 3, 0, 10, 8, 0, 0, 0};

bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

std::vector<unsigned char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class PowerNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Distributor.Attach(&m_Channel);
    m_OldSink = ce::SetDebugSink([this](std::string_view line) { m_Lines.emplace_back(line); });
  }
  void TearDown() override { ce::SetDebugSink(m_OldSink); }

  // The stored heartbeat `secondsBefore` the current time (negative: after it).
  SYSTEMTIME Before(int64_t secondsBefore) const {
    ce::FileTime ft = 0;
    EXPECT_TRUE(ce::SystemTimeToFileTime(kStartLocal, &ft));
    SYSTEMTIME t{};
    EXPECT_TRUE(
        ce::FileTimeToSystemTime(static_cast<ce::FileTime>(static_cast<int64_t>(ft) - secondsBefore * 10000000), &t));
    return t;
  }

  ScopedSimulatedClock m_Clock{kStartUtc, "CST-8"};
  TempFolder m_Dir{"kxcomm-"};
  const std::string m_Path = m_Dir / kHeartbeatFileName;
  CRecordingChannel m_Channel;
  NotifierPromulgator m_Distributor;
  std::vector<std::string> m_Lines;
  ce::DebugSink m_OldSink;
};

TEST_F(PowerNotifierTest, HeartbeatIsSixteenLittleEndianBytes) {
  const SYSTEMTIME t{2024, 12, 2, 31, 23, 59, 58, 999};
  ASSERT_TRUE(WriteHeartbeat(m_Path, t));
  const std::vector<unsigned char> expected = {0xE8, 0x07, 12, 0, 2, 0, 31, 0, 23, 0, 59, 0, 58, 0, 0xE7, 0x03};
  EXPECT_EQ(expected, FileBytes(m_Path));
  SYSTEMTIME back{};
  ASSERT_EQ(HeartbeatRead::kOk, ReadHeartbeat(m_Path, &back));
  EXPECT_TRUE(SameTime(t, back));
  EXPECT_EQ(2, back.wDayOfWeek);
}

TEST_F(PowerNotifierTest, PowerDownNeedsAGapOfElevenSeconds) {
  struct Case {
    int64_t secondsBefore;
    bool reported;
  };
  for (const Case& c :
       {Case{10, false}, Case{11, true}, Case{3600 * 24 * 400, true}, Case{0, false}, Case{-5, false}}) {
    const SYSTEMTIME stored = Before(c.secondsBefore);
    ASSERT_TRUE(WriteHeartbeat(m_Path, stored));
    m_Channel.events.clear();
    CPwrUpDownNotifier(m_Distributor, m_Path, 10).CheckPowerDown();
    ASSERT_EQ(c.reported ? 1u : 0u, m_Channel.events.size()) << c.secondsBefore;
    if (!c.reported) continue;
    const SoeRecord& e = m_Channel.events[0];
    EXPECT_EQ(CPwrUpDownNotifier::kPowerDownType, e.type);
    EXPECT_EQ(1, e.begin);
    EXPECT_EQ(-1, e.phase);
    EXPECT_EQ(-1, e.harmOrder);
    EXPECT_EQ(-1.0f, e.value);
    EXPECT_TRUE(SameTime(stored, e.time));
  }
  EXPECT_TRUE(m_Lines.empty());
}

// Whole seconds are compared: 10.2 s across a second boundary count as 11.
TEST_F(PowerNotifierTest, PowerDownGapCountsWholeSeconds) {
  SYSTEMTIME stored = Before(11);
  stored.wMilliseconds = 800;
  ASSERT_TRUE(WriteHeartbeat(m_Path, stored));
  CPwrUpDownNotifier(m_Distributor, m_Path, 10).CheckPowerDown();
  EXPECT_EQ(1u, m_Channel.events.size());
}

TEST_F(PowerNotifierTest, MalformedHeartbeatIsLoggedAndReportsNothing) {
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"short", {0xE8, 0x07, 3, 0, 0, 0, 1, 0}},
      {"month 13", {0xE8, 0x07, 13, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"hour 24", {0xE8, 0x07, 3, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0}},
      {"all ones", std::vector<unsigned char>(16, 0xFF)},
      {"all zeros", std::vector<unsigned char>(16, 0x00)},
  };
  for (const Case& c : cases) {
    WriteBytes(m_Path, c.bytes);
    m_Lines.clear();
    CPwrUpDownNotifier(m_Distributor, m_Path, 10).CheckPowerDown();
    EXPECT_TRUE(m_Channel.events.empty()) << c.what;
    EXPECT_EQ(1u, m_Lines.size()) << c.what;
  }

  // Missing: the first start, nothing to say.
  std::filesystem::remove(m_Path);
  m_Lines.clear();
  CPwrUpDownNotifier(m_Distributor, m_Path, 10).CheckPowerDown();
  EXPECT_TRUE(m_Lines.empty());

  // A folder in the file's place cannot be read.
  std::filesystem::create_directory(m_Path);
  CPwrUpDownNotifier(m_Distributor, m_Path, 10).CheckPowerDown();
  EXPECT_EQ(1u, m_Lines.size());
  EXPECT_TRUE(m_Channel.events.empty());
}

// pwrUpTime 10: the first heartbeat and the power-up event fall on the same tick, the file first.
TEST_F(PowerNotifierTest, PowerUpFollowsTheFirstHeartbeatOnTickTen) {
  bool fileAtEvent = false;
  m_Channel.onEvent = [&] { fileAtEvent = std::filesystem::exists(m_Path); };
  CPwrUpDownNotifier notifier(m_Distributor, m_Path, 10);
  for (int tick = 0; tick < 10; ++tick) {
    notifier.Tick();
    ce::AdvanceSimulatedClock(200000);
  }
  EXPECT_TRUE(m_Channel.events.empty());
  EXPECT_FALSE(std::filesystem::exists(m_Path));

  ce::AdvanceSimulatedClock(345000);  // 08:00:02.345 local
  const SYSTEMTIME expected{2024, 3, 0, 10, 8, 0, 2, 345};
  notifier.Tick();
  EXPECT_TRUE(fileAtEvent);
  SYSTEMTIME stored{};
  ASSERT_EQ(HeartbeatRead::kOk, ReadHeartbeat(m_Path, &stored));
  EXPECT_TRUE(SameTime(expected, stored));
  ASSERT_EQ(1u, m_Channel.events.size());
  EXPECT_EQ(CPwrUpDownNotifier::kPowerUpType, m_Channel.events[0].type);
  EXPECT_EQ(1, m_Channel.events[0].begin);
  EXPECT_TRUE(SameTime(expected, m_Channel.events[0].time));
}

// pwrUpTime 50: one power-up event on tick 50 (12 s after the start with the 2-s wait); the
// heartbeat is rewritten every 10 ticks, and recreated when deleted.
TEST_F(PowerNotifierTest, PowerUpIsSentOnceAfterTheDelay) {
  CPwrUpDownNotifier notifier(m_Distributor, m_Path, 50);
  std::vector<int> heartbeats;
  std::vector<int> powerUps;
  for (int tick = 0; tick <= 200; ++tick) {
    if (tick == 75) std::filesystem::remove(m_Path);
    const size_t events = m_Channel.events.size();
    notifier.Tick();
    SYSTEMTIME stored{}, now{};
    ce::GetLocalTime(&now);
    if (ReadHeartbeat(m_Path, &stored) == HeartbeatRead::kOk && SameTime(stored, now)) heartbeats.push_back(tick);
    if (m_Channel.events.size() > events) powerUps.push_back(tick);
    ce::AdvanceSimulatedClock(200000);
  }
  EXPECT_EQ(std::vector<int>{50}, powerUps);
  std::vector<int> expected;
  for (int tick = 10; tick <= 200; tick += 10) expected.push_back(tick);
  EXPECT_EQ(expected, heartbeats);
}

// A heartbeat that cannot be written is said once until one is written again; the power-up
// event still goes out.
TEST_F(PowerNotifierTest, FailedHeartbeatIsLoggedOnceAndTheLoopGoesOn) {
  const std::string folder = m_Dir / "gone/";
  CPwrUpDownNotifier notifier(m_Distributor, folder + kHeartbeatFileName, 10);
  for (int tick = 0; tick <= 30; ++tick) notifier.Tick();
  EXPECT_EQ(1u, m_Lines.size());
  EXPECT_EQ(1u, m_Channel.events.size());

  std::filesystem::create_directory(folder);
  for (int tick = 31; tick <= 40; ++tick) notifier.Tick();
  EXPECT_TRUE(std::filesystem::exists(folder + kHeartbeatFileName));
  std::filesystem::remove_all(folder);
  for (int tick = 41; tick <= 60; ++tick) notifier.Tick();
  EXPECT_EQ(2u, m_Lines.size());
  EXPECT_EQ(1u, m_Channel.events.size());
}

}  // namespace
