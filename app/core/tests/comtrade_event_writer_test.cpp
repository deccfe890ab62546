#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <comtrade.h>

#include "c37111_reader_run.h"
#include "core/comtrade_event_writer.h"
#include "foundation/conversions.h"
#include "core/data_center_interfaces.h"
#include "recording/comtrade_cleanup.h"
#include "foundation/storage_device.h"
#include "temp_device_dir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ComtradeSettings ShippedSettings() {
  ComtradeSettings s;
  EXPECT_EQ(LoadComtradeSettings(std::string(KX_CONFIG_DIR) + "/TKPQCfg.ini", &s), 1);
  return s;
}

// A dip record: L1 voltage samples at 8000 counts, 3000 during slots 4..13.
ComtradeEventRecord DipRecord() {
  ComtradeEventRecord r;
  r.kind = kEventDip;
  r.phase = 0;
  r.slotTotal = 20;
  r.pre = 4;
  r.post = 4;
  r.recordNumber = 41;
  r.triggerTime = {2026, 6, 1, 15, 12, 30, 45, 120};
  r.firstSampleTime = {2026, 6, 1, 15, 12, 30, 45, 80};
  for (int s = 0; s < r.slotTotal; ++s) {
    for (int j = 0; j < kSlotSamples; ++j) {
      r.wave[0][0][s * kSlotSamples + j] = s >= 4 && s < 14 ? 3000 : 8000;
      r.wave[1][2][s * kSlotSamples + j] = static_cast<int16_t>(-s);
    }
  }
  return r;
}

class CountingSink : public CDataEventSink {
 public:
  int OnRecordState(uint32_t, int32_t) override { return 1; }
  int OnComtradeWriteBegin(int32_t kind) override { return begins += kind; }
  int OnComtradeWriteEnd(int32_t kind) override { return ends += kind; }
  int begins = 0;
  int ends = 0;
};

class ComtradeEventWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Card = m_Device.StorageCard();
    ASSERT_EQ(m_Writer.Init(ShippedSettings()), 1);
    m_Writer.SetScale(20.0f * 20 / 65536, 100, 20.0f * 2 / 65536, 120);
    m_Writer.SetWrittenHook([this] { ++m_Written; });
    m_Writer.SetLatestBeginTime({2026, 6, 1, 15, 12, 30, 45, 121});
  }

  TempDeviceDir m_Device;
  std::string m_Card;
  CStorageDevice m_Storage{nullptr, [](ce::MemoryStatus* s) {
                             s->availPhys = 1ull << 30;
                             return true;
                           }};
  CComtradeEventWriter m_Writer{&m_Storage};
  int m_Written = 0;
};

TEST_F(ComtradeEventWriterTest, DipSetReadsBackWithTheEventInPlace) {
  ASSERT_EQ(m_Writer.Write(DipRecord()), 1);
  const std::string name = "KX420_PQM_41_20260615_123045_120";
  const std::string folder = m_Card + "export/COMTRADE/";
  ASSERT_TRUE(fs::exists(folder + name + ".CFG"));
  EXPECT_EQ(m_Written, 1);

  std::unique_ptr<IComtrade, void (*)(IComtrade*)> reader(IComtrade::CreateObject(), [](IComtrade* c) {
    c->Release();
    delete c;
  });
  ASSERT_EQ(reader->Init(nullptr, 1 << 20), 1);
  reader->SetFileName(folder, name);
  ASSERT_EQ(reader->Load(), 1);
  int32_t analog = 0, digital = 0;
  reader->GetChannelCount(&analog, &digital);
  EXPECT_EQ(analog, 6);
  ComtradeAnalogChannel ua;
  ASSERT_EQ(reader->GetAnalogChannel(0, &ua), 1);
  EXPECT_EQ(ua.channelId, "Ua");
  EXPECT_NEAR(ua.a, 20.0 * 20 / 65536 * 100, 1e-5);  // CFG text keeps six significant digits
  ComtradeSampleRate rate;
  ASSERT_EQ(reader->GetSampleRate(0, &rate), 1);
  EXPECT_EQ(rate.rate, 6400.0f);
  EXPECT_EQ(rate.endSample, 20 * 64);
  std::vector<std::vector<int16_t>> back(6, std::vector<int16_t>(20 * 64));
  for (int ch = 0; ch < 6; ++ch) {
    ComtradeChannelData d{back[ch].data(), 2};
    reader->SetAnalogData(ch, &d);
  }
  ASSERT_EQ(reader->ReadSamples(0, 20 * 64), 20 * 64);
  EXPECT_EQ(back[0][4 * 64 - 1], 8000);
  EXPECT_EQ(back[0][4 * 64], 3000);
  EXPECT_EQ(back[0][14 * 64 - 1], 3000);
  EXPECT_EQ(back[0][14 * 64], 8000);
  EXPECT_EQ(back[5][19 * 64], -19);

  EXPECT_EQ(ReadText(m_Card + "COMTRADE_INFO/" + name + ".INF"),
            ToNarrowString("[ComtradeEvent]\r\n;事件通道: 0-A,1-B,2-C\r\nEventChannel=0\r\n"
                           ";告警类型: 1-暂升,2-暂降,3-中断,4-电流冲击\r\nEventType=2\r\n"
                           ";波形前后完整半波个数\r\nBWL=4\r\nEWL=4\r\nMWL=11\r\n"));
}

// Each sample where the independent reader places it: a short event's set at its fixed rate; a
// long event's set, whose middle is not kept, with the samples after the middle at their true
// time (past the 32 bits of microsecond stamps too). The information file's MWL spans the same
// time. A middle with no slots after it to hold is refused.
TEST_F(ComtradeEventWriterTest, EverySampleAtItsTimeInTheReferenceReader) {
  const struct {
    const char* name;
    int32_t slotTotal, middle;
    const char* multiplier;  // as the reader prints it
  } cases[] = {
      {"a 100-ms dip", 20, 0, "1.0"},
      {"a 5-s dip", 209, 300, "1.0"},
      {"a 3-minute interruption", 209, 17800, "1.0"},
      {"a 2-hour interruption", 209, 720000, "2.0"},
  };
  const std::string folder = m_Card + "export/COMTRADE/";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ComtradeEventRecord r = DipRecord();
    r.recordNumber = static_cast<int32_t>(100 + (&c - cases));
    r.slotTotal = c.slotTotal;
    r.longCount = c.middle;
    for (int i = 0; i < c.slotTotal * kSlotSamples; ++i) r.wave[0][0][i] = static_cast<int16_t>(i);
    ASSERT_EQ(m_Writer.Write(r), 1);
    std::string base;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".CFG" &&
          entry.path().filename().string().find("_" + std::to_string(r.recordNumber) + "_") != std::string::npos)
        base = (entry.path().parent_path() / entry.path().stem()).string();
    ASSERT_FALSE(base.empty());

    const C37111Rows rows = RunC37111Reader(COMTRADE_PEER_READER, base);
    EXPECT_EQ(RowsOf(rows, "nrates").at(0).at(1), c.middle == 0 ? "1" : "0");
    EXPECT_EQ(RowsOf(rows, "timemult").at(0).at(1), c.multiplier);
    const C37111Rows recs = RowsOf(rows, "rec");
    const C37111Rows times = RowsOf(rows, "time");
    ASSERT_EQ(times.size(), static_cast<size_t>(c.slotTotal * kSlotSamples));
    const int32_t head = c.slotTotal - kEventTailSlots - r.post;
    const double scale = 20.0 * 20 / 65536 * 100;
    for (int k = 0; k < c.slotTotal * kSlotSamples; ++k) {
      const int slot = k / kSlotSamples;
      const double time = (k + (c.middle > 0 && slot >= head ? c.middle * kSlotSamples : 0)) * 156.25;
      ASSERT_NEAR(std::stod(times[k][2]), time, std::stod(c.multiplier) / 2) << "sample " << k;
      ASSERT_EQ(std::lround(std::stod(recs[k][3]) / scale), k) << "sample " << k;
    }
    long mwl = -1;
    const std::string info = ReadText(m_Card + "COMTRADE_INFO/" + fs::path(base).filename().string() + ".INF");
    ASSERT_EQ(std::sscanf(info.c_str() + info.find("MWL="), "MWL=%ld", &mwl), 1);
    EXPECT_NEAR((mwl + r.pre + r.post + 1) * 10000.0, std::stod(times.back()[2]) + 156.25, 1.0);
  }
  for (int32_t middle : {-1, 5}) {
    ComtradeEventRecord r = DipRecord();
    r.slotTotal = kEventTailSlots + r.post;
    r.longCount = middle;
    EXPECT_EQ(m_Writer.Write(r), 0) << middle;
  }
}

TEST_F(ComtradeEventWriterTest, SameBeginTimeNamesOneMillisecondApartAndSurgesUseTheirOwnTime) {
  ComtradeEventRecord dip = DipRecord();
  EXPECT_EQ(m_Writer.NextFileName(dip), "KX420_PQM_41_20260615_123045_120");
  EXPECT_EQ(m_Writer.NextFileName(dip), "KX420_PQM_41_20260615_123045_119");
  ComtradeEventRecord surge = DipRecord();
  surge.kind = kEventSurge;
  surge.recordNumber = 0;
  surge.triggerTime = {2026, 6, 1, 15, 13, 0, 0, 500};
  EXPECT_EQ(m_Writer.NextFileName(surge), "KX420_PQM_0_20260615_130000_500");
}

TEST_F(ComtradeEventWriterTest, TheTwoHundredAndFirstEventDeletesTheOldest) {
  const std::string folder = m_Card + "export/COMTRADE/";
  fs::create_directories(folder);
  fs::create_directories(m_Card + "COMTRADE_INFO/");
  for (int i = 0; i < 200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "A_%03d", i);
    for (const char* ext : {".DAT", ".CFG"}) std::ofstream(folder + name + ext) << "x";
    std::ofstream(m_Card + "COMTRADE_INFO/" + name + ".INF") << "x";
  }
  ASSERT_EQ(m_Writer.Write(DipRecord()), 1);
  EXPECT_FALSE(fs::exists(folder + "A_000.DAT"));
  EXPECT_FALSE(fs::exists(folder + "A_000.CFG"));
  EXPECT_FALSE(fs::exists(m_Card + "COMTRADE_INFO/A_000.INF"));
  EXPECT_TRUE(fs::exists(folder + "A_001.DAT"));
  int dats = 0;
  for (const auto& entry : fs::directory_iterator(folder)) dats += entry.path().extension() == ".DAT";
  EXPECT_EQ(dats, 200);
}

TEST_F(ComtradeEventWriterTest, FailedSaveWritesNoInformationAndPostsNothing) {
  const std::string folder = m_Card + "export/COMTRADE/";
  fs::create_directories(folder + "KX420_PQM_41_20260615_123045_120.CFG");  // a folder: no file
  EXPECT_EQ(m_Writer.Write(DipRecord()), 0);
  EXPECT_EQ(m_Written, 0);
  EXPECT_FALSE(fs::exists(m_Card + "COMTRADE_INFO/KX420_PQM_41_20260615_123045_120.INF"));
}

TEST_F(ComtradeEventWriterTest, SettingsTheWriterCannotServeAreRefused) {
  for (auto change :
       {+[](ComtradeSettings* s) { s->sampleRates = 0; }, +[](ComtradeSettings* s) { s->analogChannelsNum = 3; }}) {
    ComtradeSettings settings = ShippedSettings();
    change(&settings);
    CComtradeEventWriter writer(&m_Storage);
    ASSERT_EQ(writer.Init(settings), 1);
    EXPECT_EQ(writer.Write(DipRecord()), 0);
  }
  EXPECT_FALSE(fs::exists(m_Card + "export/COMTRADE"));
}

TEST_F(ComtradeEventWriterTest, QueuedEventsAreWrittenEvenAtStop) {
  CountingSink sink;
  m_Writer.SetEventSink(&sink);
  ASSERT_EQ(m_Writer.Start(), 1);
  ComtradeEventRecord surge = DipRecord();
  surge.kind = kEventSurge;
  m_Writer.Put(DipRecord());
  m_Writer.Put(std::move(surge));
  m_Writer.Stop();
  EXPECT_EQ(m_Written, 2);
  EXPECT_EQ(sink.begins, 2 + 4);
  EXPECT_EQ(sink.ends, 2 + 4);
}

}  // namespace
