// Whole files written through IPQDIFControl and read back by the independent Python reader.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ce/debug.h"
#include "pqdif.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct ReaderResult {
  int status;
  std::string output;
};

ReaderResult RunReader(const std::string& path) {
  const std::string command =
      std::string("/usr/bin/python3 ") + PQDIF_TEST_DIR + "/pqdif_reader.py '" + path + "' " + PQDIF_DATA_DIR + " 2>&1";
  ReaderResult r{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  r.status = pclose(pipe);
  return r;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

uint32_t U4(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

class PqdifFile : public testing::Test {
 protected:
  void SetUp() override {
    m_Path = m_Folder / "file.pqd";
    m_Previous = ce::SetDebugSink([this](std::string_view s) { m_Log.append(s); });
    m_Control = GetPQDIFControl();
    ASSERT_NE(m_Control, nullptr);
  }
  void TearDown() override {
    m_Control->Close();
    ReleasePQDIFControl(m_Control);
    ce::SetDebugSink(m_Previous);
  }

  void CreateContainer(UINT4 algorithm = 1) {
    PQDIFContainerInfo c;
    c.creation = c.lastSaved = {45000, 3600.0};
    std::strcpy(c.title, kPqdifUnsetText);
    c.compressionAlgorithm = algorithm;
    ASSERT_TRUE(m_Control->RecordCreateContainer(&c));
    ASSERT_TRUE(m_Control->WriteContainer());
  }

  // A data source with one voltage channel of two series (time and values), its monitor
  // settings and one periodic observation of three values.
  void WriteDataRecords(int valueCount) {
    PQDIFDataSourceInfo ds;
    ds.dataSourceType = ID_DS_TYPE_MEASURE;
    ASSERT_EQ(m_Control->RecordCreateDataSource(&ds), 0);
    PQDIFChannelDefnInfo ch;
    std::strcpy(ch.name, "Ua");
    ch.phase = ID_PHASE_AN;
    ch.quantityMeasured = ID_QM_VOLTAGE;
    ch.quantityType = ID_QT_VALUELOG;
    ASSERT_EQ(m_Control->DataSourceAddChannelDefn(0, &ch), 0);
    PQDIFSeriesDefnInfo time;
    time.valueType = ID_SERIES_VALUE_TYPE_TIME;
    time.units = ID_QU_SECONDS;
    time.storageMethod = ID_SERIES_METHOD_INCREMENT;
    ASSERT_EQ(m_Control->DataSourceAddSeriesDefn(0, 0, &time), 0);
    PQDIFSeriesDefnInfo val;
    val.valueType = ID_SERIES_VALUE_TYPE_VAL;
    val.units = ID_QU_VOLTS;
    val.quantityCharacteristic = ID_QC_RMS;
    val.nominalQuantity = 220.0;
    ASSERT_EQ(m_Control->DataSourceAddSeriesDefn(0, 0, &val), 1);
    ASSERT_TRUE(m_Control->WriteDataSource(0));

    PQDIFMonitorSettingsInfo ms;
    ms.nominalFrequency = 50.0;
    ms.physicalConnection = ID_3ELMENT_WYE;
    ASSERT_EQ(m_Control->RecordCreateMonitorSettings(0, &ms), 0);
    PQDIFChannelSettingInfo cs;
    cs.channelDefnIdx = 0;
    cs.fullScale = 0.0;
    ASSERT_EQ(m_Control->MonitorSettingsAddChannelSetting(0, 0, &cs), 0);
    ASSERT_TRUE(m_Control->WriteMonitorSettings(0, 0));

    PQDIFObservationInfo obs;
    obs.triggerMethod = ID_TRIGGER_METH_PERIODIC;
    obs.timeStart = {45000, 60.0};
    const int o = m_Control->RecordCreateObservation(0, &obs);
    ASSERT_EQ(o, 0);
    PQDIFChannelInstInfo ci;
    ci.channelDefnIdx = 0;
    ASSERT_EQ(m_Control->ObservationAddChannel(0, o, &ci), 0);
    const REAL8 runs[] = {1.0, 3.0, 600.0};
    PQDIFSeriesInstInfo inc;
    inc.values = runs;
    inc.valueCount = 3;
    ASSERT_EQ(m_Control->ObservationAddSeriesInst(0, o, 0, &inc), 0);
    std::vector<REAL8> values(static_cast<size_t>(valueCount));
    for (int i = 0; i < valueCount; ++i) values[static_cast<size_t>(i)] = 220.0 + i;
    PQDIFSeriesInstInfo val2;
    val2.values = values.data();
    val2.valueCount = valueCount;
    ASSERT_EQ(m_Control->ObservationAddSeriesInst(0, o, 0, &val2), 1);
    ASSERT_TRUE(m_Control->WriteObservation(0, o));
  }

  const TempFolder m_Folder{"dovrel-file-"};
  std::string m_Path;
  std::string m_Log;
  ce::DebugSink m_Previous;
  IPQDIFControl* m_Control = nullptr;
};

TEST_F(PqdifFile, CompleteFileReadsBackThroughTheIndependentReader) {
  ASSERT_TRUE(m_Control->Open(m_Path.c_str(), 1));
  CreateContainer();
  WriteDataRecords(3);
  ASSERT_TRUE(m_Control->Close());

  const ReaderResult r = RunReader(m_Path);
  ASSERT_EQ(r.status, 0) << r.output;
  const char* expected[] = {
      "record tagContainer at 0 ",
      "  tagVersionInfo = [1, 5, 1, 5]",
      "  tagFileName = \"halvorn_pqdif\" (14)",
      "  tagCreation = 45000,3600.0",
      "  tagLanguage = \"Chinese\" (8)",
      "  tagCompressionAlgorithmID = 1",
      "  tagCompressionStyleID = 2",
      "record tagRecDataSource at ",
      "  tagDataSourceTypeID = ID_DS_TYPE_MEASURE",
      "  tagEquipmentID = ID_EQUIP_ETK_PQWEB",
      "  tagOwnerDS = \"Administrator\" (14)",
      "    tagOneChannelDefn",
      "      tagChannelName = \"Ua\" (3)",
      "      tagQuantityTypeID = ID_QT_VALUELOG",
      "          tagQuantityCharacteristicID = ID_QC_RMS",
      "          tagSeriesNominalQuantity = 220.0",
      "record tagRecMonitorSettings at ",
      "  tagNominalFrequency = 50.0",
      "  tagSettingPhysicalConnection = 4",
      "      tagFullScale = 0.0",
      "record tagRecObservation at ",
      "  tagTriggerMethodID = 2",
      "          tagSeriesValues = [1.0, 3.0, 600.0]",
      "          tagSeriesValues = [220.0, 221.0, 222.0]",
  };
  for (const char* line : expected) EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
  const char* absent[] = {"tagTitle",           "tagTimesSaved",
                          "tagLocationDS",      "tagHintGreekPrefixID",
                          "tagCharactDuration", "tagDisturbanceCategoryID",
                          "tagNoiseFloor"};
  for (const char* tag : absent) EXPECT_EQ(r.output.find(tag), std::string::npos) << tag;
  EXPECT_NE(r.output.find(" next 0\n"), std::string::npos);
}

TEST_F(PqdifFile, LinksRunFromRecordToRecordAndTheLastIsZero) {
  ASSERT_TRUE(m_Control->Open(m_Path.c_str(), 1));
  CreateContainer();
  ASSERT_TRUE(m_Control->Close());
  std::vector<uint8_t> only = ReadFile(m_Path);
  ASSERT_GE(only.size(), 64u);
  EXPECT_EQ(U4(only, 40), 0u);
  EXPECT_EQ(U4(only, 36) + 64, only.size());

  ASSERT_TRUE(m_Control->Open(m_Path.c_str(), 1));
  CreateContainer();
  WriteDataRecords(250);  // a full ordinary vector
  ASSERT_TRUE(m_Control->Close());
  const std::vector<uint8_t> b = ReadFile(m_Path);
  size_t pos = 0;
  int records = 0;
  for (;;) {
    ++records;
    const uint32_t next = U4(b, pos + 40);
    if (next == 0) break;
    EXPECT_EQ(next, pos + 64 + U4(b, pos + 36));
    pos = next;
  }
  EXPECT_EQ(records, 4);
  EXPECT_EQ(pos + 64 + U4(b, pos + 36), b.size());
}

TEST_F(PqdifFile, WithoutCompressionEveryChecksumIsOne) {
  ASSERT_TRUE(m_Control->Open(m_Path.c_str(), 1));
  CreateContainer(0);
  WriteDataRecords(3);
  ASSERT_TRUE(m_Control->Close());
  const ReaderResult r = RunReader(m_Path);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<uint8_t> b = ReadFile(m_Path);
  for (size_t pos = 0;;) {
    EXPECT_EQ(U4(b, pos + 44), 1u);
    if (U4(b, pos + 40) == 0) break;
    pos = U4(b, pos + 40);
  }
}

TEST_F(PqdifFile, RefusedCallsAndTheirResults) {
  EXPECT_FALSE(m_Control->Close());
  EXPECT_FALSE(m_Control->Open(m_Path.c_str(), 2));
  EXPECT_NE(m_Log.find("Create StreamObj failed!\r\n"), std::string::npos);
  ASSERT_TRUE(m_Control->Open(m_Path.c_str(), 1));   // the failed Open left the lock
  EXPECT_FALSE(m_Control->Open(m_Path.c_str(), 1));  // already open
  EXPECT_FALSE(m_Control->WriteContainer());
  EXPECT_EQ(m_Control->DataSourceGetChannelDefnCount(0), -1);
  EXPECT_EQ(m_Control->ObservationGetChannelCount(0, 0), 0);

  PQDIFContainerInfo c;
  c.compressionAlgorithm = 65;
  m_Log.clear();
  EXPECT_FALSE(m_Control->RecordCreateContainer(&c));
  EXPECT_NE(m_Log.find("压缩算法标识位错误"), std::string::npos);
  CreateContainer();

  PQDIFObservationInfo obs;
  obs.triggerMethod = 7;
  EXPECT_EQ(m_Control->RecordCreateObservation(0, &obs), -1);
  obs.triggerMethod = 3;
  EXPECT_EQ(m_Control->RecordCreateObservation(0, &obs), -1);
  obs.triggerMethod = 2;
  EXPECT_EQ(m_Control->RecordCreateObservation(0, &obs), 0);
  EXPECT_EQ(m_Control->RecordCreateObservation(0, &obs), 1);
  EXPECT_FALSE(m_Control->WriteObservation(0, 0));
  EXPECT_TRUE(m_Control->WriteObservation(0, 1));
  EXPECT_FALSE(m_Control->WriteObservation(0, 1));  // already written and emptied

  // Values beyond an ordinary vector are refused, not written as an empty series.
  EXPECT_EQ(m_Control->RecordCreateObservation(0, &obs), 2);
  PQDIFChannelInstInfo ci;
  ci.channelDefnIdx = 0;
  ASSERT_EQ(m_Control->ObservationAddChannel(0, 2, &ci), 0);
  std::vector<REAL8> many(251, 1.0);
  const PQDIFSeriesArrayInfo array{0, many.data(), 0, 251};
  EXPECT_EQ(m_Control->ObservationAddSeriesInst(0, 2, 0, &array), -1);
  const PQDIFSeriesArrayInfo fits{0, many.data(), 0, 250};
  EXPECT_EQ(m_Control->ObservationAddSeriesInst(0, 2, 0, &fits), 0);
  const PQDIFSeriesRampInfo longRamp{0.0, 0.0, 1.0, 251};
  EXPECT_EQ(m_Control->ObservationAddSeriesInst(0, 2, 0, &longRamp), -1);
  const PQDIFSeriesShareInfo share{1, 2, 5};
  EXPECT_EQ(m_Control->ObservationAddSeriesInst(0, 2, 0, &share), 1);
  PQDIFSeriesShareInfo back{};
  EXPECT_TRUE(m_Control->ObservationGetSeriesShare(0, 2, 0, 1, &back));
  EXPECT_EQ(back.shared, 1);
  EXPECT_EQ(back.shareChannelIdx, 2);
  EXPECT_EQ(back.shareSeriesIdx, 5);
}

TEST_F(PqdifFile, FailedFileWritesAreReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ASSERT_TRUE(m_Control->Open("/dev/full", 1));
  PQDIFContainerInfo c;
  ASSERT_TRUE(m_Control->RecordCreateContainer(&c));
  EXPECT_FALSE(m_Control->WriteContainer());
  EXPECT_NE(m_Log.find("WriteHeader Return Failed"), std::string::npos);
}

TEST_F(PqdifFile, ReadContainerFindsTheHeaderButReadsNoBody) {
  ASSERT_TRUE(m_Control->Open(m_Path.c_str(), 1));
  CreateContainer();
  EXPECT_FALSE(m_Control->ReadContainer());
  EXPECT_EQ(m_Log.find("ReadHeader Failed"), std::string::npos);
}

// Mode 0 (append) is refused: the records it wrote were out of the file's chain.
TEST_F(PqdifFile, AppendingIsRefusedAndTheFileKept) {
  ASSERT_TRUE(m_Control->Open(m_Path.c_str(), 1));
  CreateContainer();
  WriteDataRecords(3);
  ASSERT_TRUE(m_Control->Close());
  const std::vector<uint8_t> before = ReadFile(m_Path);
  m_Log.clear();
  EXPECT_FALSE(m_Control->Open(m_Path.c_str(), 0));
  EXPECT_NE(m_Log.find("Appending to an existing file is not supported"), std::string::npos);
  EXPECT_FALSE(m_Control->WriteObservation(0, 0));
  EXPECT_FALSE(m_Control->Close());
  EXPECT_EQ(ReadFile(m_Path), before);
  const ReaderResult r = RunReader(m_Path);
  EXPECT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(m_Control->Open(m_Path.c_str(), 1));  // the refused Open left the lock
}

TEST_F(PqdifFile, ChannelTriggeredObservationReadsBack) {
  ASSERT_TRUE(m_Control->Open(m_Path.c_str(), 1));
  CreateContainer();
  PQDIFDataSourceInfo ds;
  ASSERT_EQ(m_Control->RecordCreateDataSource(&ds), 0);
  PQDIFChannelDefnInfo ch;
  ASSERT_EQ(m_Control->DataSourceAddChannelDefn(0, &ch), 0);
  PQDIFSeriesDefnInfo val;
  ASSERT_EQ(m_Control->DataSourceAddSeriesDefn(0, 0, &val), 0);
  ASSERT_TRUE(m_Control->WriteDataSource(0));

  PQDIFObservationInfo obs;
  obs.triggerMethod = ID_TRIGGER_METH_CHANNEL;
  obs.duration = 0.5;
  obs.triggerChannelCount = 2;
  obs.triggerChannelIdx[0] = 3;
  obs.triggerChannelIdx[1] = 1;
  obs.disturbanceCategory = ID_DISTURB_1159_SHORTDUR_INSTANT_SAG;
  ASSERT_EQ(m_Control->RecordCreateObservation(0, &obs), 0);
  PQDIFChannelInstInfo ci;
  ci.channelDefnIdx = 0;
  ci.frequency = 50.0;
  ci.groupId = 3;
  ASSERT_EQ(m_Control->ObservationAddChannel(0, 0, &ci), 0);
  std::vector<REAL8> wave(251, 0.5);
  PQDIFSeriesInstInfo si;
  si.values = wave.data();
  si.valueCount = 251;  // more than an ordinary vector: a big vector
  ASSERT_EQ(m_Control->ObservationAddSeriesInst(0, 0, 0, &si), 0);

  PQDIFObservationInfo back;
  EXPECT_TRUE(m_Control->ObservationGetInfo(0, 0, &back));
  EXPECT_EQ(back.triggerChannelCount, 2);
  EXPECT_EQ(back.triggerChannelIdx[0], 3u);
  EXPECT_DOUBLE_EQ(back.duration, 0.5);
  PQDIFChannelInstInfo ciBack;
  EXPECT_TRUE(m_Control->ObservationGetChannelInfo(0, 0, 0, &ciBack));
  EXPECT_EQ(ciBack.channelDefnIdx, 0u);
  EXPECT_DOUBLE_EQ(ciBack.frequency, 50.0);
  EXPECT_EQ(ciBack.groupId, 3);
  EXPECT_EQ(m_Control->ObservationGetSeriesCount(0, 0, 0), 1);
  ASSERT_TRUE(m_Control->WriteObservation(0, 0));
  ASSERT_TRUE(m_Control->Close());

  const ReaderResult r = RunReader(m_Path);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("  tagDisturbanceCategoryID = ID_DISTURB_1159_SHORTDUR_INSTANT_SAG"), std::string::npos);
  EXPECT_NE(r.output.find("  tagChannelTriggerIdx = [3, 1]"), std::string::npos);
  EXPECT_NE(r.output.find("      tagChannelGroupID = 3"), std::string::npos);
  EXPECT_NE(r.output.find("tagSeriesValues = [0.5, 0.5"), std::string::npos);
}

TEST_F(PqdifFile, OneThreadOwnsTheControlFromOpenToClose) {
  ASSERT_TRUE(m_Control->Open(m_Path.c_str(), 1));
  std::atomic<bool> closed{false};
  auto second = std::async(std::launch::async, [&] {
    const bool opened = m_Control->Open((m_Path + ".2").c_str(), 1);
    const bool afterClose = closed.load();
    m_Control->Close();
    return opened && afterClose;
  });
  closed = true;
  ASSERT_TRUE(m_Control->Close());
  ASSERT_EQ(second.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(second.get());
}

}  // namespace
