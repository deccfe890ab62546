// SOE day files read back as the event list reads them, from files laid out by python3 struct
// (data/make_soe_file.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "recording/soe_data.h"
#include "temp_device_dir.h"

namespace {

constexpr int kHeader = 19;

class SoeReadTest : public ::testing::Test {
 protected:
  SoeReadTest() : m_Folder(m_Device.StorageCard() + "export/SOE/") { std::filesystem::create_directories(m_Folder); }

  // Lays out `name` with `count` records and `torn` bytes of one more.
  void Make(const std::string& name, int count, int torn, const std::string& headerLength = "") {
    const std::string command = std::string("/usr/bin/python3 ") + RECORDING_TEST_DATA + "/make_soe_file.py '" +
                                m_Folder + name + "' " + std::to_string(count) + " " + std::to_string(torn) + " " +
                                headerLength;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::string Bytes(const std::string& name) const {
    std::ifstream in(m_Folder + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  TempDeviceDir m_Device;
  std::string m_Folder;
};

TEST_F(SoeReadTest, CountsWholeRecordsBehindTheHeader) {
  struct Case {
    int count, torn, expected;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{0, 35, 0}, Case{4, 17, 4}, Case{9, 1, 9}}) {
    Make("count.soe", c.count, c.torn);
    SOEDATA file;
    EXPECT_EQ(file.GetRecordCount("count.soe"), c.expected) << c.count << "+" << c.torn;
    EXPECT_EQ(file.ReadBasicInfo(), kHeader);
    EXPECT_EQ(file.GetMonitorName(), u"Default Monitor");
  }
  EXPECT_EQ(std::filesystem::file_size(m_Folder + "count.soe"), 19u + 36 * 9 + 1);
}

// A day file over several pages: the last n records are the bytes at 19 + 36 (count - n),
// whatever page boundary that offset falls on; a torn tail shifts nothing.
TEST_F(SoeReadTest, ReadLastTakesTheTailOfALongFile) {
  constexpr int kCount = 700;  // 25,219 bytes: seven pages of 4 KiB
  for (int torn : {0, 20}) {
    Make("20261217.soe", kCount, torn);
    const std::string bytes = Bytes("20261217.soe");
    for (int n : {1, 2, 113, 114, 699, 700}) {
      std::vector<SoeRecord> records(static_cast<size_t>(n));
      SOEDATA file;
      EXPECT_EQ(file.ReadLast("20261217.soe", n, records.data()), kCount) << n;
      EXPECT_EQ(std::memcmp(records.data(), bytes.data() + kHeader + 36 * (kCount - n), 36 * static_cast<size_t>(n)), 0)
          << "n " << n << " torn " << torn;
      EXPECT_EQ(records.back().harmOrder, kCount - 1);
    }
  }
}

TEST_F(SoeReadTest, SequentialAndWholeReadsAgree) {
  Make("20261216.soe", 40, 9);
  std::vector<SoeRecord> all(40);
  SOEDATA whole;
  ASSERT_EQ(whole.ReadAll("20261216.soe", all.data()), 40);
  SOEDATA sequence;
  SoeRecord record;
  ASSERT_EQ(sequence.ReadFirst("20261216.soe", &record), 36);
  int k = 0;
  do {
    EXPECT_EQ(std::memcmp(&record, &all[static_cast<size_t>(k)], 36), 0) << k;
    EXPECT_EQ(record.harmOrder, k);
    EXPECT_EQ(record.type, 1 + k % 21);
    EXPECT_FLOAT_EQ(record.value, k / 4.0f);
    ++k;
  } while (sequence.ReadNext(&record) == 36);
  EXPECT_EQ(k, 40);
  // ReadLast counts from where the sequential read stands.
  EXPECT_EQ(sequence.ReadLast("20261216.soe", 1, &record), 0);
}

TEST_F(SoeReadTest, UnreadableFilesReportNoRecords) {
  SoeRecord records[2];
  SOEDATA missing;
  EXPECT_EQ(missing.Open("19991231.soe"), 0);
  EXPECT_EQ(missing.GetRecordCount("19991231.soe"), 0);
  EXPECT_EQ(missing.ReadLast("19991231.soe", 1, records), 0);
  EXPECT_EQ(missing.ReadFirst("19991231.soe", records), -1);

  // A header length beyond the file.
  Make("long.soe", 2, 0, "100000");
  SOEDATA file;
  EXPECT_EQ(file.Open("long.soe"), 1);
  EXPECT_EQ(file.ReadBasicInfo(), -1);
  EXPECT_EQ(file.GetRecordCount("long.soe"), 0);
  EXPECT_EQ(file.ReadLast("long.soe", 2, records), 0);
  EXPECT_EQ(file.ReadAll("long.soe", records), 0);
}

TEST_F(SoeReadTest, WriterCutsATornTailBeforeItAppends) {
  Make(SOEDATA::TodayFileName(), 3, 30);
  SoeRecord record;
  record.type = 11;
  record.value = 7.25f;
  SOEDATA writer;
  ASSERT_EQ(writer.Write({}, &record), 36);
  writer.Close();
  EXPECT_EQ(std::filesystem::file_size(m_Folder + SOEDATA::TodayFileName()), 19u + 4 * 36);
  SoeRecord last;
  SOEDATA reader;
  EXPECT_EQ(reader.ReadLast({}, 1, &last), 4);
  EXPECT_EQ(std::memcmp(&last, &record, 36), 0);
}

TEST(SoeTextTest, LinesOfTheEventList) {
  struct Case {
    int32_t type, begin, order;
    float value;
    const char* text;
  };
  const Case cases[] = {
      {1, 1, 0, 50.5f, "频率上越限开始,越限值:50.50"},
      {13, 0, 5, 3.2f, "第5次谐波电压含有率越限结束,结束值:3.20"},
      {14, 0, 7, 1.25f, "第7次谐波电流越限结束,结束值:1.25"},
      {11, 1, 0, 7.04f, "电压总畸变越限开始,越限值:7.04"},
      {21, 1, -1, -1.0f, "电压波动越限开始,越限值:-1.00"},
      {23, 0, 2, 0.0f, "未知告警类型23,越限值:0.00"},
      {8, 1, 0, 1.0f, "未知告警类型8,越限值:1.00"},
      {22, 1, 0, 2.5f, "未知告警类型22,越限值:2.50"},
      {26, 1, -1, -1.0f, "未知告警类型26,越限值:-1.00"},
  };
  for (const Case& c : cases) {
    SoeRecord record;
    record.type = c.type;
    record.begin = c.begin;
    record.harmOrder = c.order;
    record.value = c.value;
    EXPECT_EQ(FormatSoeText(record), c.text) << c.type;
  }
  const std::pair<int32_t, const char*> phases[] = {{0, "L1"}, {1, "L2"}, {2, "L3"}, {-1, "Unknown"}, {3, "Unknown"}};
  for (const auto& [phase, label] : phases) {
    SoeRecord record;
    record.phase = phase;
    EXPECT_EQ(GetPhaseLabel(record), label) << phase;
  }
}

}  // namespace
