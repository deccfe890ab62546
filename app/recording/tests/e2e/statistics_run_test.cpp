// The running instrument's statistics files across midnight: Tarvane at fast pace, headless,
// statistics every minute, the device clock set to 23:50; after about 35 simulated minutes a
// SIGTERM. The .pqs files of both days, the PQDIF files of both days and the SOE file are read
// back by our readers and by independent python3 readers.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ce/text.h"
#include "ce/time.h"
#include "core/sys_info.h"
#include "minute_statistics_run.h"
#include "pqdif_summary.h"
#include "recording/soe_data.h"
#include "recording/statistics_data.h"

namespace {

namespace fs = std::filesystem;

constexpr double kUn = 5774.0;  // L1 of the shipped scenario, phase to neutral
constexpr double kThd = 6.14;   // the scenario's voltage THD with the 5th raised to 6 %

class StatisticsRun : public MinuteStatisticsRun {
 protected:
  void SetUp() override {
    MinuteStatisticsRun::SetUp();
    if (HasFatalFailure()) return;
    const std::string scenario = m_Folders.DeviceFile("scenario.ini");
    ASSERT_TRUE(e2e::CInstrumentFolders::ReplaceInFile(scenario, "harmonic = 5 2.0 0", "harmonic = 5 6.0 0"));
    // The device clock at 23:50 local time.
    ASSERT_TRUE(ce::SetLocalTime(SYSTEMTIME{2026, 12, 3, 16, 23, 50, 0, 0}));
  }
};

TEST_F(StatisticsRun, WritesBothDaysFilesAndTheThdAlarm) {
  ASSERT_TRUE(m_Run.Start("Tarvane"));
  // 35 simulated minutes: the second day's file holds 25 records.
  ASSERT_TRUE(m_Run.WaitUntil([] { return RecordCount("20261217") >= 25; }, 600000)) << m_Run.Output();
  ASSERT_EQ(m_Run.Stop(SIGTERM), 0);

  const std::string folder = m_Folders.StorageCard() + "export/Statistics/";
  struct Day {
    const char* name;
    int firstMinute;  // minutes after midnight of the day's first record
    int minRecords;
  };
  const Day days[] = {{"20261216", 23 * 60 + 51, 9}, {"20261217", 0, 25}};
  for (const Day& day : days) {
    // One record per finished minute in its own day's file; our reader and python's agree.
    const int count = RecordCount(day.name);
    EXPECT_GE(count, day.minRecords) << day.name;
    const std::string scratch = m_Folders.Root() + "pqs.txt";
    const std::string file = folder + day.name + ".pqs";
    ASSERT_EQ(std::system((std::string("/usr/bin/python3 ") + RECORDING_TEST_DATA + "/read_pqs.py '" + file + "' > '" +
                           scratch + "'")
                              .c_str()),
              0);
    std::istringstream lines(e2e::CInstrumentFolders::ReadFile(scratch));
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header, "{6926063F-8C01-43ec-8AC3-6F82B6AB5521}");
    bool pstClosed = false;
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
      EXPECT_EQ(hour * 60 + minute, at);
      EXPECT_EQ(second, 0);
      EXPECT_EQ(record.voltMode, mode);
      EXPECT_EQ(record.voltRms[1][0], rms);
      EXPECT_EQ(record.voltThd[1][0], thd);
      EXPECT_EQ(record.frequency, frequency);
      EXPECT_EQ(record.pst[0], pstL1);
      EXPECT_NEAR(rms / (kUn * std::sqrt(1 + kThd * kThd / 1e4)), 1.0, 0.01) << at;
      EXPECT_NEAR(thd, kThd, 0.3) << at;
      EXPECT_NEAR(frequency, 50.0, 0.01) << at;
      // A Pst closes every ten minutes of the clock; the other minutes carry none.
      if (at % 10 == 0 && day.firstMinute == 0) {
        EXPECT_GT(pstL1, 0.0f) << at;
        pstClosed = true;
      } else if (at % 10 != 0) {
        EXPECT_EQ(pstL1, -1.0f) << at;
      }
    }
    if (day.firstMinute == 0) {
      EXPECT_TRUE(pstClosed);
    }
  }

  // PQDIF: the first day's file exported when the day changed, the second's at the stop.
  std::string identity;
  ASSERT_NE(GetSystemIdText(&identity), 0);
  for (const Day& day : days) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder + day.name)) files.push_back(entry.path().string());
    ASSERT_EQ(files.size(), 1u) << day.name;
    const PqdifSummary pq = ReadPqdif(files[0], m_Folders.Root() + "pqdif.txt");
    ASSERT_TRUE(pq.read) << pq.output.substr(0, 2000);
    EXPECT_EQ(pq.sourceName, "监测点名");
    EXPECT_EQ(pq.serialNumber, identity);
    const PqdifSummary::Observation* rms = pq.Find("Phase And Line RMS");
    ASSERT_NE(rms, nullptr);
    const std::vector<double>& times = rms->channels[0].series[0];
    ASSERT_GE(times.size(), static_cast<size_t>(day.minRecords)) << day.name;
    for (size_t k = 0; k < times.size(); ++k) EXPECT_EQ(times[k], 60.0 * static_cast<double>(k)) << day.name;
    for (const PqdifSummary::Observation& o : pq.observations)
      for (const PqdifSummary::Channel& c : o.channels) ASSERT_EQ(c.series.size(), 5u) << o.name;
    const std::vector<double>& frequency = pq.Find("Frequency")->channels[0].series[2];
    for (double f : frequency) EXPECT_NEAR(f, 50.0, 0.05) << day.name;
    const std::vector<double>& voltage = rms->channels[0].series[2];
    for (double v : voltage) EXPECT_NEAR(v / kUn, 1.0, 0.02) << day.name;
    if (day.firstMinute == 0) {
      const PqdifSummary::Observation* flicker = pq.Find("Vol Long And Short Flicker");
      ASSERT_NE(flicker, nullptr);
      double largest = 0.0;
      for (const PqdifSummary::Channel& c : flicker->channels)
        largest = std::max(largest, *std::max_element(c.series[3].begin(), c.series[3].end()));
      EXPECT_GT(largest, 0.0) << "Pst and Plt maxima";
    }
  }

  // The THD alarm's begin in the first day's SOE file, as the event list shows it.
  const int count = SOEDATA().GetRecordCount("20261216.soe");
  ASSERT_GT(count, 0);
  std::vector<SoeRecord> soe(static_cast<size_t>(count));
  ASSERT_GT(SOEDATA().ReadLast("20261216.soe", count, soe.data()), 0);
  const auto thd =
      std::find_if(soe.begin(), soe.end(), [](const SoeRecord& r) { return r.type == 11 && r.begin == 1; });
  ASSERT_NE(thd, soe.end());
  const std::string text = FormatSoeText(*thd);
  EXPECT_EQ(text.rfind("电压总畸变越限开始,越限值:", 0), 0u) << text;
  EXPECT_NEAR(std::stod(text.substr(text.find(':') + 1)), kThd, 0.3) << text;
}

}  // namespace
