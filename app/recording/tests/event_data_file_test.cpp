// Event data files against files laid out by python3 (struct, utf-16-le, crcmod's Maxim
// CRC-8): data/make_event_data_file.py.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "recording/event_data_file.h"
#include "temp_device_dir.h"

namespace {

class EventDataTest : public ::testing::Test {
 protected:
  EventDataTest() : m_Folder(m_Device.StorageCard() + "export/EventData/") {}

  // The python fixture `name` in the event data folder, or at `path`.
  void Make(const std::string& path, const std::string& monitor, int count, const std::string& cut = "") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::string command = std::string("/usr/bin/python3 ") + RECORDING_TEST_DATA + "/make_event_data_file.py '" +
                                path + "' '" + monitor + "' " + std::to_string(count) + " " + cut;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Record k of the fixture, to be written by our writer.
  struct Blocks {
    std::vector<uint32_t> block1, block2;
  };
  static EventDataRecord FixtureRecord(int k, Blocks* blocks) {
    EventDataRecord record;
    for (int i = 0; i < 8; ++i) record.header.producer[i] = static_cast<uint8_t>(k + i);
    record.header.time1 = 0x3E776ED7;
    record.header.time2 = 0x1234 + static_cast<uint32_t>(k);
    record.header.length1 = static_cast<uint32_t>(5 + 7 * k);
    record.header.length2 = static_cast<uint32_t>(3 * k);
    record.header.producer2[0] = static_cast<uint8_t>(0xA0 + k);
    record.header.producer2[1] = static_cast<uint8_t>(0xB0 + k);
    record.header.kind = static_cast<uint32_t>(1 + k % 2);
    blocks->block1.assign((record.header.length1 + 3) / 4, 0);
    blocks->block2.assign((record.header.length2 + 3) / 4, 0);
    auto* b1 = reinterpret_cast<uint8_t*>(blocks->block1.data());
    auto* b2 = reinterpret_cast<uint8_t*>(blocks->block2.data());
    for (uint32_t i = 0; i < record.header.length1; ++i) b1[i] = static_cast<uint8_t>((3 * k + i) % 256);
    for (uint32_t i = 0; i < record.header.length2; ++i) b2[i] = static_cast<uint8_t>((255 - i) % 256);
    record.block1 = blocks->block1.data();
    record.block2 = record.header.length2 > 0 ? blocks->block2.data() : nullptr;
    return record;
  }

  TempDeviceDir m_Device;
  std::string m_Folder;
};

TEST_F(EventDataTest, WriterMatchesTheFixtureByteForByte) {
  CEventDataWriter writer;
  writer.SetMonitorName(u"监测", 2);
  writer.SetMonitorName(std::u16string(260, u'x').c_str(), 260);  // too long: kept
  for (int k = 0; k < 3; ++k) {
    Blocks blocks;
    EventDataRecord record = FixtureRecord(k, &blocks);
    EXPECT_EQ(writer.WriteRecord(&record), 32 + 5 + 7 * k + 3 * k) << k;
  }
  const std::string today = EventDataPath(nullptr);
  Make(m_Device.Path() + "expected", "监测", 3);
  const std::string written = Bytes(today);
  EXPECT_EQ(written, Bytes(m_Device.Path() + "expected"));
  // The two-character name: u32 8, the name, U+000A, U+0000; the first record at 12.
  EXPECT_EQ(written.substr(0, 12), std::string("\x08\0\0\0\xd1\x76\x4b\x6d\n\0\0\0", 12));
}

TEST_F(EventDataTest, EmptyRecordAndEmptyNameStillReadBack) {
  CEventDataWriter writer;
  EventDataRecord record;
  record.header.kind = 2;
  EXPECT_EQ(writer.WriteRecord(&record), 32);
  const std::string written = Bytes(EventDataPath(nullptr));
  ASSERT_EQ(written.size(), 8u + 32u);
  EXPECT_EQ(written.substr(0, 8), std::string("\x04\0\0\0\n\0\0\0", 8));
  EXPECT_EQ(written[8 + 26], 0);
  EXPECT_EQ(written[8 + 27], 0);
  CEventDataFile reader;
  ASSERT_EQ(reader.Open(nullptr), 1);
  EXPECT_EQ(reader.CountRecords(nullptr), 1);
  EventDataRecord back;
  EXPECT_EQ(reader.ReadRecordAt(&back, 0, nullptr), 32);
  EXPECT_EQ(back.header.kind, 2u);
  EXPECT_EQ(back.header.time1, record.header.time1);
}

TEST_F(EventDataTest, CountsOfFiles) {
  const std::pair<int, const char*> cases[] = {{3, "three"}, {0, "none"}};
  for (const auto& [count, name] : cases) {
    Make(m_Folder + name, "Monitor", count);
    CEventDataFile reader;
    EXPECT_EQ(reader.CountRecords(name), count) << name;
  }
  CEventDataFile reader;
  EXPECT_EQ(reader.CountRecords("19991231"), -1);
  EXPECT_EQ(reader.Open("19991231"), 0);
}

TEST_F(EventDataTest, ReadsRecordsByIndex) {
  Make(m_Folder + "20261217", "监测点名", 4);
  CEventDataFile reader;
  ASSERT_EQ(reader.Open("20261217"), 1);
  char name[CEventDataFile::kMonitorNameBytes];
  EXPECT_EQ(reader.GetMonitorName(name, 260), 10);           // four characters and the line feed
  EXPECT_STREQ(name, "\xbc\xe0\xb2\xe2\xb5\xe3\xc3\xfb\n");  // GBK
  EXPECT_EQ(reader.GetMonitorName(name, 3), 3);
  for (int k : {3, 0, 2, 1}) {
    Blocks expected;
    const EventDataRecord want = FixtureRecord(k, &expected);
    EventDataRecord record;
    ASSERT_EQ(reader.ReadRecordAt(&record, k, "20261217"), 32 + 5 + 7 * k + 3 * k) << k;
    EXPECT_EQ(std::memcmp(record.header.producer, want.header.producer, 8), 0);
    EXPECT_EQ(record.header.time2, want.header.time2);
    EXPECT_EQ(record.header.kind, want.header.kind);
    EXPECT_EQ(std::memcmp(record.block1, want.block1, want.header.length1), 0) << k;
    if (k > 0) {
      EXPECT_EQ(std::memcmp(record.block2, want.block2, want.header.length2), 0) << k;
    }
    CEventDataFile::FreeRecord(record.block1);
    CEventDataFile::FreeRecord(record.block2);
  }
  EventDataRecord record;
  EXPECT_EQ(reader.ReadRecordAt(&record, 4, "20261217"), CEventDataFile::kIndexOutOfRange);
  EXPECT_EQ(reader.ReadRecordAt(&record, -1, "20261217"), CEventDataFile::kIndexOutOfRange);
  // Seek to the first record (n = 2 x (4 + 2)) and skip it.
  EXPECT_EQ(reader.Seek(0, -5), 4 + 12);
  EXPECT_EQ(reader.SkipRecord(&record), 32);
  EXPECT_EQ(reader.Tell(), 4 + 12 + 32 + 5);
}

// Lengths that reach past the file fail the read without allocating them.
TEST_F(EventDataTest, LengthsBeyondTheFile) {
  struct Case {
    const char* cut;
    int result;
  };
  for (const Case& c : {Case{"block1", -32}, Case{"block2", -(32 + 5 + 7)}}) {
    Make(m_Folder + c.cut, "M", 2, c.cut);
    CEventDataFile reader;
    ASSERT_EQ(reader.Open(c.cut), 1);
    EXPECT_EQ(reader.CountRecords(c.cut), 1) << c.cut;  // the whole records only
    reader.Seek(0, 0);
    EventDataRecord record;
    EXPECT_EQ(reader.SkipRecord(&record), 32);
    EXPECT_EQ(reader.ReadRecord(&record), c.result) << c.cut;
    EXPECT_EQ(record.block1, nullptr);
    EXPECT_EQ(record.block2, nullptr);
  }
  Make(m_Folder + "header", "M", 1, "header");
  CEventDataFile reader;
  EXPECT_EQ(reader.Open("header"), 0);
  EXPECT_EQ(reader.CountRecords("header"), 0);
}

TEST_F(EventDataTest, WriterWithoutFolderReportsOpenFailure) {
  std::filesystem::create_directories(m_Device.StorageCard());
  std::ofstream(m_Device.StorageCard() + "export") << "not a folder";
  CEventDataWriter writer;
  EventDataRecord record;
  EXPECT_EQ(writer.WriteRecord(&record), CEventDataWriter::kOpenFailed);
}

}  // namespace
