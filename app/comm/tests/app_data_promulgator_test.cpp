// AppDataPromulgator: the channel list, the every-third thinning of the real-time stream, the
// fluctuation minutes, the recording-state refusal, the wiring-change message and the power-up
// delay read from the configuration.
#include "comm/app_data_promulgator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "calvex.h"
#include "foundation/module_paths.h"
#include "foundation/param_mgr.h"
#include "comm/heartbeat_file.h"
#include "comm/power_notifier.h"
#include "program_dir.h"
#include "recording_channel.h"
#include "records/measure_record.h"
#include "scoped_clock.h"

namespace {

[[maybe_unused]] const auto* const kProgramDir =
    kxtest::AddProgramDir("kxcomm-", [](const auto& dir) { dir.Copy(KX_CONFIG_DIR); });

struct TestPromulgator : AppDataPromulgator {};

class PromulgatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_A.name = "A";
    m_B.name = "B";
    m_A.log = m_B.log = &m_Log;
    ASSERT_EQ(1, m_Distributor.Attach(&m_A));
    ASSERT_EQ(1, m_Distributor.Attach(&m_B));
  }

  std::vector<std::string> m_Log;
  CRecordingChannel m_A, m_B;
  TestPromulgator m_Distributor;
};

TEST_F(PromulgatorTest, EveryOperationReachesEveryChannelInListOrder) {
  SoeRecord event;
  event.type = 3;
  QvvrReport report;
  report.kind = 2;
  const float aggregate[4 * 312] = {};
  const char payload[16] = {};

  m_Distributor.DistributeEvent(&event);
  m_Distributor.DistributeQvvrReport(&report);
  m_Distributor.DistributeStatistics(payload, aggregate);
  m_Distributor.DistributeIdentityString(11, "00-11-22-33-44-55");
  m_Distributor.EnableEventReports(0);
  EXPECT_EQ(1, m_Distributor.SetVoltageEventState(1));

  const std::vector<std::string> expected = {
      "A event",    "B event",    "A qvvr",          "B qvvr",          "A statistics",    "B statistics",
      "A identity", "B identity", "A event reports", "B event reports", "A voltage event", "B voltage event"};
  EXPECT_EQ(expected, m_Log);
  for (const CRecordingChannel* channel : {&m_A, &m_B}) {
    ASSERT_EQ(1u, channel->events.size());
    EXPECT_EQ(3, channel->events[0].type);
    EXPECT_EQ(2u, channel->reports.at(0).kind);
    EXPECT_EQ(payload, channel->statistics.at(0).first);
    EXPECT_EQ(aggregate, channel->statistics.at(0).second);
    EXPECT_EQ(11, channel->identities.at(0).first);
    EXPECT_EQ("00-11-22-33-44-55", channel->identities.at(0).second);
    EXPECT_EQ(std::vector<int32_t>{0}, channel->eventReports);
    EXPECT_EQ(std::vector<int32_t>{1}, channel->voltageEventStates);
  }
}

TEST_F(PromulgatorTest, AttachAndDetachKeepOneEntryPerChannel) {
  EXPECT_EQ(0, m_Distributor.Attach(&m_A));
  SoeRecord event;
  m_Distributor.DistributeEvent(&event);
  EXPECT_EQ((std::vector<std::string>{"A event", "B event"}), m_Log);

  EXPECT_EQ(1, m_Distributor.Detach(&m_A));
  EXPECT_EQ(0, m_Distributor.Detach(&m_A));
  m_Log.clear();
  m_Distributor.DistributeEvent(&event);
  EXPECT_EQ(std::vector<std::string>{"B event"}, m_Log);

  // Attached again it goes to the end of the list.
  EXPECT_EQ(1, m_Distributor.Attach(&m_A));
  m_Log.clear();
  m_Distributor.DistributeEvent(&event);
  EXPECT_EQ((std::vector<std::string>{"B event", "A event"}), m_Log);
}

TEST_F(PromulgatorTest, RecordStateStopsAtTheFirstRefusal) {
  struct Case {
    int32_t a, b;
    int32_t result;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {1, 1, 1, {"A record state", "B record state"}},
      {0, 1, 0, {"A record state"}},
      {1, 0, 0, {"A record state", "B record state"}},
  };
  for (const Case& c : cases) {
    m_Log.clear();
    m_A.recordStateResult = c.a;
    m_B.recordStateResult = c.b;
    EXPECT_EQ(c.result, m_Distributor.DistributeRecordState(7, 1)) << c.a << c.b;
    EXPECT_EQ(c.calls, m_Log) << c.a << c.b;
  }
  EXPECT_EQ((std::pair<int32_t, int32_t>(7, 1)), m_B.recordStates.at(0));

  TestPromulgator empty;
  EXPECT_EQ(1, empty.DistributeRecordState(7, 0));
}

// A record with both validity words clear: only the every-third rule applies.
TEST_F(PromulgatorTest, EveryThirdRecordReachesTheRealTimePush) {
  MeasureRecord record{};
  const pq_context results{};
  for (int i = 1; i <= 10; ++i) m_Distributor.DistributeRealData(&record, &results, 49.5f + static_cast<float>(i));

  for (const CRecordingChannel* channel : {&m_A, &m_B}) {
    std::vector<float> frequencies;
    for (const CRecordingChannel::RealData& d : channel->realData) {
      EXPECT_EQ(&record, d.record);
      EXPECT_EQ(&results, d.channelResults);
      frequencies.push_back(d.frequency);
    }
    EXPECT_EQ((std::vector<float>{52.5f, 55.5f, 58.5f}), frequencies);
    EXPECT_TRUE(channel->fluctuations.empty());
  }
}

TEST_F(PromulgatorTest, FluctuationGoesOutInEveryTenthMinuteWhileAValidityWordIsSet) {
  struct Case {
    uint16_t hour, minute, second;
    uint32_t pstValid, pltValid;
    bool pushed;
  };
  const Case cases[] = {
      {12, 10, 30, 1, 0, true}, {12, 11, 0, 1, 0, false},  {12, 10, 30, 0, 1, true}, {12, 10, 30, 0, 0, false},
      {0, 0, 0, 1, 1, true},    {23, 59, 59, 1, 1, false}, {12, 50, 59, 1, 0, true}, {12, 9, 59, 1, 0, false},
  };
  MeasureRecord record{};
  int calls = 0;
  for (const Case& c : cases) {
    // The minute is taken from UTC: a local time five minutes ahead must not matter.
    ScopedSimulatedClock clock(SYSTEMTIME{2024, 6, 0, 3, c.hour, c.minute, c.second, 0}, "UTC-00:05");
    record.words[mr::kPstValid] = c.pstValid;
    record.words[mr::kPltValid] = c.pltValid;
    m_A.fluctuations.clear();
    m_B.fluctuations.clear();
    m_Distributor.DistributeRealData(&record, nullptr, 50.0f);
    ++calls;
    EXPECT_EQ(c.pushed ? 1u : 0u, m_A.fluctuations.size()) << c.hour << ":" << c.minute << ":" << c.second;
    EXPECT_EQ(m_A.fluctuations.size(), m_B.fluctuations.size());
  }
  // Fluctuation records count for the every-third rule like any other.
  EXPECT_EQ(static_cast<size_t>(calls / 3), m_A.realData.size());
}

TEST_F(PromulgatorTest, FluctuationRecordCarriesTheRecordAndTheWiring) {
  CParamMgr* params = CParamMgr::GetInstance();
  ASSERT_NE(nullptr, params);
  WIRECONNPARAM shipped{};
  params->GetWireConnParam(&shipped);

  MeasureRecord record{};
  record.words[mr::kPstValid] = 1;
  record.words[mr::kPltValid] = 0;
  const float pst[3] = {0.5f, 1.9f, 2.1f}, plt[3] = {0.3f, 1.92f, 2.6f}, fluct[3] = {1.5f, 2.25f, 3.0f};
  for (uint32_t p = 0; p < 3; ++p) {
    record.SetFloat(mr::kPst + p, pst[p]);
    record.SetFloat(mr::kPlt + p, plt[p]);
    record.SetFloat(mr::kVoltFluct + p, fluct[p]);
    record.words[mr::kVoltChangeCount + p] = 4 + p;
  }
  ScopedSimulatedClock clock(SYSTEMTIME{2024, 6, 0, 3, 8, 20, 0, 0}, "UTC");

  struct Case {
    WIRECONNPARAM wiring;
    uint32_t wye;
  };
  const Case cases[] = {{{4, 1, 0}, 1}, {{4, 2, 0}, 0}, {{3, 1, 0}, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(1, params->SetWireConnParam(c.wiring));
    m_A.fluctuations.clear();
    m_Distributor.DistributeRealData(&record, nullptr, 50.0f);
    ASSERT_EQ(1u, m_A.fluctuations.size());
    const FluctuationRecord& f = m_A.fluctuations[0];
    EXPECT_EQ(c.wye, f.wye) << c.wiring.Category << "/" << c.wiring.SubConnectType;
    EXPECT_EQ(1u, f.pstValid);
    EXPECT_EQ(0u, f.pltValid);
    EXPECT_FLOAT_EQ(0.5f, f.pst[0]);
    EXPECT_NEAR(1.96f, f.pst[1], 1e-4);
    EXPECT_NEAR(2.04f, f.pst[2], 1e-4);
    for (uint32_t p = 0; p < 3; ++p) {
      EXPECT_EQ(plt[p], f.plt[p]);  // Plt is handed on unadjusted
      EXPECT_EQ(fluct[p], f.fluctuation[p]);
      EXPECT_EQ(static_cast<float>((4 + p) * 60), f.changesPerHour[p]);
    }
  }
  EXPECT_EQ(1, params->SetWireConnParam(shipped));
}

TEST(PromulgatorInitTest, WiringChangeClearsEveryChannelsEventQueue) {
  CRecordingChannel a, b;
  {
    TestPromulgator distributor;
    ASSERT_EQ(1, distributor.Init());
    distributor.Attach(&a);
    distributor.Attach(&b);
    CMessageHub::GetInstance().Notify(MSGID_WIRECODE_CHANGED, 0);
    EXPECT_TRUE(a.calls.empty());
    CMessageHub::GetInstance().Notify(MSGID_WIRING_CHANGED, 0);
    EXPECT_EQ(std::vector<std::string>{"clear"}, a.calls);
    EXPECT_EQ(std::vector<std::string>{"clear"}, b.calls);
  }
  // A destroyed distributor has left the hub.
  EXPECT_EQ(0, CMessageHub::GetInstance().Notify(MSGID_WIRING_CHANGED, 0));
  EXPECT_EQ(1u, a.calls.size());
}

TEST(PromulgatorInitTest, PowerUpDelayIsAtLeastTenTicks) {
  CParamMgr* params = CParamMgr::GetInstance();
  ASSERT_NE(nullptr, params);
  SYSPARAM shipped{};
  params->GetSysParam(&shipped);
  struct Case {
    int32_t configured;
    uint32_t used;
  };
  for (const Case& c : {Case{3, 10}, Case{0, 10}, Case{-5, 10}, Case{10, 10}, Case{50, 50}}) {
    SYSPARAM sys = shipped;
    sys.pwrUpTime = c.configured;
    ASSERT_EQ(1, params->SetSysParam(sys));
    TestPromulgator distributor;
    ASSERT_EQ(1, distributor.Init());
    EXPECT_EQ(c.used, distributor.PwrUpTime()) << c.configured;
  }
  EXPECT_EQ(1, params->SetSysParam(shipped));
}

// The reporting thread on the real clock: started, it checks the program directory's
// binary.bin (a day-old heartbeat: power down) and then reports the power up.
TEST(PromulgatorInitTest, ThreadReportsPowerDownThenPowerUpOnceStarted) {
  const std::string path = GetModuleDir() + kHeartbeatFileName;
  SYSTEMTIME now{};
  ce::GetLocalTime(&now);
  SYSTEMTIME stale = now;
  stale.wYear = static_cast<uint16_t>(now.wYear - 1);
  stale.wDay = 1;
  ASSERT_TRUE(WriteHeartbeat(path, stale));

  std::mutex lock;
  std::condition_variable changed;
  size_t count = 0;
  CRecordingChannel channel;
  channel.onEvent = [&] {
    std::lock_guard<std::mutex> guard(lock);
    ++count;
    changed.notify_all();
  };
  TestPromulgator distributor;
  ASSERT_EQ(1, distributor.Init());
  distributor.Attach(&channel);
  EXPECT_EQ(1, distributor.SetStarted(1));
  {
    std::unique_lock<std::mutex> guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(30), [&] { return count == 2; }));
  }
  EXPECT_EQ(CPwrUpDownNotifier::kPowerDownType, channel.events[0].type);
  EXPECT_EQ(stale.wYear, channel.events[0].time.wYear);
  EXPECT_EQ(CPwrUpDownNotifier::kPowerUpType, channel.events[1].type);
  // The heartbeat was written before the power up went out.
  SYSTEMTIME stored{};
  ASSERT_EQ(HeartbeatRead::kOk, ReadHeartbeat(path, &stored));
  EXPECT_EQ(now.wYear, stored.wYear);
}

}  // namespace
