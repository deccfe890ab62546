#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <board/ioctl.h>
#include <board/panel.h>

#include "device_folder.h"
#include "core/indicator_lamps.h"
#include "core/relay_control.h"
#include "test_callback.h"

namespace {

using Heard = std::vector<std::pair<uint32_t, uint32_t>>;

class Listener {
 public:
  TestCallback<IoStateRecord> callback{[this](IoStateRecord* record) {
    std::lock_guard lock(mutex_);
    heard_.emplace_back(record->channel, record->state);
    changed_.notify_all();
  }};
  bool WaitFor(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return heard_.size() >= count; });
  }
  Heard heard() {
    std::lock_guard lock(mutex_);
    return heard_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  Heard heard_;
};

class RelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board::test::ClearDeviceFolder();
    CRelayManager::GetInstance()->Release();
    board::ResetDevices();
    ASSERT_EQ(manager_->Init(), 1);
    manager_->OnInputChanged();  // the cached inputs follow the freshly reset board
  }
  void TearDown() override { manager_->Release(); }

  CRelayManager* manager_ = CRelayManager::GetInstance();
};

TEST_F(RelayTest, OutputListenersHearOnlyChanges) {
  Listener first, second;
  manager_->AddListener(&first.callback);
  manager_->AddListener(&second.callback);
  EXPECT_EQ(manager_->SetOutput(0, 0), 0);  // already off
  EXPECT_EQ(manager_->SetOutput(0, 1), 1);
  EXPECT_TRUE(board::Pins().Pin(105));
  EXPECT_EQ(manager_->SetOutput(0, 1), 0);
  EXPECT_EQ(manager_->SetOutput(1, 1), 1);
  EXPECT_TRUE(board::Pins().Pin(106));
  EXPECT_EQ(first.heard(), (Heard{{0, 1}, {1, 1}}));
  EXPECT_EQ(second.heard(), (Heard{{0, 1}, {1, 1}}));
  EXPECT_EQ(GetRelayOutputState(0), 1u);
  EXPECT_EQ(manager_->GetState(1), 1u);
  EXPECT_EQ(manager_->SetOutputDirect(0, 0), 1);  // no listener hears it
  EXPECT_FALSE(board::Pins().Pin(105));
  EXPECT_EQ(first.heard().size(), 2u);
}

TEST_F(RelayTest, InputListenersHearEachChangedInputInOrder) {
  Listener listener;
  manager_->AddListener(&listener.callback);
  board::Inputs().SetInputs(true, true);
  ASSERT_TRUE(listener.WaitFor(2));
  board::Inputs().SetInput(1, false);
  ASSERT_TRUE(listener.WaitFor(3));
  EXPECT_EQ(listener.heard(), (Heard{{2, 1}, {3, 1}, {3, 0}}));
  EXPECT_EQ(manager_->GetState(2), 1u);
  EXPECT_EQ(manager_->GetState(3), 0u);
  // A wake-up with nothing changed tells nobody.
  manager_->OnInputChanged();
  EXPECT_EQ(listener.heard().size(), 3u);
}

TEST_F(RelayTest, SecondInitKeepsWatchingTheInputs) {
  Listener listener;
  manager_->AddListener(&listener.callback);
  ASSERT_EQ(manager_->Init(), 1);
  board::Inputs().SetInput(0, true);
  ASSERT_TRUE(listener.WaitFor(1));
  EXPECT_EQ(listener.heard(), (Heard{{2, 1}}));
}

// A listener's owner may go once RemoveListener returned: a call already running in the input
// thread ends first, and none starts afterwards.
TEST_F(RelayTest, RemoveListenerWaitsForARunningCall) {
  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false, release = false, returned = false;
  int calls = 0;
  TestCallback<IoStateRecord> slow{[&](IoStateRecord*) {
    std::unique_lock lock(mutex);
    ++calls;
    inside = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
  }};
  manager_->AddListener(&slow);
  board::Inputs().SetInput(0, true);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return inside; }));
  }
  std::thread remover([&] {
    manager_->RemoveListener(&slow);
    std::lock_guard lock(mutex);
    returned = true;
    changed.notify_all();
  });
  {
    std::unique_lock lock(mutex);
    // The call is still running: the removal must not have returned.
    EXPECT_FALSE(changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return returned; }));
    release = true;
    changed.notify_all();
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return returned; }));
  }
  remover.join();
  EXPECT_EQ(manager_->SetOutput(0, 1), 1);
  EXPECT_EQ(calls, 1);
}

// A listener that removes itself during its own call does not wait for itself.
TEST_F(RelayTest, ListenerMayRemoveItselfDuringItsCall) {
  CRelayManager* manager = manager_;
  TestCallback<IoStateRecord>* self = nullptr;
  int calls = 0;
  TestCallback<IoStateRecord> once{[&](IoStateRecord*) {
    ++calls;
    manager->RemoveListener(self);
  }};
  self = &once;
  manager_->AddListener(&once);
  EXPECT_EQ(manager_->SetOutput(1, 1), 1);
  EXPECT_EQ(manager_->SetOutput(1, 0), 1);
  EXPECT_EQ(calls, 1);
}

TEST_F(RelayTest, InitSwitchesBothRelaysOffAndRegistersTheInputs) {
  EXPECT_TRUE(board::Inputs().Registered(0));
  EXPECT_TRUE(board::Inputs().Registered(1));
  manager_->SetOutput(1, 1);
  manager_->Release();
  EXPECT_FALSE(board::Inputs().Registered(0));
  ASSERT_EQ(manager_->Init(), 1);
  EXPECT_FALSE(board::Pins().Pin(106));
  EXPECT_EQ(manager_->GetState(1), 0u);
}

TEST(RelayControl, InitFailsWithoutTheDrivers) {
  board::ResetDevices();
  CRelayControl control;
  board::Inputs().FailOpens(1);
  EXPECT_EQ(control.Init(), 0);
  board::Inputs().FailIoControls(board::gin::kRegister, 1);
  EXPECT_EQ(control.Init(), 0);
  EXPECT_EQ(control.Init(), 1);
  EXPECT_EQ(control.WaitInput(0), -1);
  control.Interrupt();
  EXPECT_EQ(control.WaitInput(0), CRelayControl::kWaitInterrupted);
}

TEST(IndicatorLamps, LampsMapToLinesEightToThirteen) {
  board::ResetDevices();
  SetIndicatorLamp(0);
  SetIndicatorLamp(5);
  EXPECT_TRUE(board::Lamps().Line(8));
  EXPECT_TRUE(board::Lamps().Line(13));
  uint64_t sent = board::Lamps().IoControlCount(0);
  SetIndicatorLamp(6);
  ResetIndicatorLamp(-1);
  EXPECT_EQ(board::Lamps().IoControlCount(0), sent);
  ResetIndicatorLamp(5);
  EXPECT_FALSE(board::Lamps().Line(13));
  ResetAllIndicatorLamps();
  EXPECT_FALSE(board::Lamps().Line(8));
  EXPECT_EQ(Key1Ioctl(99, board::key::kLampOn), 0);  // the driver refuses the line
}

}  // namespace
