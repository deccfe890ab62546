#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <board/panel.h>

#include "core/alarm_output_state.h"
#include "foundation/alarm_type_names.h"
#include "device_folder.h"
#include "foundation/param_mgr.h"
#include "foundation/param_records.h"
#include "program_dir.h"
#include "core/relay_control.h"
#include "test_callback.h"

namespace {

[[maybe_unused]] const auto* const kProgramDir =
    kxtest::AddProgramDir("kxcore-", [](const auto& dir) { dir.Copy(KX_SHIPPED_CONFIG); });

class AlarmOutputStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CRelayManager::GetInstance()->Release();
    board::test::FreshBoard();
    ASSERT_EQ(CRelayManager::GetInstance()->Init(), 1);
    ASSERT_EQ(state_->Reset(), 1);
  }
  void TearDown() override { CRelayManager::GetInstance()->Release(); }

  // Relay 1 selects the given rows of the steady-state list and closes (0) on an alarm.
  void Select(std::initializer_list<int> rows, int32_t actionType = 0) {
    RELAYITEM item{};
    for (int row : rows) item.steadyEventList[row] = 1;
    item.actionType = actionType;
    state_->ApplyRelayConfig(item);
  }

  CAlarmOutputState* state_ = CAlarmOutputState::GetInstance();
};

TEST_F(AlarmOutputStateTest, ResetDrivesBothRelaysToOne) {
  for (int relay = 0; relay < 2; ++relay) {
    EXPECT_EQ(GetRelayOutputState(relay), 1u);
    const RelayActionRecord& record = state_->GetChannel(relay);
    EXPECT_EQ(record.valid, 1u);
    EXPECT_EQ(record.action, CAlarmOutputState::kActionReset);
    EXPECT_EQ(record.state, 1u);
  }
  EXPECT_TRUE(board::Pins().Pin(105));
  EXPECT_TRUE(board::Pins().Pin(106));
  state_->ClearAction(0);
  EXPECT_EQ(state_->GetChannel(0).valid, 0u);
}

TEST_F(AlarmOutputStateTest, RelayIsReleasedWhenTheLastEventOfItsTypeEnds) {
  Select({4});  // row 4: event type 3
  state_->OnEvent(3, 1);
  EXPECT_EQ(GetRelayOutputState(1), 0u);
  EXPECT_EQ(state_->GetChannel(1).action, CAlarmOutputState::kActionSet);
  EXPECT_EQ(state_->GetChannel(1).eventType, 3u);
  state_->OnEvent(3, 1);
  state_->OnEvent(3, 0);
  EXPECT_EQ(GetRelayOutputState(1), 0u);  // one type-3 event still active
  EXPECT_EQ(state_->GetActiveCount(3), 1);
  state_->OnEvent(3, 0);
  EXPECT_EQ(GetRelayOutputState(1), 1u);
  EXPECT_EQ(state_->GetChannel(1).action, CAlarmOutputState::kActionRelease);
  EXPECT_EQ(state_->GetActiveMask(1), 0u);
}

TEST_F(AlarmOutputStateTest, ReleaseWaitsForEverySelectedType) {
  Select({0, 1});  // types 1 and 7
  state_->OnEvent(1, 1);
  state_->OnEvent(7, 1);
  state_->OnEvent(1, 0);
  EXPECT_EQ(GetRelayOutputState(1), 0u);
  state_->OnEvent(7, 0);
  EXPECT_EQ(GetRelayOutputState(1), 1u);
}

TEST_F(AlarmOutputStateTest, UnselectedTypesOnlyCount) {
  Select({4});
  state_->OnEvent(5, 1);
  state_->OnEvent(1, 1);
  EXPECT_EQ(state_->GetActiveCount(5), 1);
  EXPECT_EQ(state_->GetActiveCount(1), 1);
  EXPECT_EQ(GetRelayOutputState(1), 1u);
  EXPECT_EQ(state_->GetChannel(1).action, CAlarmOutputState::kActionReset);
}

TEST_F(AlarmOutputStateTest, ConfigurationChangeFollowsTheActiveEvents) {
  state_->OnEvent(8, 1);  // active, not selected yet
  Select({3});            // row 3: type 8
  EXPECT_EQ(GetRelayOutputState(1), 0u);
  EXPECT_EQ(state_->GetChannel(1).eventType, 8u);
  Select({});
  EXPECT_EQ(GetRelayOutputState(1), 1u);
  EXPECT_EQ(state_->GetChannel(1).action, CAlarmOutputState::kActionRelease);
  // An action type of 1 means the relay already stands in the alarm state: nothing to drive.
  Select({3}, 1);
  EXPECT_EQ(state_->GetChannel(1).action, CAlarmOutputState::kActionRelease);
  EXPECT_EQ(state_->GetActiveMask(1), 1u << 8);
}

// Every row stands for the event its caption names; rows 8 to 10 are the harmonic voltage
// content (13), the voltage THD (11) and the harmonic current (14).
TEST_F(AlarmOutputStateTest, EachRowDrivesTheRelayForItsCaptionsEvent) {
  const int kRowEvent[11] = {1, 7, 2, 8, 3, 9, 4, 10, 13, 11, 14};
  for (int row = 0; row < 11; ++row) {
    Select({row});
    for (int other : {1, 2, 3, 4, 7, 11, 13, 14}) {
      if (other == kRowEvent[row]) continue;
      state_->OnEvent(other, 1);
      EXPECT_EQ(GetRelayOutputState(1), 1u) << "row " << row << " event " << other;
      state_->OnEvent(other, 0);
    }
    state_->OnEvent(kRowEvent[row], 1);
    EXPECT_EQ(GetRelayOutputState(1), 0u) << "row " << row;
    EXPECT_EQ(state_->GetChannel(1).eventType, uint32_t(kRowEvent[row]));
    state_->OnEvent(kRowEvent[row], 0);
    EXPECT_EQ(GetRelayOutputState(1), 1u) << "row " << row;
  }
}

// The relay page clears action records and reloads the configuration in the UI thread while the
// event writer delivers events: an operation from another thread waits until an event being
// handled is done (here: while the event drives relay 2, a reader in another thread is held).
TEST_F(AlarmOutputStateTest, OtherThreadsWaitForAnEventInProgress) {
  Select({0});  // type 1
  std::mutex mutex;
  std::condition_variable changed;
  bool read = false, readDuringEvent = true;
  std::thread reader;
  TestCallback<IoStateRecord> duringDrive{[&](IoStateRecord* record) {
    if (record->channel != 1 || reader.joinable()) return;
    reader = std::thread([&] {
      state_->ClearAction(0);
      std::lock_guard lock(mutex);
      read = true;
      changed.notify_all();
    });
    std::unique_lock lock(mutex);
    readDuringEvent = changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return read; });
  }};
  CRelayManager::GetInstance()->AddListener(&duringDrive);
  state_->OnEvent(1, 1);
  CRelayManager::GetInstance()->RemoveListener(&duringDrive);
  ASSERT_TRUE(reader.joinable());
  reader.join();
  EXPECT_FALSE(readDuringEvent);
  EXPECT_TRUE(read);
  EXPECT_EQ(GetRelayOutputState(1), 0u);
  state_->OnEvent(1, 0);
  EXPECT_EQ(GetRelayOutputState(1), 1u);
}

TEST_F(AlarmOutputStateTest, WiringChangeResetsEverything) {
  Select({4});
  state_->OnEvent(3, 1);
  ASSERT_EQ(GetRelayOutputState(1), 0u);
  EXPECT_EQ(state_->OnEvent(CAlarmOutputState::kWiringChange, 1), 1);
  EXPECT_EQ(GetRelayOutputState(1), 1u);
  EXPECT_EQ(state_->GetChannel(1).action, CAlarmOutputState::kActionReset);
  EXPECT_EQ(state_->GetChannel(0).action, CAlarmOutputState::kActionReset);
  EXPECT_EQ(state_->GetActiveCount(3), 0);
  EXPECT_EQ(state_->GetActiveMask(1), 0u);
}

TEST_F(AlarmOutputStateTest, TypesOutsideTheCountTableAreRefused) {
  EXPECT_EQ(state_->OnEvent(30, 1), 0);
  EXPECT_EQ(state_->OnEvent(-1, 1), 0);
  EXPECT_EQ(state_->OnEvent(29, 1), 1);
  EXPECT_EQ(state_->GetActiveCount(29), 1);
}

// Relay 1's entry of the configuration store drives the selection; relay 0's is not read.
TEST_F(AlarmOutputStateTest, LoadRelayConfigReadsRelayOnesEntry) {
  CParamMgr* params = CParamMgr::GetInstance();
  ASSERT_NE(params, nullptr);
  RELAYPARAM relay{};
  relay.relay[0].steadyEventList[6] = 1;  // type 4, relay 0 only
  relay.relay[1].steadyEventList[4] = 1;  // type 3
  relay.relay[1].actionType = 0;
  RELAYPARAM shipped;
  params->GetRelayParam(&shipped);
  params->SetRelayParam(relay);
  state_->OnEvent(4, 1);
  state_->OnEvent(3, 1);
  ASSERT_EQ(GetRelayOutputState(1), 1u);  // nothing selected yet
  ASSERT_EQ(state_->LoadRelayConfig(), 1);
  EXPECT_EQ(GetRelayOutputState(1), 0u);
  EXPECT_EQ(state_->GetActiveMask(1), 1u << 3);
  EXPECT_EQ(GetRelayOutputState(0), 1u);
  params->SetRelayParam(shipped);
}

TEST(AlarmOutputTexts, TransientNames) {
  EXPECT_EQ(CAlarmOutputState::GetTransientName(0), "电压暂升");
  EXPECT_EQ(CAlarmOutputState::GetTransientName(3), "冲击电流");
  EXPECT_EQ(CAlarmOutputState::GetTransientName(4), "");
  EXPECT_EQ(CAlarmOutputState::GetTransientName(-1), "");
}

}  // namespace

namespace {

TEST(AlarmTypeNames, SeventeenCodedTypes) {
  struct Row {
    int code;
    const char* text;
  };
  const Row rows[] = {
      {1, "频率上越限"},
      {2, "频率下越限"},
      {3, "电压上偏差越限"},
      {4, "电压下偏差越限"},
      {5, "短闪变越限"},
      {6, "长闪变越限"},
      {7, "电压负序不平衡度越限"},
      {11, "电压总畸变越限"},
      {13, "谐波电压含有率越限"},
      {14, "谐波电流越限"},
      {15, "电压上越限"},
      {16, "电压下越限"},
      {17, "电流上越限"},
      {18, "电流下越限"},
      {19, "电压有效值变化量上越限"},
      {20, "电压有效值变化量下越限"},
      {21, "电压波动越限"},
  };
  for (const Row& row : rows) EXPECT_EQ(GetAlarmTypeName(row.code), row.text) << row.code;
  EXPECT_EQ(g_AlarmTypeNames.size(), 17u);
  for (int code : {0, 8, 9, 10, 12, 22, 23, 25, 26, -1}) EXPECT_EQ(GetAlarmTypeName(code), "") << code;
  EXPECT_EQ(CAlarmOutputState::GetInstance()->GetEventText(3), "电压上偏差越限");
}

}  // namespace
