// A 5-s dip of L1 to 40 % in the running instrument: Tarvane at fast pace, headless, the dip
// injected by the simulated converter's scenario. Its COMTRADE set keeps the dip's beginning and
// end but not its middle; the independent C37.111 reader places the end 5 s after the beginning,
// every sample of a run 1/6400 s after the one before, and the set spans the time that the
// event's information file (MWL) gives. The alarm screen's loader reads the set's display window
// as the independent reader computes it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "c37111_reader_run.h"
#include "e2e_harness.h"
#include "foundation/param_records.h"
#include "recording/wave_record_reader.h"

namespace {

namespace fs = std::filesystem;
using e2e::CInstrumentFolders;

constexpr const char* kShippedEvents = "event = dip start=120 duration=0.1 level=70 channels=V1 every=600";
constexpr const char* kLongDip = "event = dip start=20 duration=5 level=40 channels=V1";
constexpr double kNominal = 5774.0;   // L1 of the shipped scenario, volts
constexpr double kSampleUs = 156.25;  // 6400 samples per second
constexpr int kCycle = 128;           // samples of a 50 Hz cycle
constexpr int kSetWaitMs = 120000;

class LongEventSetRun : public e2e::E2eTest {
 protected:
  LongEventSetRun() : E2eTest({KX_TARVANE}) {}
  void SetUp() override {
    E2eTest::SetUp();
    ASSERT_TRUE(m_Folders.WriteFile(m_Folders.ProgramFile("protocol.ini"), "[protocol]\r\nIEC61850=0\r\n"));
    ASSERT_TRUE(CInstrumentFolders::ReplaceInFile(m_Folders.DeviceFile("scenario.ini"), kShippedEvents, kLongDip));
  }
  // The base path of the first event's information file ("" without one).
  std::string EventName() const {
    std::error_code ec;
    for (fs::directory_iterator it(m_Folders.StorageCard() + "COMTRADE_INFO", ec), end; !ec && it != end;
         it.increment(ec))
      if (it->path().extension() == ".INF") return it->path().stem().string();
    return "";
  }
};

// The information file's key as a number (-1 when missing).
long InfoValue(const std::string& text, const std::string& key) {
  const size_t at = text.find("\n" + key + "=");
  return at == std::string::npos ? -1 : std::atol(text.c_str() + at + key.size() + 2);
}

TEST_F(LongEventSetRun, TheDipEndsFiveSecondsAfterItBeginsInTheIndependentReader) {
  ASSERT_TRUE(m_Run.Start("Tarvane"));
  ASSERT_TRUE(m_Run.WaitUntil([&] { return !EventName().empty(); }, kSetWaitMs)) << m_Run.Output();
  ASSERT_EQ(m_Run.Stop(SIGTERM), 0) << m_Run.Output();
  const std::string name = EventName();
  const std::string base = m_Folders.StorageCard() + "export/COMTRADE/" + name;

  const C37111Rows rows = RunC37111Reader(COMTRADE_PEER_READER, base);
  ASSERT_EQ(RowsOf(rows, "nrates").size(), 1u);
  EXPECT_EQ(RowsOf(rows, "nrates")[0][1], "0");  // no fixed rate: the stamps place the samples
  const C37111Rows recs = RowsOf(rows, "rec");
  const C37111Rows placed = RowsOf(rows, "time");
  ASSERT_EQ(recs.size(), placed.size());
  ASSERT_GT(placed.size(), size_t{kCycle});
  std::vector<double> time(placed.size()), ua(recs.size());
  for (size_t k = 0; k < placed.size(); ++k) {
    time[k] = std::stod(placed[k][2]);
    ua[k] = std::stod(recs[k][3]);
  }
  // Two runs at 6400 samples per second: the beginning, and the end after the middle.
  size_t jumps = 0;
  for (size_t k = 1; k < time.size(); ++k) {
    if (std::fabs(time[k] - time[k - 1] - kSampleUs) > 1.0) {
      ++jumps;
      EXPECT_GT(time[k] - time[k - 1], 1e6) << "sample " << k;
    }
  }
  EXPECT_EQ(jumps, 1u);
  // The set spans the event's time in the information file: pre + MWL + 1 + post slots of 10 ms.
  const std::string info = CInstrumentFolders::ReadFile(m_Folders.StorageCard() + "COMTRADE_INFO/" + name + ".INF");
  const long mwl = InfoValue(info, "MWL"), pre = InfoValue(info, "BWL"), post = InfoValue(info, "EWL");
  ASSERT_TRUE(mwl > 0 && pre > 0 && post >= 0) << info;
  EXPECT_NEAR((pre + mwl + 1 + post) * 10000.0, time.back() + kSampleUs, 1.0) << info;

  // One-cycle r.m.s. of Ua within a run; below or above the mid-point of the dip's depth (the
  // same offset from the step either way).
  const double threshold = kNominal * std::sqrt((1.0 + 0.4 * 0.4) / 2);
  double begins = -1, ends = -1;
  for (size_t k = kCycle - 1; k < ua.size(); ++k) {
    if (std::fabs(time[k] - time[k + 1 - kCycle] - (kCycle - 1) * kSampleUs) > 1.0) continue;
    double squares = 0;
    for (size_t j = k + 1 - kCycle; j <= k; ++j) squares += ua[j] * ua[j];
    const bool low = std::sqrt(squares / kCycle) < threshold;
    if (low && begins < 0) begins = time[k];
    if (!low && begins >= 0 && ends < 0) ends = time[k];
  }
  ASSERT_GE(begins, 0);
  ASSERT_GE(ends, 0);
  EXPECT_NEAR(ends - begins, 5e6, 1000.0);

  // The alarm screen's window of the set against the independent computation.
  CWaveRecordReader reader;
  ASSERT_EQ(reader.Open(std::u16string(base.begin(), base.end())), 1);
  reader.ApplyRecordSettings(SYSPARAM{});  // 4 cycles before the event and 10 at its end
  CWaveDataBuffer buffer;
  ASSERT_EQ(reader.LoadWaveData(&buffer), 1);
  reader.Close();
  const std::string expect = m_Folders.Root() + "viewer.txt";
  const std::string command = std::string("/usr/bin/python3 ") + VIEWER_EXPECT_SCRIPT + " " +
                              fs::path(COMTRADE_PEER_READER).parent_path().string() + " '" + base + "' 4 10 50 '" +
                              m_Folders.StorageCard() + "COMTRADE_INFO/" + name + ".INF' > '" + expect + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<float> window;
  int samples = -1;
  std::istringstream text(CInstrumentFolders::ReadFile(expect));
  for (std::string line; std::getline(text, line);) {
    if (line.rfind("samples\t", 0) == 0) samples = std::atoi(line.c_str() + 8);
    if (line.rfind("sample\tV\t0\t", 0) != 0) continue;
    std::istringstream values(line.substr(11));
    for (std::string v; std::getline(values, v, '\t');) window.push_back(std::strtof(v.c_str(), nullptr));
  }
  ASSERT_EQ(buffer.m_SampleCount, samples);
  ASSERT_EQ(window.size(), static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i) ASSERT_EQ(buffer.m_pVoltage[0][i], window[static_cast<size_t>(i)]) << i;
}

}  // namespace
