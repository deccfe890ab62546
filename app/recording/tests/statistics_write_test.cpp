// CStatisticsWrite: working folder, day folders, blocks of hours and the row set-up.
#include <gtest/gtest.h>

#include <fstream>

#include "pqdif_export_fixture.h"
#include "recording/statistics_write.h"

namespace {

TEST_F(PqdifExportTest, WorkingContextSetsFolderSettingsAndRows) {
  CStatisticsWrite writer;
  writer.SetWorkingContext(60, 2, nullptr);
  EXPECT_EQ(writer.Path(), m_Card + "export/Statistics/");
  EXPECT_TRUE(std::filesystem::is_directory(writer.Path()));
  PqdifExportSettings settings;
  writer.Sts().GetSettings(&settings);
  EXPECT_EQ(settings.monitorName, "监测点名");
  EXPECT_EQ(settings.compress, 1);
  struct Row {
    int row, interval, mask;
  };
  // V RMS, V THD, V Freq, Pst, Plt, P, V SPOS, V Harmonic Ratio A, V Interharmonic Group A, DF.
  for (const Row& r : {Row{0, 1, 1}, Row{5, 1, 2}, Row{7, 1, 16}, Row{8, 10, 32}, Row{9, 120, 64}, Row{10, 1, 4},
                       Row{30, 1, 8}, Row{42, 1, 2}, Row{36, 1, 2}, Row{14, 1, 1}}) {
    EXPECT_EQ(writer.Sts().Group(r.row).interval, r.interval) << r.row;
    EXPECT_EQ(writer.Sts().Group(r.row).mask, r.mask) << r.row;
  }
}

TEST_F(PqdifExportTest, HoursPerFile) {
  struct Case {
    int interval, hours, expected;
  };
  // The bound is interval x 120 / 60; an interval below half a second still gives one hour.
  for (const Case& c :
       {Case{60, 2, 2}, Case{2, 6, 4}, Case{60, 0, 2}, Case{29, 2, 2}, Case{0, 2, 1}, Case{3600, 6, 6}}) {
    CStatisticsWrite writer;
    writer.SetWorkingContext(c.interval, c.hours, "pq/");
    EXPECT_EQ(writer.HoursPerFile(), c.expected) << c.interval << " s " << c.hours << " h";
  }
}

// A new day exports into the previous day's folder, the end of a block of hours and a gap
// between records export too.
TEST_F(PqdifExportTest, FilesFollowDaysBlocksAndGaps) {
  CStatisticsWrite writer;
  writer.SetWorkingContext(60, 2, "pq/");
  const std::string folder = m_Card + "export/pq/";
  int k = 0;
  const auto add = [&](const SYSTEMTIME& t) {
    writer.CheckRecordTime(t, 0x7F);
    EXPECT_EQ(writer.AppendOneRecord(*Result(t, k++), 0x7F), 1);
  };
  add(At(17, 23, 58));
  add(At(17, 23, 59));
  add(At(18, 0, 0));
  EXPECT_TRUE(Exists(folder + "20261217/20261217T235900.pqd"));
  add(At(18, 0, 5));  // five minutes after the last one
  EXPECT_TRUE(Exists(folder + "20261218/20261218T000000.pqd"));
  for (int minute = 6; minute < 120; ++minute) add(At(18, minute / 60, minute % 60));
  add(At(18, 2, 0));  // the block of hours 0-1 is complete
  EXPECT_TRUE(Exists(folder + "20261218/20261218T015900.pqd"));
  writer.SetOutputFolder(folder);  // exports into the folder of the records
  EXPECT_TRUE(Exists(folder + "20261218/20261218T020000.pqd"));
  EXPECT_NE(Debug().find("ElapseTime[300] != timePlot[60]\r\n"), std::string::npos);
  EXPECT_NE(Debug().find("TimeCatch:2-0 >= 2\r\n"), std::string::npos);

  const PqdifSummary s = Read(folder + "20261218/20261218T015900.pqd");
  ASSERT_TRUE(s.read);
  const PqdifSummary::Observation* rms = s.Find("Phase And Line RMS");
  ASSERT_NE(rms, nullptr);
  EXPECT_EQ(rms->channels[0].series[0].size(), 115u);  // 00:05 to 01:59
}

TEST_F(PqdifExportTest, FolderFailuresAreLogged) {
  std::ofstream(m_Card + "export") << "not a folder";
  CStatisticsWrite writer;
  writer.SetWorkingContext(60, 2, nullptr);
  EXPECT_TRUE(Logged("[CStatisticsWrite]SetWorkingContext 创建目录[" + m_Card + "export/Statistics/]失败！"));
  writer.CheckRecordTime(At(17, 10, 0), 1);
  EXPECT_TRUE(Logged("[CStatisticsWrite]SetWorkingContext 创建目录[" + m_Card + "export/Statistics/20261217]失败!"));
}

}  // namespace
