#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/wire_conn_mgr.h"
#include "recording/statistics_data.h"
#include "temp_device_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutU32(Bytes* bytes, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutF32(Bytes* bytes, size_t at, float v) { std::memcpy(bytes->data() + at, &v, 4); }

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

SYSTEMTIME TimeOfDay(int h, int m, int s, int ms) {
  SYSTEMTIME t{};
  t.wHour = static_cast<uint16_t>(h);
  t.wMinute = static_cast<uint16_t>(m);
  t.wSecond = static_cast<uint16_t>(s);
  t.wMilliseconds = static_cast<uint16_t>(ms);
  return t;
}

TEST(PackedTimeTest, PacksAndUnpacksTheFields) {
  CPackedTime packed(0);
  packed.Set(TimeOfDay(23, 59, 59, 999));
  EXPECT_EQ(packed.Value(), 1048014551u);
  SYSTEMTIME back = TimeOfDay(0, 0, 0, 0);
  packed.ApplyTimeOfDay(&back);
  EXPECT_EQ(back.wHour, 23);
  EXPECT_EQ(back.wMinute, 59);
  EXPECT_EQ(back.wSecond, 59);
  EXPECT_EQ(back.wMilliseconds, 999);
  packed.Set(TimeOfDay(7, 5, 3, 1));
  EXPECT_EQ(packed.Value(), 7u | (5u << 6) | (3u << 13) | (1u << 20));
}

class StatisticsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    card_ = device_.StorageCard();
    CWireConnMgr::GetInstance()->InitMode(4, 1);
  }
  std::string Folder() const { return card_ + "export/Statistics/"; }

  // Writes two records (currRms L2 average 5.5 and 6.5) into today's file on an empty card.
  void WriteSmallDay() {
    StatisTicsData writer(1);
    writer.Record().currRms[1][1] = 5.5f;
    ASSERT_EQ(writer.Write(TimeOfDay(0, 10, 0, 0)), 900);
    EXPECT_FALSE(writer.IsOpen());
    writer.Record().currRms[1][1] = 6.5f;
    ASSERT_EQ(writer.Write(TimeOfDay(0, 20, 0, 250)), 900);
  }

  TempDeviceDir device_;
  std::string card_;
};

TEST_F(StatisticsFileTest, SmallDayIsByteExact) {
  WriteSmallDay();
  Bytes expected;
  PutU32(&expected, 76);
  for (char c : std::string("{6926063F-8C01-43ec-8AC3-6F82B6AB5521}")) {
    expected.push_back(static_cast<uint8_t>(c));
    expected.push_back(0);
  }
  for (const auto& [minute, ms, value] : {std::tuple{10, 0, 5.5f}, std::tuple{20, 250, 6.5f}}) {
    const size_t at = expected.size();
    PutU32(&expected, (static_cast<uint32_t>(minute) << 6) | (static_cast<uint32_t>(ms) << 20));
    PutU32(&expected, static_cast<uint32_t>(CWireConnMgr::GetInstance()->GetVoltMode()));
    expected.resize(at + 900, 0);
    PutF32(&expected, at + 4 + 52 + 12 + 4, value);
    for (size_t flicker = 872; flicker < 896; flicker += 4) PutF32(&expected, at + 4 + flicker, -1.0f);
  }
  EXPECT_EQ(ReadAll(Folder() + StatisTicsData::TodayName() + ".pqs"), expected);
}

TEST_F(StatisticsFileTest, ReadersFindRecordsTimesAndBlocks) {
  WriteSmallDay();
  std::filesystem::copy_file(Folder() + StatisTicsData::TodayName() + ".pqs", Folder() + "20240315.pqs");

  StatisTicsData reader(0);
  ASSERT_EQ(reader.Open("20240315"), 1);
  EXPECT_EQ(reader.GetRecordCount(), 2);
  reader.Close();
  EXPECT_EQ(reader.GetRecordCount(), -1);

  SYSTEMTIME time{};
  CStatisticsRecord record;
  ASSERT_EQ(reader.ReadAt("20240315", 1, &time, &record), 900);
  EXPECT_EQ(time.wYear, 2024);
  EXPECT_EQ(time.wMonth, 3);
  EXPECT_EQ(time.wDay, 15);
  EXPECT_EQ(time.wMinute, 20);
  EXPECT_EQ(time.wMilliseconds, 250);
  EXPECT_EQ(record.currRms[1][1], 6.5f);
  EXPECT_EQ(reader.ReadAt("20240315", 2, &time, &record), -1);
  EXPECT_EQ(reader.ReadAt("20240315", -1, &time, &record), -1);

  ASSERT_EQ(reader.ReadFirst({}, &time, &record), 900);  // today's file
  EXPECT_EQ(record.currRms[1][1], 5.5f);
  SYSTEMTIME now{};
  ce::GetLocalTime(&now);
  EXPECT_EQ(time.wYear, now.wYear);

  float block[2][12] = {};
  ASSERT_EQ(reader.ReadNBytes("20240315", 52, 48, &time, block[0]), 48);
  EXPECT_EQ(time.wMinute, 10);
  ASSERT_EQ(reader.ReadNextNBytes(52, 48, &time, block[1]), 48);
  EXPECT_EQ(time.wMinute, 20);
  EXPECT_EQ(reader.ReadNextNBytes(52, 48, &time, block[1]), -1);
  EXPECT_EQ(block[0][4], 5.5f);
  EXPECT_EQ(block[1][4], 6.5f);

  float tail[23];
  EXPECT_EQ(reader.ReadNBytes("20240315", 804, 92, &time, tail), 92);
  EXPECT_EQ(tail[17], -1.0f);  // pst L1
  EXPECT_EQ(reader.ReadNextNBytes(805, 92, &time, tail), -1);
  EXPECT_EQ(reader.ReadNextNBytes(-4, 8, &time, tail), -1);
}

TEST_F(StatisticsFileTest, MalformedFilesAreRefused) {
  std::filesystem::create_directories(Folder());
  Bytes header80;
  PutU32(&header80, 76);
  header80.resize(80, 0x41);
  Bytes shortRecord = header80;
  shortRecord.resize(80 + 899, 0);
  Bytes oddLength;
  PutU32(&oddLength, 75);
  oddLength.resize(80 + 900, 0);
  Bytes pastEnd;
  PutU32(&pastEnd, 0x7FFFFFF0u);
  pastEnd.resize(80 + 900, 0);
  const struct {
    const char* name;
    Bytes bytes;
    int opens;
  } cases[] = {{"20240101", header80, 1},
               {"20240102", shortRecord, 1},
               {"20240103", {1, 0}, 0},
               {"20240104", oddLength, 0},
               {"20240105", pastEnd, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(Folder() + c.name + ".pqs", c.bytes);
    StatisTicsData reader(0);
    EXPECT_EQ(reader.Open(c.name), c.opens);
    if (c.opens) {
      EXPECT_EQ(reader.GetRecordCount(), 0);
      EXPECT_EQ(reader.GetBasicInfo(), std::u16string(38, u'\x4141'));  // the file's header, not the default
    }
    SYSTEMTIME time{};
    CStatisticsRecord record;
    EXPECT_EQ(reader.ReadFirst(c.name, &time, &record), -1);
    float block[12];
    EXPECT_EQ(reader.ReadNBytes(c.name, 52, 48, &time, block), -1);
  }
  StatisTicsData reader(0);
  EXPECT_EQ(reader.Open("20991231"), 0);
}

// The card ignores case: the day's file is found whatever the letter case of its extension.
TEST_F(StatisticsFileTest, ADayFileOfAnyLetterCaseIsRead) {
  WriteSmallDay();
  const std::string today = Folder() + StatisTicsData::TodayName() + ".pqs";
  for (const char* name : {"20240315.pqs", "20240315.PQS", "20240315.Pqs"}) {
    SCOPED_TRACE(name);
    std::filesystem::copy_file(today, Folder() + name);
    StatisTicsData reader(0);
    ASSERT_EQ(reader.Open("20240315"), 1);
    EXPECT_EQ(reader.GetRecordCount(), 2);
    SYSTEMTIME time{};
    CStatisticsRecord record;
    ASSERT_EQ(reader.ReadAt("20240315", 1, &time, &record), 900);
    EXPECT_EQ(record.currRms[1][1], 6.5f);
    float block[12];
    ASSERT_EQ(reader.ReadNBytes("20240315", 52, 48, &time, block), 48);
    EXPECT_EQ(block[4], 5.5f);
    std::filesystem::remove(Folder() + name);
  }
  // A folder of that name is no day file.
  std::filesystem::create_directory(Folder() + "20240316.PQS");
  StatisTicsData reader(0);
  EXPECT_EQ(reader.Open("20240316"), 0);
}

// A named day takes one write; the next goes to today's file again.
TEST_F(StatisticsFileTest, WriteToANamedDay) {
  StatisTicsData writer(1);
  writer.SetFileName(StatisTicsData::DayName(SYSTEMTIME{2024, 3, 5, 15, 0, 0, 0, 0}));
  ASSERT_EQ(writer.Write(TimeOfDay(0, 0, 0, 0)), 900);
  ASSERT_EQ(writer.Write(TimeOfDay(0, 1, 0, 0)), 900);
  EXPECT_EQ(std::filesystem::file_size(Folder() + "20240315.pqs"), 80u + 900);
  EXPECT_EQ(std::filesystem::file_size(Folder() + StatisTicsData::TodayName() + ".pqs"), 80u + 900);
}

TEST_F(StatisticsFileTest, WriteFailsCleanlyWhenTheFolderCannotBeMade) {
  WriteAll(card_ + "export", {1});
  StatisTicsData writer(1);
  EXPECT_EQ(writer.Write(TimeOfDay(1, 0, 0, 0)), -1);
  EXPECT_FALSE(writer.IsOpen());
}

}  // namespace
