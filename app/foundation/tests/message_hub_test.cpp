#include "foundation/message_hub.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Records every call as "<name>:<kind><id>=<value>".
struct Recorder : CMessageListener {
  Recorder(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
  void OnValueChanged(int32_t id, float value) override {
    log->push_back(name + ":V" + std::to_string(id) + "=" + std::to_string(value));
  }
  void OnMessage(int32_t id, int32_t param) override {
    log->push_back(name + ":N" + std::to_string(id) + "=" + std::to_string(param));
  }
  std::vector<std::string>* log;
  std::string name;
};

// Ids 1000 and up are used only by these tests, so the process-wide hub can be shared.
TEST(MessageHubTest, RegistrationAndOrder) {
  std::vector<std::string> log;
  Recorder dataManager(&log, "dm"), alarm(&log, "alarm");
  CMessageHub& hub = CMessageHub::GetInstance();
  EXPECT_EQ(&hub, &GetMessageHub());
  EXPECT_EQ(hub.Register(1000, &dataManager), 1);
  EXPECT_EQ(hub.Register(1000, &alarm), 1);
  EXPECT_EQ(hub.Register(1000, &dataManager), 0);  // once per id
  EXPECT_EQ(hub.Register(1001, &dataManager), 1);
  EXPECT_EQ(hub.NotifyValue(1000, 200.0f), 1);
  EXPECT_EQ(hub.Notify(1001, 7), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"dm:V1000=200.000000", "alarm:V1000=200.000000", "dm:N1001=7"}));
  EXPECT_EQ(hub.Notify(1002, 1), 0);  // nobody registered
  EXPECT_EQ(hub.NotifyValue(1002, 1.0f), 0);
  EXPECT_EQ(hub.Unregister(1000, &dataManager), 1);
  EXPECT_EQ(hub.Unregister(1000, &dataManager), 0);
  EXPECT_EQ(hub.Unregister(1000, &alarm), 1);
  EXPECT_EQ(hub.Notify(1000, 0), 0);  // the id left the map with its last listener
  EXPECT_EQ(hub.Unregister(1001, &dataManager), 1);
}

TEST(MessageHubTest, KeyedPostsReachMatchingKeysOnly) {
  std::vector<std::string> log;
  Recorder keyed(&log, "k1"), plain(&log, "k0");
  keyed.m_ListenerKey = 1;
  CMessageHub& hub = CMessageHub::GetInstance();
  hub.Register(1010, &plain);
  EXPECT_EQ(hub.NotifyKeyed(1010, 1), 1);  // the id has a list, no key matched
  EXPECT_TRUE(log.empty());
  hub.Register(1010, &keyed);
  EXPECT_EQ(hub.NotifyKeyed(1010, 1), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"k1:N1010=0"}));
  hub.Unregister(1010, &plain);
  hub.Unregister(1010, &keyed);
}

TEST(MessageHubTest, DefaultOperationsIgnoreTheOtherKind) {
  struct ValueOnly : CMessageListener {
    void OnValueChanged(int32_t, float v) override { last = v; }
    float last = 0;
  } listener;
  CMessageHub& hub = CMessageHub::GetInstance();
  hub.Register(1020, &listener);
  EXPECT_EQ(hub.Notify(1020, 5), 1);  // reaches the default OnMessage only
  EXPECT_EQ(listener.last, 0.0f);
  hub.NotifyValue(1020, 2.5f);
  EXPECT_EQ(listener.last, 2.5f);
  hub.Unregister(1020, &listener);
}

TEST(MessageHubTest, RegistrationWhilePostingFromAnotherThread) {
  struct Counter : CMessageListener {
    void OnMessage(int32_t, int32_t) override { ++calls; }
    std::atomic<int> calls{0};
  };
  CMessageHub& hub = CMessageHub::GetInstance();
  Counter first;
  hub.Register(1030, &first);
  std::vector<Counter> late(200);
  std::atomic<bool> done{false};
  std::thread poster([&] {
    while (!done) hub.Notify(1030, 1);
  });
  for (Counter& c : late) hub.Register(1030, &c);
  hub.Notify(1030, 1);
  done = true;
  poster.join();
  EXPECT_GT(first.calls, 0);
  for (Counter& c : late) {
    EXPECT_GE(c.calls, 1);
    hub.Unregister(1030, &c);
  }
  hub.Unregister(1030, &first);
}

}  // namespace
