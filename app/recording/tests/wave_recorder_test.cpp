#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "card_fixture.h"
#include "ce/debug.h"
#include "foundation/message_hub.h"
#include "foundation/wire_conn_mgr.h"
#include "recording/wave_recorder.h"
#include "temp_device_dir.h"
#include "wave_test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Channel factors as the acquisition core forms them: 20 x PT x ratio / 65536.
const float kVoltScale = static_cast<float>(20.0 * 100 * 100 / 65536);
const float kCurScale = static_cast<float>(20.0 * 5 * 200 / 65536);
const float kVoltNScale = static_cast<float>(20.0 * 100 * 50 / 65536);
const float kCurNScale = static_cast<float>(20.0 * 5 * 100 / 65536);
// Gains and offsets of U1, U2, U3, I1, I2, I3.
const WAVECALIBPARAM kCalib{{1.0f, 1.1f, 0.5f, 1.0f, 2.0f, 1.0f}, {0, 0, -7, 0, 3, 0}};

// The signal at source sample s of block k (25,600 samples per second from 10:20:30.000).
double Seconds(int k, int s) { return (k * 1024.0 + s) / 25600.0; }
double Volts(double t) { return 325.0 * std::sin(2 * kPi * 50 * t); }
double Amperes(double t) { return 10.0 * std::sin(2 * kPi * 50 * t - 0.5); }
int16_t Raw(int channel, int k, int s) {
  switch (channel) {
    case 0: return static_cast<int16_t>(std::lround(Volts(Seconds(k, s)) / kVoltScale));
    case 1: return static_cast<int16_t>((k * 1024 + s) % 20000 - 10000);
    case 2: return static_cast<int16_t>(-s);
    case 3: return static_cast<int16_t>(200 + s % 7);
    case 4: return static_cast<int16_t>(std::lround(Amperes(Seconds(k, s)) / kCurScale));
    case 5: return static_cast<int16_t>(s);
    case 6: return static_cast<int16_t>(k);
    default: return static_cast<int16_t>(-s);
  }
}
SYSTEMTIME BlockTime(int k) {
  const int ms = 30000 + 40 * k;
  return wavetest::Stamp(2025, 6, 1, 10, 20, ms / 1000, ms % 1000);
}
std::unique_ptr<AdSampleBlock> MakeBlock(int k) {
  auto block = std::make_unique<AdSampleBlock>();
  for (int c = 0; c < 8; ++c) {
    for (int s = 0; s < 1024; ++s) block->samples[c * 1024 + s] = Raw(c, k, s);
  }
  block->time = BlockTime(k);
  return block;
}
// The recorded value of channel c (Ua..In) at source sample s of block k, phase voltages.
int16_t Expected(int c, int k, int s) {
  static const int kTable[8] = {0, 1, 2, -1, 3, 4, 5, -1};
  if (kTable[c] < 0) return Raw(c, k, s);
  return CWaveCalibTable::Calibrate(Raw(c, k, s), kCalib.gain[kTable[c]], kCalib.offset[kTable[c]]);
}

class StateMessages : public CMessageListener {
 public:
  void OnMessage(int32_t, int32_t param) override {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_States.push_back(param);
  }
  std::vector<int32_t> States() {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_States;
  }

 private:
  std::mutex m_Lock;
  std::vector<int32_t> m_States;
};

class WaveRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Folder = m_Device.StorageCard() + "export/COMTRADE/";
    wavetest::WriteNamesIni("IED1", "LD0");
    CMessageHub::GetInstance().Register(MSGID_WAVEREC_STATE, &m_Messages);
    // The writer thread reports each chunk and each closed set; a closed gate holds it after
    // its next chunk.
    ce::SetDebugSink([this](std::string_view line) {
      std::unique_lock<std::mutex> lock(m_Lock);
      if (line == "end\r\n") ++m_Closed;
      if (line == "WriteData\r\n") ++m_Chunks;
      m_Changed.notify_all();
      if (line == "WriteData\r\n") {
        m_Changed.wait_for(lock, std::chrono::seconds(30), [&] { return !m_GateClosed; });
      }
    });
    ASSERT_EQ(m_Recorder->Init(kCalib), 1);
    WaveRecorderPorts ports;
    ports.getRecordNumber = [this] { return m_Number.load(); };
    ports.nextRecordNumber = [this] { return m_Number++; };
    ports.recordEnded = [this](uint32_t number) {
      std::lock_guard<std::mutex> guard(m_Lock);
      m_Reported.push_back(number);
    };
    m_Recorder->SetPorts(std::move(ports));
    CComtradeChannelScale info;
    info.voltageScale = kVoltScale;
    info.currentScale = kCurScale;
    info.neutralVoltageScale = kVoltNScale;
    info.neutralCurrentScale = kCurNScale;
    m_Recorder->SetComtradeInfo(info);
  }
  void TearDown() override {
    m_Recorder.reset();
    ce::SetDebugSink(nullptr);
    CMessageHub::GetInstance().Unregister(MSGID_WAVEREC_STATE, &m_Messages);
  }

  // Feeds blocks from `k` on until the recording ends (at most `limit`); the next k.
  int FeedUntilFinished(int k, int limit = 2000) {
    for (int i = 0; i < limit && m_Recorder->GetState() == CWaveRecorder::kRecording; ++i) {
      m_Recorder->PutSamples(*MakeBlock(k++));
    }
    return k;
  }
  bool WaitForClosedSets(int count) {
    std::unique_lock<std::mutex> lock(m_Lock);
    return m_Changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_Closed >= count; });
  }
  bool WaitForChunks(int count) {
    std::unique_lock<std::mutex> lock(m_Lock);
    return m_Changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_Chunks >= count; });
  }
  void SetGate(bool closed) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_GateClosed = closed;
    m_Changed.notify_all();
  }
  std::vector<uint32_t> Reported() {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Reported;
  }
  std::string SetName(uint32_t number, int firstBlock) {
    const SYSTEMTIME t = BlockTime(firstBlock);
    char name[96];
    std::snprintf(name, sizeof name, "IED1_LD0_%u_%04d%02d%02d_%02d%02d%02d_%03d", number, t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    return m_Folder + name;
  }

  TempDeviceDir m_Device;
  std::string m_Folder;
  StateMessages m_Messages;
  std::unique_ptr<CWaveRecorder> m_Recorder = std::make_unique<CWaveRecorder>();
  std::atomic<uint32_t> m_Number{12};
  std::mutex m_Lock;
  std::condition_variable m_Changed;
  int m_Closed = 0;
  int m_Chunks = 0;
  bool m_GateClosed = false;
  std::vector<uint32_t> m_Reported;
};

TEST_F(WaveRecorderTest, RecordingIsReadBackCalibratedDecimatedAndScaled) {
  EXPECT_EQ(m_Recorder->GetState(), CWaveRecorder::kReady);
  EXPECT_TRUE(std::filesystem::is_directory(m_Device.StorageCard() + "export"));
  m_Recorder->StartRecord(60);  // 30 blocks: one chunk of 25 and a last group of 5
  EXPECT_EQ(m_Recorder->GetState(), CWaveRecorder::kRecording);
  EXPECT_EQ(m_Messages.States(), std::vector<int32_t>{2});
  EXPECT_EQ(FeedUntilFinished(0), 31);  // block 31 ends the recording unrecorded
  EXPECT_EQ(m_Recorder->GetState(), CWaveRecorder::kFinished);
  EXPECT_EQ(m_Messages.States(), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(Reported(), std::vector<uint32_t>{12});
  EXPECT_EQ(m_Number, 13u);
  ASSERT_TRUE(WaitForClosedSets(1));

  const std::string base = SetName(12, 0);
  wavetest::ReadSet set;
  ASSERT_TRUE(wavetest::LoadSet(base, &set)) << base;
  EXPECT_EQ(set.station, "XXX");
  EXPECT_EQ(set.recDevId, "recDevID");
  EXPECT_EQ(set.revisionYear, 1999);
  EXPECT_EQ(set.lineFrequency, 50.0f);
  const SYSTEMTIME t0 = BlockTime(0);
  EXPECT_EQ(std::memcmp(&set.start, &t0, sizeof t0), 0);
  ASSERT_EQ(set.analog, 8);
  const float factors[8] = {kVoltScale, kVoltScale, kVoltScale, kVoltNScale,
                            kCurScale,  kCurScale,  kCurScale,  kCurNScale};
  // The CFG holds the factors with six decimals.
  for (int c = 0; c < 8; ++c) EXPECT_NEAR(set.channels[c].a, factors[c], 5e-7) << c;
  ASSERT_EQ(set.rates.size(), 1u);
  EXPECT_EQ(set.rates[0].rate, 6400.0f);
  ASSERT_EQ(set.rates[0].endSample, 30 * 256);

  const auto records = wavetest::ReadDat(base + ".DAT");
  ASSERT_EQ(records.size(), 30u * 256);
  for (int j = 0; j < 30 * 256; ++j) {
    const int k = j / 256;
    const int s = 4 * (j % 256);
    ASSERT_EQ(records[j].timeUs, static_cast<uint32_t>(std::llround(j * 156.25))) << j;
    for (int c = 0; c < 8; ++c) {
      ASSERT_EQ(set.samples[c][j], Expected(c, k, s)) << "channel " << c << " sample " << j;
    }
    // Primary values = counts x factor, within one count of the signal at the DAT time.
    const double t = records[j].timeUs * 1e-6;
    ASSERT_NEAR(set.samples[0][j] * set.channels[0].a, Volts(t), kVoltScale) << j;
    ASSERT_NEAR(set.samples[4][j] * set.channels[4].a, Amperes(t), kCurScale) << j;
  }
}

TEST_F(WaveRecorderTest, RecordingsBackToBackEachGetTheirBlocksAndNumber) {
  struct Case {
    int length;
    int blocks;
  };
  const Case cases[] = {{150, 75}, {151, 75}, {1, 0}, {20, 10}, {-4, 0}, {6, 3}};
  int k = 0;
  std::vector<std::pair<std::string, int>> sets;
  uint32_t number = 12;
  for (const Case& c : cases) {
    m_Recorder->StartRecord(c.length);
    const int first = k;
    k = FeedUntilFinished(k);
    EXPECT_EQ(k - first, c.blocks + 1) << c.length;
    if (c.blocks > 0) sets.emplace_back(SetName(number, first), c.blocks);
    ++number;
  }
  EXPECT_EQ(Reported(), (std::vector<uint32_t>{12, 13, 14, 15, 16, 17}));
  ASSERT_TRUE(WaitForClosedSets(static_cast<int>(sets.size())));
  for (const auto& [base, blocks] : sets) {
    wavetest::ReadSet set;
    ASSERT_TRUE(wavetest::LoadSet(base, &set)) << base;
    ASSERT_EQ(set.rates.size(), 1u);
    EXPECT_EQ(set.rates[0].endSample, blocks * 256) << base;
  }
  // Only those sets: the recordings without a block left no file.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_Folder)) ++files;
  EXPECT_EQ(files, 2 * static_cast<int>(sets.size()));
}

TEST_F(WaveRecorderTest, BlocksQueuedAfterAFinishGoToTheNextSetWhileTheWriterLags) {
  SetGate(true);
  m_Recorder->StartRecord(60);  // A: 30 blocks
  for (int k = 0; k < 25; ++k) m_Recorder->PutSamples(*MakeBlock(k));
  ASSERT_TRUE(WaitForChunks(1));  // A's set is open, the writer held after its first chunk
  EXPECT_EQ(FeedUntilFinished(25), 31);
  m_Recorder->StartRecord(40);  // B: 20 blocks, all queued before the writer goes on
  EXPECT_EQ(FeedUntilFinished(31), 52);
  SetGate(false);
  ASSERT_TRUE(WaitForClosedSets(2));

  struct Expect {
    uint32_t number;
    int firstBlock;
    int blocks;
  };
  // B was not open at its finish: it carries the number its end reported, not the current one.
  for (const Expect& e : {Expect{12, 0, 30}, Expect{13, 31, 20}}) {
    wavetest::ReadSet set;
    ASSERT_TRUE(wavetest::LoadSet(SetName(e.number, e.firstBlock), &set)) << e.number;
    ASSERT_EQ(set.rates.at(0).endSample, e.blocks * 256);
    for (int b = 0; b < e.blocks; ++b) {
      EXPECT_EQ(set.samples[1][b * 256], Expected(1, e.firstBlock + b, 0)) << e.number << "/" << b;
    }
  }
  EXPECT_EQ(m_Number, 14u);
}

TEST_F(WaveRecorderTest, EnabledBeginRecordsAndInputChangesStartSixtySecondRecordings) {
  // The items the acquisition core loads: event types, then the digital inputs.
  const int32_t types[9] = {1, 7, 2, 8, 3, 9, 4, 10, 11};
  const int32_t enabled[9] = {1, 0, 1, 0, 0, 1, 1, 0, 0};
  for (int i = 0; i < 9; ++i) m_Recorder->SetTrigger({enabled[i], types[i]});
  const int32_t inputs[4] = {0, 1, 1, 0};
  for (int i = 0; i < 4; ++i) m_Recorder->SetTrigger({inputs[i], 1000 + i});
  m_Recorder->SetTrigger({1, 7});   // updated
  m_Recorder->SetTrigger({0, 1});   // updated
  m_Recorder->SetTrigger({1, 23});  // added

  struct Case {
    bool input;
    int32_t id;
    int32_t begin;
    bool starts;
  };
  const Case cases[] = {{false, 1, 1, false},  {false, 7, 1, true},    {false, 2, 1, true},    {false, 2, 0, false},
                        {false, 3, 1, false},  {false, 9, 1, true},    {false, 4, 1, true},    {false, 23, 1, true},
                        {false, 5, 1, false},  {false, 9, 0, false},   {true, 1000, 0, false}, {true, 1001, 0, true},
                        {true, 1002, 0, true}, {true, 1003, 0, false}, {true, 1004, 0, false}};
  int started = 0;
  for (const Case& c : cases) {
    if (c.input) {
      m_Recorder->OnTriggerEvent(c.id);
    } else {
      SoeRecord record;
      record.type = c.id;
      record.begin = c.begin;
      m_Recorder->OnSoeEvent(record);
    }
    EXPECT_EQ(m_Recorder->GetState() == CWaveRecorder::kRecording, c.starts) << c.id << " begin " << c.begin;
    if (!c.starts) continue;
    // A trigger records 60 s: 1500 blocks are taken, the 1501st ends the recording. Checked
    // once; the other recordings are stopped at once.
    if (started++ == 0) {
      EXPECT_EQ(FeedUntilFinished(0), 1501);
    } else {
      m_Recorder->FinishRecord();
    }
  }
  EXPECT_EQ(Reported().size(), static_cast<size_t>(started));
}

TEST_F(WaveRecorderTest, AStartDuringARecordingNeitherExtendsNorRestartsIt) {
  m_Recorder->SetTrigger({1, 2});
  m_Recorder->SetTrigger({1, 1000});
  m_Recorder->StartRecord(4);  // 2 blocks
  m_Recorder->PutSamples(*MakeBlock(0));
  SoeRecord record;
  record.type = 2;
  record.begin = 1;
  m_Recorder->OnSoeEvent(record);
  m_Recorder->OnTriggerEvent(1000);
  m_Recorder->StartRecord(3000);
  EXPECT_EQ(m_Messages.States(), std::vector<int32_t>{2});
  EXPECT_EQ(FeedUntilFinished(1), 3);
  EXPECT_EQ(m_Messages.States(), (std::vector<int32_t>{2, 3}));
  ASSERT_TRUE(WaitForClosedSets(1));
  wavetest::ReadSet set;
  ASSERT_TRUE(wavetest::LoadSet(SetName(12, 0), &set));
  EXPECT_EQ(set.rates.at(0).endSample, 512);
}

TEST_F(WaveRecorderTest, LowFreeSpaceStartsTheCleanUpAndTheRecordingAnyway) {
  // A stray file in export/WaveRecord/ is what a clean-up pass deletes first.
  const std::string stray = m_Device.StorageCard() + "export/WaveRecord/stray.txt";
  std::filesystem::create_directories(m_Device.StorageCard() + "export/WaveRecord");
  std::ofstream(stray) << "stray";
  SetDiskFreeSpaceQuery(FakeFreeSpaceQuery);
  for (uint64_t free : {kMinRecordFreeSpace, kMinRecordFreeSpace - 1}) {
    g_FakeFreeBytes = free;
    m_Recorder->StartRecord(CWaveRecorder::kRemoteLength);
    EXPECT_EQ(m_Recorder->GetState(), CWaveRecorder::kRecording);
    ASSERT_EQ(CRecordCleaner::GetInstance()->Wait(10000), 1);
    EXPECT_EQ(std::filesystem::exists(stray), free >= kMinRecordFreeSpace) << free;
    m_Recorder->FinishRecord();
  }
  SetDiskFreeSpaceQuery(nullptr);
  EXPECT_EQ(m_Messages.States(), (std::vector<int32_t>{2, 3, 2, 3}));
}

TEST_F(WaveRecorderTest, FinishWhileIdleDoesNothing) {
  m_Recorder->FinishRecord();
  m_Recorder->PutSamples(*MakeBlock(0));
  EXPECT_EQ(m_Recorder->GetState(), CWaveRecorder::kReady);
  EXPECT_TRUE(m_Messages.States().empty());
  EXPECT_EQ(m_Number, 12u);
  EXPECT_FALSE(std::filesystem::exists(m_Folder));
  EXPECT_EQ(m_Recorder->Init(kCalib), 0);  // once only
}

TEST_F(WaveRecorderTest, WithoutTheConfigurationInitFailsAndNothingRecords) {
  std::filesystem::remove(GetModuleDir() + "TKPQCfg.ini");
  CWaveRecorder recorder;
  EXPECT_EQ(recorder.Init(kCalib), 0);
  recorder.StartRecord(150);
  recorder.PutSamples(*MakeBlock(0));
  EXPECT_EQ(recorder.GetState(), CWaveRecorder::kNotInitialised);
  EXPECT_TRUE(m_Messages.States().empty());
}

// A clean stop loses nothing measured: the recording it cuts ends as a finish ends it, with
// every queued block written and the set saved, also when the writer lags behind.
TEST_F(WaveRecorderTest, ReleaseDuringARecordingWritesTheQueuedBlocksAndSavesTheSet) {
  m_Recorder->StartRecord(3000);
  SetGate(true);  // the writer holds after its first chunk while the rest queue up
  for (int k = 0; k < 200; ++k) m_Recorder->PutSamples(*MakeBlock(k));
  ASSERT_TRUE(WaitForChunks(1));
  std::thread opener([this] { SetGate(false); });
  m_Recorder->Release();
  opener.join();
  EXPECT_EQ(m_Recorder->GetState(), CWaveRecorder::kNotInitialised);
  EXPECT_EQ(m_Messages.States(), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(Reported(), std::vector<uint32_t>{12});
  EXPECT_EQ(m_Number, 13u);
  wavetest::ReadSet set;
  ASSERT_TRUE(wavetest::LoadSet(SetName(12, 0), &set));
  ASSERT_EQ(set.rates.size(), 1u);
  EXPECT_EQ(set.rates[0].endSample, 200 * 256);
  EXPECT_EQ(set.samples[0][199 * 256 + 255], Expected(0, 199, 1020));
  // Released, nothing records until the next Init.
  m_Recorder->StartRecord(150);
  m_Recorder->PutSamples(*MakeBlock(200));
  m_Recorder->FinishRecord();
  m_Recorder->Release();
  EXPECT_EQ(m_Recorder->GetState(), CWaveRecorder::kNotInitialised);
  EXPECT_EQ(m_Messages.States(), (std::vector<int32_t>{2, 3}));
  // Then it starts again as new and records.
  ASSERT_EQ(m_Recorder->Init(kCalib), 1);
  EXPECT_EQ(m_Recorder->GetState(), CWaveRecorder::kReady);
  m_Recorder->StartRecord(60);
  EXPECT_EQ(FeedUntilFinished(201), 232);
  EXPECT_EQ(Reported(), (std::vector<uint32_t>{12, 13}));
}

TEST_F(WaveRecorderTest, LineVoltageWiringRecordsPhaseMinusNeutral) {
  struct Case {
    int32_t category;
    int32_t subType;
    int16_t ua;
  };
  // Raw U1 1000 and U4 200 with gain 1 and offset 0.
  const Case cases[] = {{1, 1, 1000}, {3, 1, 800}};
  auto block = MakeBlock(0);
  for (int s = 0; s < 1024; ++s) {
    block->samples[s] = 1000;
    block->samples[3 * 1024 + s] = 200;
  }
  int k = 0;
  for (const Case& c : cases) {
    CWireConnMgr::GetInstance()->InitMode(c.category, c.subType);
    m_Recorder->StartRecord(2);
    block->time = BlockTime(k++);
    m_Recorder->PutSamples(*block);
    m_Recorder->FinishRecord();
  }
  CWireConnMgr::GetInstance()->InitMode(0, -1);
  ASSERT_TRUE(WaitForClosedSets(2));
  for (int i = 0; i < 2; ++i) {
    wavetest::ReadSet set;
    ASSERT_TRUE(wavetest::LoadSet(SetName(12 + i, i), &set));
    EXPECT_EQ(set.samples[0][100], cases[i].ua);
    EXPECT_EQ(set.samples[3][100], 200);
  }
}

}  // namespace
