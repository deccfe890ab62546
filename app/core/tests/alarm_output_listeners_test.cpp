#include <gtest/gtest.h>

#include <filesystem>

#include "core/alarm_output_listeners.h"
#include "core/alarm_output_state.h"
#include "recording/soe_data.h"
#include "temp_device_dir.h"

namespace {

uintmax_t g_SizeSeen = 0;
std::string g_Path;
// Registered after the alarm listener: sees the file as it was before the append.
void NoteFileSize(const SoeRecord*) {
  std::error_code ec;
  g_SizeSeen = std::filesystem::exists(g_Path, ec) ? std::filesystem::file_size(g_Path, ec) : 0;
}

TEST(AlarmOutputListenersTest, EveryWrittenRecordReachesTheOutputStateFirst) {
  TempDeviceDir device;
  g_Path = device.StorageCard() + "export/SOE/" + SOEDATA::TodayFileName();
  ASSERT_EQ(CAlarmEventListener::GetInstance()->Register(), 1);
  AddSoeWriteListener(&NoteFileSize);
  CAlarmOutputState* state = CAlarmOutputState::GetInstance();
  const int before = state->GetActiveCount(5);
  SoeRecord record;
  record.type = 5;
  record.begin = 1;
  SOEDATA file;
  ASSERT_EQ(file.Write({}, &record), 36);
  EXPECT_EQ(state->GetActiveCount(5), before + 1);
  EXPECT_EQ(g_SizeSeen, 0u);
  ASSERT_EQ(file.Write({}, &record), 36);
  EXPECT_EQ(g_SizeSeen, 19u + 36u);
  record.begin = 0;
  file.Write({}, &record);
  file.Write({}, &record);
  EXPECT_EQ(state->GetActiveCount(5), before);
}

TEST(AlarmOutputListenersTest, AdapterAcceptsRecordStatesAndWriteNotifications) {
  CDataEventSink* sink = CAlarmOutputAdapter::GetInstance();
  EXPECT_EQ(sink->OnRecordState(41, 1), 1);
  EXPECT_EQ(sink->OnComtradeWriteBegin(2), 1);
  EXPECT_EQ(sink->OnComtradeWriteEnd(2), 1);
}

}  // namespace
