// CStsToPqdif: buffers and exports, read back by the independent PQDIF reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pqdif_export_fixture.h"

namespace {

int ChannelIndex(const PqdifSummary& s, const std::string& name) {
  const auto it = std::find(s.channelNames.begin(), s.channelNames.end(), name);
  return it == s.channelNames.end() ? -1 : static_cast<int>(it - s.channelNames.begin());
}

TEST_F(PqdifExportTest, ExportReadsBackInFull) {
  CStsToPqdif sts;
  ASSERT_EQ(sts.Init(60, 120), 1);
  sts.SetFolder(m_Folder);
  sts.SetSerialNumber("0011-2233-4455-66A7");
  PqdifExportSettings settings;
  settings.monitorName = "监测点名";
  settings.compress = 1;
  settings.channelEnabled[2] = 0;  // voltage C
  sts.SetSettings(settings);
  sts.ExcludeQuantity(ID_QC_FREQUENCY);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(sts.AppendOneRecord(*Result(At(17, 10, k), k), 1), 1);
  EXPECT_EQ(sts.Flush(), 1) << Debug();
  EXPECT_EQ(sts.RecordCount(), 0);

  const PqdifSummary s = Read(m_Folder + "20261217T100200.pqd");
  ASSERT_TRUE(s.read) << s.output.substr(0, 2000);
  EXPECT_EQ(s.compression, 1);
  EXPECT_EQ(s.sourceName, "监测点名");
  EXPECT_EQ(s.serialNumber, "0011-2233-4455-66A7");
  EXPECT_EQ(s.channelNames.front(), "V RMS A");
  EXPECT_EQ(s.channelNames[1], "V RMS B");
  EXPECT_EQ(s.channelNames[2], "I RMS A");
  for (const char* absent : {"V RMS C", "V RMS CA", "V Freq", "V Harmonic Ratio C", "V THD C"}) {
    EXPECT_EQ(ChannelIndex(s, absent), -1) << absent;
  }
  // The classes without a channel are not written: frequency (excluded) and the two of voltage C.
  EXPECT_EQ(s.observations.size(), 20u);
  for (const char* absent : {"Frequency", "Voltage Interharmonic Group C", "Voltage Harmonic Group C"}) {
    EXPECT_EQ(s.Find(absent), nullptr) << absent;
  }

  // Every channel carries five series of one value per record, the time first.
  for (const PqdifSummary::Observation& o : s.observations) {
    for (const PqdifSummary::Channel& c : o.channels) {
      ASSERT_EQ(c.series.size(), 5u) << o.name;
      for (const auto& series : c.series) EXPECT_EQ(series.size(), 3u) << o.name;
      EXPECT_EQ(c.series[0], (std::vector<double>{0, 60, 120})) << o.name;
    }
  }
  const PqdifSummary::Observation* rms = s.Find("Phase And Line RMS");
  ASSERT_NE(rms, nullptr);
  ASSERT_GE(rms->channels.size(), 2u);
  EXPECT_EQ(rms->channels[1].defn, ChannelIndex(s, "V RMS B"));
  EXPECT_EQ(rms->channels[1].group, -1);  // group 0 of single values is not written
  EXPECT_EQ(rms->channels[1].series[1], (std::vector<double>{1.25, 10001.25, 20001.25}));  // minimum of word 1
  EXPECT_EQ(rms->channels[1].series[2], (std::vector<double>{1.5, 10001.5, 20001.5}));
  EXPECT_EQ(rms->channels[1].series[3], (std::vector<double>{1.75, 10001.75, 20001.75}));
  EXPECT_EQ(rms->channels[1].series[4], (std::vector<double>{1, 10001, 20001}));

  // Spectral rows: one instance per order or group, numbered from 1.
  struct Spectrum {
    const char* observation;
    const char* channel;
    int values, firstWord;
  };
  for (const Spectrum& sp : {Spectrum{"Voltage Harmonic Group A", "V Harmonic Ratio A", 50, 24},
                             Spectrum{"Voltage Interharmonic Group A", "V Interharmonic Group A", 16, 624},
                             Spectrum{"P Harmonic Power ALL", "P Harmonic Power All", 50, 1603}}) {
    const PqdifSummary::Observation* o = s.Find(sp.observation);
    ASSERT_NE(o, nullptr) << sp.observation;
    ASSERT_EQ(o->channels.size(), static_cast<size_t>(sp.values)) << sp.observation;
    for (int v = 0; v < sp.values; ++v) {
      const PqdifSummary::Channel& c = o->channels[static_cast<size_t>(v)];
      EXPECT_EQ(c.group, v + 1) << sp.observation;
      EXPECT_EQ(c.defn, ChannelIndex(s, sp.channel));
      EXPECT_EQ(c.series[2][2], 20000 + sp.firstWord + v + 0.5) << sp.observation << " " << v;
    }
  }
}

TEST_F(PqdifExportTest, SettingsUntilSetSettings) {
  CStsToPqdif sts;
  PqdifExportSettings settings;
  sts.GetSettings(&settings);
  EXPECT_EQ(settings.monitorName, "monitorName");
  EXPECT_EQ(settings.nominalVoltage, 220.0f);
  EXPECT_EQ(settings.nominalCurrent, 5.0f);
  EXPECT_EQ(settings.compress, 0);
  ASSERT_EQ(sts.Init(60, 120), 1);
  sts.SetFolder(m_Folder);
  EXPECT_EQ(sts.GetLastRecordTime(), nullptr);
  sts.AppendOneRecord(*Result(At(17, 10, 0), 0), 1);
  ASSERT_NE(sts.GetLastRecordTime(), nullptr);
  EXPECT_EQ(sts.GetLastRecordTime()->wMinute, 0);
  EXPECT_EQ(sts.Flush(), 1) << Debug();
  const PqdifSummary s = Read(m_Folder + "20261217T100000.pqd");
  ASSERT_TRUE(s.read);
  // Texts not given carry the not-set marker (the library takes no empty text).
  EXPECT_EQ(s.sourceName, kPqdifUnsetText);
  EXPECT_EQ(s.compression, 0);
  EXPECT_EQ(s.serialNumber, kPqdifUnsetText);
}

// Rows of another interval than the base get their time from their first record.
TEST_F(PqdifExportTest, TimesOfRowsAndIntervals) {
  struct Case {
    int interval;
    std::vector<SYSTEMTIME> times;
    std::vector<int> masks;
    const char* file;
    std::vector<double> rmsTimes, pstTimes;
  };
  const Case cases[] = {
      // 23:59:30 in a file begun at 00:00:00: (86370 + 30) / 60 = 1440 minutes.
      {60, {At(17, 0, 0), At(17, 23, 59, 30)}, {1, 33}, "20261217T235930.pqd", {0, 60}, {1440 * 60}},
      {30, {At(17, 5, 0), At(17, 5, 0, 30)}, {1, 1}, "20261217T050030.pqd", {0, 60}, {0, 60}},
      // 29 s round to 0 minutes: every value of a row carries the same time.
      {29, {At(17, 5, 0), At(17, 5, 0, 29), At(17, 5, 0, 58)}, {1, 1, 1}, "20261217T050058.pqd", {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    CStsToPqdif sts;
    ASSERT_EQ(sts.Init(c.interval, 120), 1);
    sts.SetFolder(m_Folder);
    if (c.interval == 60) sts.SetQuantityInterval(ID_QC_FLKR_PST, 600, 32);
    EXPECT_EQ(sts.Group(0).interval, (c.interval + 30) / 60);
    for (size_t k = 0; k < c.times.size(); ++k)
      sts.AppendOneRecord(*Result(c.times[k], static_cast<int>(k)), c.masks[k]);
    if (c.interval == 60) {
      EXPECT_EQ(sts.Group(8).timeOffset, 1440);
    }
    ASSERT_EQ(sts.Flush(), 1);
    const PqdifSummary s = Read(m_Folder + c.file);
    ASSERT_TRUE(s.read) << c.file;
    const PqdifSummary::Observation* rms = s.Find("Phase And Line RMS");
    const PqdifSummary::Observation* flicker = s.Find("Vol Long And Short Flicker");
    ASSERT_TRUE(rms != nullptr && flicker != nullptr) << c.file;
    EXPECT_EQ(rms->channels[0].series[0], c.rmsTimes) << c.file;
    EXPECT_EQ(flicker->channels[0].defn, ChannelIndex(s, "V Flicker Pst A"));
    EXPECT_EQ(flicker->channels[0].series[0], c.pstTimes) << c.file;
  }
}

// Full buffers export at the 120th record; nothing is ever stored past a row's run.
TEST_F(PqdifExportTest, ThreeHundredRecordsExportEveryHundredTwenty) {
  CStsToPqdif sts;
  ASSERT_EQ(sts.Init(60, 120), 1);
  sts.SetFolder(m_Folder);
  for (int k = 0; k < 300; ++k) ASSERT_EQ(sts.AppendOneRecord(*Result(At(17, k / 60, k % 60), k), 1), 1);
  EXPECT_TRUE(Exists(m_Folder + "20261217T015900.pqd"));
  EXPECT_TRUE(Exists(m_Folder + "20261217T035900.pqd"));
  EXPECT_EQ(sts.RecordCount(), 60);
  EXPECT_EQ(sts.Group(51).count, 60);
  const PqdifSummary s = Read(m_Folder + "20261217T035900.pqd");
  ASSERT_TRUE(s.read);
  const PqdifSummary::Observation* rms = s.Find("Phase And Line RMS");
  ASSERT_NE(rms, nullptr);
  const std::vector<double>& minimum = rms->channels[0].series[1];
  ASSERT_EQ(minimum.size(), 120u);
  EXPECT_EQ(minimum.front(), 1200000.25);
  EXPECT_EQ(minimum.back(), 2390000.25);
  EXPECT_EQ(rms->channels[0].series[0].back(), 119 * 60.0);
}

TEST_F(PqdifExportTest, FailedExportIsLoggedAndDropped) {
  CStsToPqdif sts;
  ASSERT_EQ(sts.Init(60, 120), 1);
  sts.SetFolder(m_Card + "missing/");
  sts.AppendOneRecord(*Result(At(17, 10, 0), 0), 1);
  EXPECT_EQ(sts.Flush(), 0);
  EXPECT_EQ(sts.RecordCount(), 0);
  EXPECT_EQ(sts.Group(0).count, 0);
  const std::string debug = Debug();
  EXPECT_NE(
      debug.find("CStsToPqdif::CreatePqdif m_PQDIFControl->Open[" + m_Card + "missing/20261217T100000.pqd] fail.\r\n"),
      std::string::npos);
  EXPECT_NE(debug.find("StsToPqdif CreatePqdif[20261217T100000.pqd] fail.\r\n"), std::string::npos);
  EXPECT_NE(debug.find("[2026-12-17 10:00:00]StsToPqdif AppendOneRecord = 0, group = 1.\r\n"), std::string::npos);
  EXPECT_TRUE(Logged("CStsToPqdif::CreatePqdif m_PQDIFControl->Open fail."));
  EXPECT_TRUE(Logged("StsToPqdif CreatePqdif[20261217T100000.pqd] fail."));

  // Without buffers nothing is taken.
  sts.FreeBuffers();
  EXPECT_EQ(sts.AppendOneRecord(*Result(At(17, 10, 1), 1), 1), 0);
  EXPECT_EQ(sts.Init(60, 1 << 28), 0);
}

TEST(PqdifObservationStart, DaysAndMinutesOfTheFirstRecord) {
  const TIMESTAMPPQDIF none = CStsToPqdif::GetObservationStart(SYSTEMTIME{});
  const double noneSeconds = none.sec;  // the record is packed
  EXPECT_EQ(none.day, 0u);
  EXPECT_EQ(noneSeconds, 0.0);
  // 2024-03-05 is day 45356 after 1899-12-30; the seconds are not counted.
  const TIMESTAMPPQDIF t = CStsToPqdif::GetObservationStart(SYSTEMTIME{2024, 3, 2, 5, 7, 8, 9, 500});
  const double seconds = t.sec;
  EXPECT_EQ(t.day, 45356u);
  EXPECT_EQ(seconds, 7 * 3600.0 + 8 * 60.0);
}

}  // namespace
