#include <gtest/gtest.h>

#include <board/panel.h>

#include "alarm_output_state.h"
#include "device_folder.h"
#include "param_records.h"
#include "relay_control.h"

namespace {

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

TEST(AlarmOutputTexts, TransientNames) {
  EXPECT_EQ(CAlarmOutputState::GetTransientName(0), "电压暂升");
  EXPECT_EQ(CAlarmOutputState::GetTransientName(3), "冲击电流");
  EXPECT_EQ(CAlarmOutputState::GetTransientName(4), "");
  EXPECT_EQ(CAlarmOutputState::GetTransientName(-1), "");
}

}  // namespace
