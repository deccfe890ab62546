#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "recording/soe_data.h"
#include "temp_device_dir.h"

namespace {

int g_Seen = 0;
void CountRecord(const SoeRecord*) { ++g_Seen; }

TEST(SoeDataTest, SecondWriterAppendsBehindTheOneHeader) {
  TempDeviceDir device;
  const std::string card = device.StorageCard();
  SoeRecord record;
  record.type = 2;
  for (int i = 0; i < 2; ++i) {
    SOEDATA file;  // one object per batch
    EXPECT_EQ(file.Write({}, &record), 36);
    EXPECT_EQ(file.Write({}, &record), 36);
  }
  EXPECT_EQ(std::filesystem::file_size(card + "export/SOE/" + SOEDATA::TodayFileName()), 19u + 4 * 36);
}

TEST(SoeDataTest, FailedWriteIsReportedAndListenersStillSeeTheRecord) {
  TempDeviceDir device;
  const std::string card = device.StorageCard();
  std::ofstream(card + "export") << "not a folder";
  EXPECT_EQ(AddSoeWriteListener(&CountRecord), 1);
  EXPECT_EQ(AddSoeWriteListener(&CountRecord), 0);
  SoeRecord record;
  SOEDATA file;
  EXPECT_EQ(file.Write({}, &record), -1);
  EXPECT_EQ(g_Seen, 1);
  EXPECT_EQ(RemoveSoeWriteListener(&CountRecord), 1);
  EXPECT_EQ(RemoveSoeWriteListener(&CountRecord), 0);
}

}  // namespace
