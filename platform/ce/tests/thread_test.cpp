#include "ce/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "ce/debug.h"
#include "ce/sync.h"
#include "temp_device_dir.h"

namespace {

TEST(Thread, RunsBodyAndJoins) {
  std::atomic<int> ran{0};
  ce::Thread t;
  EXPECT_FALSE(t.Running());
  ASSERT_TRUE(t.Start([&] { ++ran; }, "worker"));
  EXPECT_TRUE(t.Join(10000));
  EXPECT_EQ(ran.load(), 1);
  EXPECT_FALSE(t.Running());
  ASSERT_TRUE(t.Start([&] { ++ran; }));  // reusable after the end
  EXPECT_TRUE(t.Join());
  EXPECT_EQ(ran.load(), 2);
}

TEST(Thread, JoinTimesOutWhileBodyRunsAndSecondStartFails) {
  ce::Event release(true, false);
  ce::Thread t;
  ASSERT_TRUE(t.Start([&] { release.Wait(10000); }));
  EXPECT_FALSE(t.Start([] {}));
  EXPECT_TRUE(t.Running());
  EXPECT_FALSE(t.Join(30));
  release.Set();
  EXPECT_TRUE(t.Join(10000));
}

TEST(Thread, DetachedThreadKeepsRunningAndEndsSafely) {
  ce::Event release(true, false);
  ce::Event finished(true, false);
  {
    ce::Thread t;
    ASSERT_TRUE(t.Start([&] {
      release.Wait(10000);
      finished.Set();
    }));
    t.Detach();
    EXPECT_FALSE(t.Running());
  }
  release.Set();
  EXPECT_EQ(finished.Wait(10000), ce::WaitResult::Signaled);
}

TEST(Thread, PriorityIsReportedAppliedAndLoggedOnceWhenRealTimeIsOff) {
  TempDeviceDir dev;
  std::vector<std::string> lines;
  ce::SetDebugSink([&](std::string_view s) { lines.emplace_back(s); });
  ce::Event release(true, false);
  ce::Thread a, b;
  ASSERT_TRUE(a.Start([&] { release.Wait(10000); }));
  ASSERT_TRUE(b.Start([&] { release.Wait(10000); }));
  EXPECT_TRUE(a.SetPriority(98));
  EXPECT_TRUE(b.SetPriority(100));
  EXPECT_EQ(a.Priority(), 98);
  EXPECT_EQ(b.Priority(), 100);
  EXPECT_TRUE(a.SetPriority(ce::kThreadPriorityNormal));
  EXPECT_FALSE(a.SetPriority(256));
  release.Set();
  a.Join();
  b.Join();
  EXPECT_FALSE(a.SetPriority(98));  // no thread runs
  ce::SetDebugSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("real-time scheduling is off"), std::string::npos);
}

TEST(Thread, RealTimeSwitchedOnIsStillReportedAppliedWithoutPrivilege) {
  TempDeviceDir dev;
  std::ofstream(dev.Path() + "platform.ini") << "[scheduling]\nrealtime = 1\n";
  ce::SetDebugSink([](std::string_view) {});
  auto fifoPriority = [] {
    int policy = 0;
    sched_param sp{};
    pthread_getschedparam(pthread_self(), &policy, &sp);
    return policy == SCHED_FIFO ? sp.sched_priority : -1;
  };
  EXPECT_TRUE(ce::SetCurrentThreadPriority(98));
  int reader = fifoPriority();
  EXPECT_TRUE(ce::SetCurrentThreadPriority(100));
  int dsp = fifoPriority();
  if (reader >= 0) {  // applied (privileged): more urgent keeps the higher real-time priority
    EXPECT_GT(reader, dsp);
    EXPECT_GE(dsp, 1);
    EXPECT_LE(reader, 99);
  }
  EXPECT_TRUE(ce::SetCurrentThreadPriority(ce::kThreadPriorityNormal));
  EXPECT_EQ(fifoPriority(), -1);
  ce::SetDebugSink(nullptr);
}

}  // namespace
