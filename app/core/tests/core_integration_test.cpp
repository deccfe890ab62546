// The whole acquisition core headless on the simulated board in fast pace (the clock follows
// the samples): converter, software DSP, the shipped configuration (statistics every minute)
// in a temporary device folder. Each case runs one scenario and checks what the protocol side,
// the event-record file, the lamps and the COMTRADE sets on the storage card received.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numeric>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/panel.h"
#include "board/scenario.h"
#include "ce/paths.h"
#include "ce/time.h"
#include "comm/app_data_promulgator.h"
#include "comm/communication_manager.h"
#include "comtrade.h"
#include "config_test_util.h"
#include "core/data_manager.h"
#include "records/qvvr_report.h"
#include "core/sys_info.h"
#include "foundation/module_paths.h"
#include "pqdif_summary.h"
#include "program_dir.h"
#include "foundation/param_mgr.h"
#include "foundation/wire_conn_mgr.h"
#include "record_counter.h"
#include "recording/soe_data.h"
#include "recording/statistics_data.h"
#include "core/data_center_interfaces.h"
#include "core/stat_ring.h"
#include "temp_device_dir.h"

namespace {

namespace fs = std::filesystem;

// The shipped feeder: 57.74 V x 100 phase voltages, 5 A x 120 currents.
constexpr double kUn = 5774.0;
constexpr double kIn = 600.0;

// Statistics every minute: the program folder's copy of the configuration gets ST = 1.
[[maybe_unused]] const auto* const kProgramDir = kxtest::AddProgramDir("kx-core-prog-", [](const auto& dir) {
  dir.Copy(KX_CONFIG_DIR, {"TKPQCfg.ini", "settingroup.ini", "device.icd", "protocol.ini", "loop.out"});
  ASSERT_TRUE(kxtest::ReplaceInIniText(dir / "TKPQCfg.ini", "\nST=3\r", "\nST=1\r"));
});

// What one protocol channel was handed.
class RecordingChannel : public CommunicationManager {
 public:
  void PushRealData2Comm(const MeasureRecord* record, const pq_context*, float) override {
    ++realData;
    std::lock_guard lock(m_Mutex);
    KeepNew(record->Float(mr::kPst), &pstClosed);
    KeepNew(record->Float(mr::kPlt), &pltClosed);
  }
  // Records hold a flicker value until the next one closes (every third record comes here).
  static void KeepNew(float value, std::vector<float>* values) {
    if (values->empty() ? value != 0.0f : value != values->back()) values->push_back(value);
  }
  void PushStatisticsData2Comm(const void*, const float* aggregate) override {
    std::lock_guard lock(m_Mutex);
    statistics.emplace_back(aggregate, aggregate + 4 * kStatValues);
  }
  void PushEvent(const SoeRecord* record) override {
    std::lock_guard lock(m_Mutex);
    events.push_back(*record);
  }
  void PushQvvrReport(const QvvrReport* report) override {
    std::lock_guard lock(m_Mutex);
    reports.push_back(*report);
  }
  int32_t PushRecordState(int32_t, int32_t) override { return 1; }
  void PushFluctuation(const FluctuationRecord*) override {}
  void SetIdentityString(int32_t, const std::string&) override {}
  int32_t EnableEventReports(int32_t flag) override {
    reportsEnabled = flag;
    return 1;
  }
  int32_t SetVoltageEventState(int32_t) override { return 1; }
  void ClearSoeQueue() override {}
  int32_t PushIntervalStatistics(const CStatAggregator&) override { return 1; }

  std::mutex m_Mutex;
  std::atomic<int> realData{0};
  std::atomic<int> reportsEnabled{-1};
  std::vector<std::vector<float>> statistics;
  std::vector<SoeRecord> events;
  std::vector<QvvrReport> reports;
  std::vector<float> pstClosed, pltClosed;  // L1, each closed value once
};

class Sink : public CDataEventSink {
 public:
  int OnRecordState(uint32_t, int32_t state) override {
    states.push_back(state);
    return 1;
  }
  int OnComtradeWriteBegin(int32_t) override { return 1; }
  int OnComtradeWriteEnd(int32_t) override { return 1; }
  std::vector<int32_t> states;
};

// Event records as written to the SOE file.
std::mutex g_SoeMutex;
std::vector<SoeRecord> g_SoeWritten;
void OnSoeWritten(const SoeRecord* record) {
  std::lock_guard lock(g_SoeMutex);
  g_SoeWritten.push_back(*record);
}

board::Scenario Feeder() {
  board::Scenario s;
  s.frequency = 50;
  for (int p = 0; p < 3; ++p) {
    s.channels[board::kV1 + p].rms = kUn;
    s.channels[board::kV1 + p].phaseDeg = -120.0 * p;
    s.channels[board::kI1 + p].rms = 0.7 * kIn;
    s.channels[board::kI1 + p].phaseDeg = -120.0 * p - 20.0;
  }
  return s;
}

board::ScenarioEvent Event(board::ScenarioEvent::Kind kind, double start, double duration, double level,
                           uint32_t channels) {
  board::ScenarioEvent e;
  e.kind = kind;
  e.start = start;
  e.duration = duration;
  e.levelPercent = level;
  e.channels = channels;
  return e;
}

double Seconds(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  ce::FileTime fa = 0, fb = 0;
  EXPECT_TRUE(ce::SystemTimeToFileTime(a, &fa));
  EXPECT_TRUE(ce::SystemTimeToFileTime(b, &fb));
  return (static_cast<double>(fb) - static_cast<double>(fa)) / 1e7;
}

struct ComtradeSet {
  std::string name;
  int kind = 0;                            // from the information file
  std::vector<std::vector<int16_t>> wave;  // Ua Ub Uc Ia Ib Ic counts
  std::vector<double> a;                   // channel multipliers
  SYSTEMTIME start{}, trigger{};
};

class CoreRun : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Device.StorageCard();
    board::ResetDevices();
    board::Sampler().SetPace(board::SamplerPanel::Pace::Fast);
    board::Lamps().SetListener([this](uint32_t line, bool on) {
      std::lock_guard lock(m_LampMutex);
      if (on) m_LampsLit.insert(line - 8);
    });
    AddSoeWriteListener(OnSoeWritten);
    ASSERT_EQ(AppDataPromulgator::GetInstance()->Attach(&m_Channel), 1);
  }
  void TearDown() override {
    AppDataPromulgator::GetInstance()->Detach(&m_Channel);
    RemoveSoeWriteListener(OnSoeWritten);
    board::Lamps().SetListener(nullptr);
    board::ResetDevices();
  }

  // The device clock set to `local` once `afterRecords` measurement records have passed.
  struct ClockSetting {
    int afterRecords;
    SYSTEMTIME local;
  };

  // Runs the core over `scenario` for `seconds` measurement records, setting the clock on the way,
  // then releases it.
  void Run(const board::Scenario& scenario, int seconds, const std::vector<ClockSetting>& settings = {}) {
    board::Sampler().SetScenario(scenario);
    // What the shell does at start: the wiring mode from the configuration.
    WIRECONNPARAM wiring{};
    CParamMgr::GetInstance()->GetWireConnParam(&wiring);
    CWireConnMgr::GetInstance()->InitMode(wiring.Category, wiring.SubConnectType);
    {
      CDataManager manager(&m_Display);
      ASSERT_EQ(manager.Init(m_Buffers.start), 1);
      manager.SetEventSink(&m_Sink);
      manager.SetCommunicationStarted();
      // The simulated clock starts here rather than at the converter's first read, so the
      // scenario's time 0 is m_T0 however long the machine takes to get there.
      if (!ce::IsSimulatedClock()) ce::EnableSimulatedClock(ce::NowFileTime());
      ce::GetSystemTime(&m_T0);
      ASSERT_EQ(manager.StartSampling(), 1);
      for (const ClockSetting& setting : settings) {
        ASSERT_TRUE(m_Display.WaitRecords(setting.afterRecords));
        ASSERT_TRUE(ce::SetLocalTime(setting.local));
      }
      ASSERT_TRUE(m_Display.WaitRecords(seconds));
      m_LampsAtEnd = LampsOn();
      EXPECT_EQ(manager.Release(), 1);
      m_Presence = manager.IsVoltagePresent();
    }
    if (getenv("KX_DEBUG_SOE")) {
      std::lock_guard lock(g_SoeMutex);
      for (const SoeRecord& r : g_SoeWritten)
        printf("soe %d begin %d phase %d value %f  %02d:%02d:%02d.%03d\n", r.type, r.begin, r.phase, r.value,
               r.time.wHour, r.time.wMinute, r.time.wSecond, r.time.wMilliseconds);
    }
    m_Card = GetStorageCardPath();
  }

  std::set<int> LampsOn() const {
    std::set<int> on;
    for (int lamp = 0; lamp < 6; ++lamp) {
      if (board::Lamps().Line(lamp + 8)) on.insert(lamp);
    }
    return on;
  }

  std::vector<SoeRecord> Written(int type) const {
    std::lock_guard lock(g_SoeMutex);
    std::vector<SoeRecord> out;
    for (const SoeRecord& r : g_SoeWritten) {
      if (r.type == type) out.push_back(r);
    }
    return out;
  }

  std::vector<ComtradeSet> ComtradeSets() const {
    std::vector<ComtradeSet> sets;
    const std::string folder = m_Card + "export/COMTRADE/";
    if (!fs::is_directory(folder)) return sets;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".CFG") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      ComtradeSet set;
      set.name = name;
      std::unique_ptr<IComtrade, void (*)(IComtrade*)> reader(IComtrade::CreateObject(), [](IComtrade* c) {
        c->Release();
        delete c;
      });
      EXPECT_EQ(reader->Init(nullptr, 1 << 20), 1);
      reader->SetFileName(folder, name);
      EXPECT_EQ(reader->Load(), 1) << name;
      ComtradeSampleRate rate;
      EXPECT_EQ(reader->GetSampleRate(0, &rate), 1);
      const int32_t n = rate.endSample;
      set.wave.assign(6, std::vector<int16_t>(n));
      for (int ch = 0; ch < 6; ++ch) {
        ComtradeChannelData d{set.wave[ch].data(), 2};
        reader->SetAnalogData(ch, &d);
        ComtradeAnalogChannel channel;
        reader->GetAnalogChannel(ch, &channel);
        set.a.push_back(channel.a);
      }
      EXPECT_EQ(reader->ReadSamples(0, n), n) << name;
      set.start = *reader->GetStartTime();
      set.trigger = *reader->GetTriggerTime();
      const std::string info = kxtest::ReadBytes(m_Card + "COMTRADE_INFO/" + name + ".INF");
      const size_t type = info.find("EventType=");
      if (type != std::string::npos && type + 10 < info.size()) set.kind = info[type + 10] - '0';
      sets.push_back(std::move(set));
    }
    return sets;
  }

  // One-cycle r.m.s. (128 samples at 6400/s) of channel `ch` of a set ending at sample `end`,
  // in primary units.
  static double CycleRms(const ComtradeSet& set, int ch, size_t end) {
    double sum = 0;
    for (size_t k = end - 128; k < end; ++k) sum += std::pow(set.wave[ch][k] * set.a[ch], 2);
    return std::sqrt(sum / 128);
  }

  // Checks the report pair and the COMTRADE set of one voltage event.
  void ExpectVoltageEvent(uint32_t kind, double start, double duration, double magnitude, double depthTolerance) {
    ASSERT_EQ(m_Channel.reports.size(), 2u);
    const QvvrReport& begin = m_Channel.reports[0];
    const QvvrReport& end = m_Channel.reports[1];
    EXPECT_EQ(begin.beginEnd, 0);
    EXPECT_EQ(begin.kind, kind);
    EXPECT_EQ(end.beginEnd, 1);
    EXPECT_EQ(end.kind, kind);
    // Begin times carry the time stamp of an AD block (40 ms).
    EXPECT_NEAR(Seconds(m_T0, begin.time), start, 0.045);
    EXPECT_NEAR(end.duration, duration, 0.011);
    EXPECT_NEAR(end.magnitude, magnitude, depthTolerance);
    EXPECT_EQ(m_Sink.states, (std::vector<int32_t>{1, 0}));

    const std::vector<ComtradeSet> sets = ComtradeSets();
    ASSERT_EQ(sets.size(), 1u);
    const ComtradeSet& set = sets[0];
    EXPECT_EQ(set.kind, static_cast<int>(kind));
    // Before the trigger the network is healthy, inside the event L1 has the event's depth.
    const double triggerAt = Seconds(set.start, set.trigger);
    ASSERT_GT(triggerAt, 0.02);
    const size_t trigger = static_cast<size_t>(std::lround(triggerAt * 6400));
    EXPECT_NEAR(CycleRms(set, 0, trigger - 64) / kUn, 1.0, 0.02);
    const size_t inside = trigger + static_cast<size_t>(std::min(duration, 0.5) * 6400) - 64;
    EXPECT_NEAR(CycleRms(set, 0, inside) / kUn * 100, magnitude, depthTolerance + 2);
  }

  // What the data center hands to the data manager.
  struct Buffers {
    Buffers() {
      start.staging = staging.data();
      start.displayEvent = &displayEvent;
      start.stagingLock = &stagingLock;
      start.dspReply = reply.get();
      start.sharedRecord = shared.get();
    }
    std::vector<uint8_t> staging = std::vector<uint8_t>(kStagingBytes);
    CLock stagingLock;
    std::unique_ptr<MeasureRecord> reply = std::make_unique<MeasureRecord>();
    std::unique_ptr<MeasureRecord> shared = std::make_unique<MeasureRecord>();
    ce::Event displayEvent{false, false};
    DataManagerStart start;
  };

  TempDeviceDir m_Device;
  Buffers m_Buffers;
  RecordingChannel m_Channel;
  CRecordCounter m_Display;
  Sink m_Sink;
  SYSTEMTIME m_T0{};
  std::string m_Card;
  std::mutex m_LampMutex;
  std::set<int> m_LampsLit;
  std::set<int> m_LampsAtEnd;
  bool m_Presence = false;
};

TEST_F(CoreRun, HealthyNetworkAggregatesStatistics) {
  board::Scenario s = Feeder();
  for (int p = 0; p < 3; ++p) s.channels[board::kV1 + p].harmonics = {{5, 3.0, 0.0}};
  Run(s, 130);
  EXPECT_GE(m_Channel.realData, 130 / 3);
  EXPECT_EQ(m_Channel.reportsEnabled, 1);
  EXPECT_TRUE(m_Presence);
  EXPECT_TRUE(m_Channel.reports.empty());
  EXPECT_TRUE(ComtradeSets().empty());
  EXPECT_EQ(m_LampsAtEnd, (std::set<int>{0}));
  std::lock_guard lock(m_Channel.m_Mutex);
  ASSERT_GE(m_Channel.statistics.size(), 2u);
  const std::vector<float>& blocks = m_Channel.statistics[1];  // a full minute
  const float* max = blocks.data();
  const float* avg = blocks.data() + kStatValues;
  const float* min = blocks.data() + 2 * kStatValues;
  for (int p = 0; p < 3; ++p) {
    EXPECT_NEAR(avg[p], 0.0, 0.5) << "deviation " << p;
    EXPECT_NEAR(avg[3 + p], kUn * std::sqrt(3.0), kUn * 0.005) << "fundamental (line) " << p;
    EXPECT_NEAR(avg[6 + p], 3.0, 0.1) << "THD " << p;
    EXPECT_NEAR(avg[15 + 49 * p + 3], 3.0, 0.1) << "5th harmonic " << p;
    EXPECT_NEAR(min[3 + p], avg[3 + p], kUn * 0.002);
    EXPECT_NEAR(max[3 + p], avg[3 + p], kUn * 0.002);
  }
}

TEST_F(CoreRun, StartsWithoutConverter) {
  board::Sampler().FailOpens(1);
  CDataManager manager(&m_Display);
  EXPECT_EQ(manager.Init(m_Buffers.start), 1);  // runs on without samples
  EXPECT_EQ(manager.StartSampling(), 0);
  EXPECT_EQ(manager.Release(), 1);
}

TEST_F(CoreRun, DoesNotStartWithoutSystemIdentity) {
  board::Identity().FailIoControls(0, 1000);
  CDataManager manager(&m_Display);
  EXPECT_EQ(manager.Init(m_Buffers.start), 0);
}

TEST_F(CoreRun, FrequencyStepBeyondTheLimit) {
  board::Scenario s = Feeder();
  board::ScenarioEvent step = Event(board::ScenarioEvent::Kind::FrequencyStep, 20, 6, 0, 0);
  step.frequency = 50.5;
  s.events = {step};
  Run(s, 35);
  const std::vector<SoeRecord> over = Written(1);
  ASSERT_EQ(over.size(), 2u);
  EXPECT_EQ(over[0].begin, 1);
  EXPECT_NEAR(over[0].value, 50.5, 0.01);
  EXPECT_EQ(over[1].begin, 0);
  EXPECT_NEAR(Seconds(over[0].time, over[1].time), 6.0, 1.5);
  EXPECT_TRUE(Written(2).empty());
  EXPECT_EQ(m_LampsLit.count(1), 1u);
  EXPECT_EQ(m_LampsAtEnd.count(1), 0u);
  EXPECT_TRUE(m_Channel.reports.empty());
  std::lock_guard lock(m_Channel.m_Mutex);
  EXPECT_EQ(
      std::count_if(m_Channel.events.begin(), m_Channel.events.end(), [](const SoeRecord& r) { return r.type == 1; }),
      2);
}

struct VoltageCase {
  const char* name;
  std::vector<board::ScenarioEvent> events;
  uint32_t kind;
  double duration;
  double magnitude;  // percent of nominal
  double tolerance;
};

void PrintTo(const VoltageCase& c, std::ostream* os) { *os << c.name; }

class VoltageEvents : public CoreRun, public ::testing::WithParamInterface<VoltageCase> {};

TEST_P(VoltageEvents, ReportedAndRecorded) {
  board::Scenario s = Feeder();
  s.events = GetParam().events;
  Run(s, 30);
  ExpectVoltageEvent(GetParam().kind, 20.0, GetParam().duration, GetParam().magnitude, GetParam().tolerance);
}

using K = board::ScenarioEvent::Kind;
constexpr uint32_t kV1 = board::ChannelBit(board::kV1);
constexpr uint32_t kAllV = board::kVoltageChannels & ~board::ChannelBit(board::kVN);

INSTANTIATE_TEST_SUITE_P(
    Scenarios, VoltageEvents,
    ::testing::Values(VoltageCase{"Dip40PercentOnL1", {Event(K::Dip, 20, 0.1, 60, kV1)}, 2, 0.1, 60, 1.5},
                      VoltageCase{"DipDeepeningIntoInterruption",
                                  {Event(K::Dip, 20, 0.3, 50, kAllV), Event(K::Dip, 20.02, 0.28, 10, kAllV)},
                                  3,
                                  0.3,
                                  5,
                                  2},
                      VoltageCase{"Swell115Percent", {Event(K::Swell, 20, 0.2, 115, kAllV)}, 1, 0.2, 115, 1.5},
                      VoltageCase{"Interruption2s", {Event(K::Interruption, 20, 2.0, 0, kAllV)}, 3, 2.0, 0, 1.5}),
    [](const ::testing::TestParamInfo<VoltageCase>& case_info) { return case_info.param.name; });

TEST_F(CoreRun, OverCurrentIsRecordedWithoutVoltageReports) {
  board::Scenario s = Feeder();
  s.events = {Event(K::OverCurrent, 20, 0.2, 200, board::ChannelBit(board::kI2))};
  Run(s, 30);
  EXPECT_TRUE(m_Channel.reports.empty());
  const std::vector<ComtradeSet> sets = ComtradeSets();
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].kind, 4);
  const double triggerAt = Seconds(sets[0].start, sets[0].trigger);
  const size_t trigger = static_cast<size_t>(std::lround(triggerAt * 6400));
  EXPECT_NEAR(CycleRms(sets[0], 4, trigger - 64) / (0.7 * kIn), 1.0, 0.03);
  EXPECT_NEAR(CycleRms(sets[0], 4, trigger + 640) / (0.7 * kIn), 2.0, 0.05);
}

TEST_F(CoreRun, ThdBeyondItsLimit) {
  board::Scenario s = Feeder();
  for (int p = 0; p < 3; ++p) s.channels[board::kV1 + p].harmonics = {{5, 7.0, 0.0}};
  Run(s, 20);
  const std::vector<SoeRecord> thd = Written(11);
  ASSERT_FALSE(thd.empty());
  EXPECT_EQ(thd[0].begin, 1);
  EXPECT_NEAR(thd[0].value, 7.0, 0.2);
  EXPECT_EQ(m_LampsAtEnd.count(3), 1u);
}

TEST_F(CoreRun, UnbalanceBeyondItsLimit) {
  board::Scenario s = Feeder();
  // L2 ten degrees off: about 5.8 % negative sequence with every magnitude nominal (a low
  // magnitude would be a dip in progress, which suspends the alarms).
  s.channels[board::kV2].phaseDeg = -130.0;
  Run(s, 20);
  const std::vector<SoeRecord> unbalance = Written(7);
  ASSERT_FALSE(unbalance.empty());
  EXPECT_EQ(unbalance[0].begin, 1);
  EXPECT_GT(unbalance[0].value, 4.0);
  EXPECT_EQ(m_LampsAtEnd.count(5), 1u);
}

// A running instrument across midnight: ST = 1 (the program folder's copy of the configuration),
// the device clock starting at 23:50, 35 simulated minutes, a voltage THD of 7 % and flicker.
TEST_F(CoreRun, StatisticsFilesAcrossMidnight) {
  ASSERT_TRUE(ce::SetLocalTime(SYSTEMTIME{2026, 12, 3, 16, 23, 50, 0, 0}));
  board::Scenario s = Feeder();
  for (int p = 0; p < 3; ++p) s.channels[board::kV1 + p].harmonics = {{5, 7.0, 0.0}};
  s.flicker.shape = board::Flicker::Shape::Square;
  s.flicker.depthPercent = 0.722;
  s.flicker.rateHz = 110.0 / 120.0;
  Run(s, 35 * 60);
  const std::string folder = m_Card + "export/Statistics/";
  std::vector<float> pst, plt;
  {
    std::lock_guard lock(m_Channel.m_Mutex);
    pst = m_Channel.pstClosed;
    plt = m_Channel.pltClosed;
  }
  ASSERT_GE(pst.size(), 3u);  // 00:00, 00:10, 00:20
  ASSERT_GE(plt.size(), 1u);  // 00:00

  // One record per finished minute, each in its own day's file; our reader and python's agree.
  struct Day {
    const char* name;
    int firstMinute;  // minutes after midnight of the day's first record
    int minRecords, maxRecords;
  };
  size_t pstSeen = 0;
  for (const Day& day : {Day{"20261216", 23 * 60 + 51, 9, 9}, Day{"20261217", 0, 25, 27}}) {
    const std::string file = folder + day.name + ".pqs";
    StatisTicsData counter(0);
    ASSERT_EQ(counter.Open(day.name), 1) << file;
    const int count = counter.GetRecordCount();
    counter.Close();
    EXPECT_GE(count, day.minRecords) << day.name;
    EXPECT_LE(count, day.maxRecords) << day.name;
    const std::string scratch = m_Device.Path() + "pqs.txt";
    ASSERT_EQ(std::system((std::string("/usr/bin/python3 ") + RECORDING_TEST_DATA + "/read_pqs.py '" + file + "' > '" +
                           scratch + "'")
                              .c_str()),
              0);
    std::istringstream lines(kxtest::ReadBytes(scratch));
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header, "{6926063F-8C01-43ec-8AC3-6F82B6AB5521}");
    for (int i = 0; i < count; ++i) {
      StatisTicsData reader(0);
      SYSTEMTIME time{};
      CStatisticsRecord record;
      ASSERT_EQ(reader.ReadAt(day.name, i, &time, &record), 900);
      int hour, minute, second, milli, mode;
      float rms, thd, frequency, pstL1, pltL1;
      lines >> hour >> minute >> second >> milli >> mode >> rms >> thd >> frequency >> pstL1 >> pltL1;
      ASSERT_TRUE(lines) << day.name << " record " << i;
      const int at = day.firstMinute + i;
      EXPECT_EQ(time.wHour * 60 + time.wMinute, at) << day.name << " record " << i;
      EXPECT_EQ(time.wSecond, 0);
      EXPECT_EQ(hour * 60 + minute, at);
      EXPECT_EQ(record.voltMode, mode);
      EXPECT_EQ(record.voltMode, CWireConnMgr::GetInstance()->GetVoltMode());
      EXPECT_EQ(record.voltRms[1][0], rms);
      EXPECT_EQ(record.voltThd[1][0], thd);
      EXPECT_EQ(record.frequency, frequency);
      EXPECT_EQ(record.pst[0], pstL1);
      EXPECT_EQ(record.plt[0], pltL1);
      EXPECT_NEAR(rms / (kUn * std::sqrt(1 + 0.07 * 0.07)), 1.0, 0.005) << at;
      EXPECT_NEAR(thd, 7.0, 0.2) << at;
      EXPECT_NEAR(frequency, 50.0, 0.01) << at;
      // The minutes that closed a Pst carry the DSP's value, the others none; the same for Plt.
      const bool pstCloses = day.firstMinute == 0 && at % 10 == 0;
      EXPECT_EQ(pstL1, pstCloses ? pst[pstSeen++] : -1.0f) << at;
      EXPECT_EQ(pltL1, day.firstMinute == 0 && at == 0 ? plt[0] : -1.0f) << at;
    }
  }
  EXPECT_NEAR(pst[1], 1.0, 0.1);  // a whole interval of the published Pst point

  // PQDIF: the first day's file exported when the day changed, the second's at the stop.
  std::string identity;
  ASSERT_NE(GetSystemIdText(&identity), 0);
  for (const Day& day : {Day{"20261216", 23 * 60 + 51, 9, 9}, Day{"20261217", 0, 25, 27}}) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder + day.name)) files.push_back(entry.path().string());
    ASSERT_EQ(files.size(), 1u) << day.name;
    const PqdifSummary pq = ReadPqdif(files[0], m_Device.Path() + "pqdif.txt");
    ASSERT_TRUE(pq.read) << pq.output.substr(0, 2000);
    EXPECT_EQ(pq.sourceName, "监测点名");
    EXPECT_EQ(pq.serialNumber, identity);
    EXPECT_EQ(pq.observations.size(), 23u);
    const PqdifSummary::Observation* rms = pq.Find("Phase And Line RMS");
    ASSERT_NE(rms, nullptr);
    const std::vector<double>& times = rms->channels[0].series[0];
    ASSERT_GE(times.size(), static_cast<size_t>(day.minRecords)) << day.name;
    for (size_t k = 0; k < times.size(); ++k) EXPECT_EQ(times[k], 60.0 * static_cast<double>(k)) << day.name;
    for (const PqdifSummary::Observation& o : pq.observations) {
      for (const PqdifSummary::Channel& c : o.channels) {
        ASSERT_EQ(c.series.size(), 5u) << o.name;
        for (const auto& series : c.series) EXPECT_EQ(series.size(), times.size()) << o.name;
      }
    }
    const auto average = [&](const char* observation, size_t channel) {
      const std::vector<double>& v = pq.Find(observation)->channels[channel].series[2];
      return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    };
    EXPECT_NEAR(average("Frequency", 0), 50.0, 0.01) << day.name;
    EXPECT_NEAR(average("Vol And Cur THD", 0), 7.0, 0.2) << day.name;
    // Channels V RMS A-C, I RMS A-C (the fundamental), V RMS AB, BC, CA.
    EXPECT_NEAR(average("Phase And Line RMS", 3) / (0.7 * kIn), 1.0, 0.01) << "I RMS A " << day.name;
    EXPECT_NEAR(average("Phase And Line RMS", 6) / (kUn * std::sqrt(3.0) * std::sqrt(1 + 0.07 * 0.07)), 1.0, 0.01)
        << "V RMS AB " << day.name;
    if (day.firstMinute == 0) {
      const PqdifSummary::Observation* flicker = pq.Find("Vol Long And Short Flicker");
      ASSERT_NE(flicker, nullptr);
      for (const PqdifSummary::Channel& c : flicker->channels) {
        EXPECT_GT(*std::max_element(c.series[3].begin(), c.series[3].end()), 0.0) << "Pst and Plt maxima";
      }
    }
  }

  // The THD alarm's begin in the first day's SOE file, as the event list shows it.
  const int count = SOEDATA().GetRecordCount("20261216.soe");
  std::vector<SoeRecord> soe(static_cast<size_t>(std::max(count, 1)));
  ASSERT_GT(SOEDATA().ReadLast("20261216.soe", count, soe.data()), 0);
  const auto thd =
      std::find_if(soe.begin(), soe.end(), [](const SoeRecord& r) { return r.type == 11 && r.begin == 1; });
  ASSERT_NE(thd, soe.end());
  const std::string text = FormatSoeText(*thd);
  EXPECT_EQ(text.rfind("电压总畸变越限开始,越限值:", 0), 0u) << text;
  EXPECT_NEAR(std::stod(text.substr(text.find(':') + 1)), 7.0, 0.2) << text;
}

// The device clock set back an hour and then ahead two while the core runs, ST = 1: each minute
// closes once, stamped with the clock's time of its end; the minute running at a setting goes on
// to the next end of the new time. No clock passes a ten-minute end, so no Pst closes.
TEST_F(CoreRun, StatisticsIntervalsAcrossClockSettings) {
  ASSERT_TRUE(ce::SetLocalTime(SYSTEMTIME{2026, 12, 3, 16, 5, 20, 0, 0}));
  Run(Feeder(), 400,
      {{150, SYSTEMTIME{2026, 12, 3, 16, 4, 22, 45, 0}},    // at about 05:22:30
       {300, SYSTEMTIME{2026, 12, 3, 16, 6, 25, 45, 0}}});  // at about 04:25:15
  std::vector<std::string> stamps;
  StatisTicsData counter(0);
  ASSERT_EQ(counter.Open("20261216"), 1);
  const int count = counter.GetRecordCount();
  counter.Close();
  for (int i = 0; i < count; ++i) {
    StatisTicsData reader(0);
    SYSTEMTIME time{};
    CStatisticsRecord record;
    ASSERT_EQ(reader.ReadAt("20261216", i, &time, &record), 900);
    char text[24];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", time.wHour, time.wMinute, time.wSecond);
    stamps.push_back(text);
    EXPECT_EQ(record.pst[0], -1.0f) << text;
    EXPECT_EQ(record.plt[0], -1.0f) << text;
  }
  EXPECT_EQ(stamps, (std::vector<std::string>{"05:21:00", "05:22:00", "04:23:00", "04:24:00", "04:25:00", "06:26:00",
                                              "06:27:00"}));
  std::lock_guard lock(m_Channel.m_Mutex);
  EXPECT_EQ(m_Channel.statistics.size(), stamps.size());  // the station is handed the same intervals
}

}  // namespace
