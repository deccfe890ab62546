#include "ce/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kLong = 10000;  // bound for waits that must succeed

// Starts `n` threads that each wait once on `obj` and count their successes.
struct Waiters {
  Waiters(ce::Waitable& obj, int n, uint32_t timeoutMs) {
    for (int i = 0; i < n; ++i)
      threads.emplace_back([&, timeoutMs] {
        ready.Release();
        if (obj.Wait(timeoutMs) == ce::WaitResult::Signaled) ++woken;
        done.Release();
      });
    for (int i = 0; i < n; ++i) EXPECT_EQ(ready.Wait(kLong), ce::WaitResult::Signaled);
  }
  ~Waiters() {
    for (auto& t : threads) t.join();
  }
  std::vector<std::thread> threads;
  ce::Semaphore ready{0, 100};
  ce::Semaphore done{0, 100};
  std::atomic<int> woken{0};
};

TEST(Event, AutoResetReleasesExactlyOneWaiterPerSet) {
  ce::Event ev(false, false);
  Waiters w(ev, 3, kLong);
  ev.Set();
  ASSERT_EQ(w.done.Wait(kLong), ce::WaitResult::Signaled);
  EXPECT_EQ(w.done.Wait(50), ce::WaitResult::Timeout);  // the other two still wait
  EXPECT_EQ(w.woken.load(), 1);
  EXPECT_FALSE(ev.IsSet());
  ev.Set();
  ev.Set();
  for (int i = 0; i < 2; ++i) ASSERT_EQ(w.done.Wait(kLong), ce::WaitResult::Signaled);
  EXPECT_EQ(w.woken.load(), 3);
}

TEST(Event, AutoResetStaysSetUntilOneWaitConsumesIt) {
  ce::Event ev(false, true);
  EXPECT_TRUE(ev.IsSet());
  EXPECT_EQ(ev.Wait(0), ce::WaitResult::Signaled);
  EXPECT_EQ(ev.Wait(0), ce::WaitResult::Timeout);
  ev.Set();
  ev.Set();  // not counted
  EXPECT_EQ(ev.Wait(0), ce::WaitResult::Signaled);
  EXPECT_EQ(ev.Wait(0), ce::WaitResult::Timeout);
}

TEST(Event, ManualResetReleasesAllWaitersAndStaysSet) {
  ce::Event ev(true, false);
  Waiters w(ev, 4, kLong);
  ev.Set();
  for (int i = 0; i < 4; ++i) ASSERT_EQ(w.done.Wait(kLong), ce::WaitResult::Signaled);
  EXPECT_EQ(w.woken.load(), 4);
  EXPECT_TRUE(ev.IsSet());
  EXPECT_EQ(ev.Wait(0), ce::WaitResult::Signaled);
  ev.Reset();
  EXPECT_EQ(ev.Wait(20), ce::WaitResult::Timeout);
}

TEST(Event, PulseReleasesPresentWaitersAndLeavesItClear) {
  ce::Event manual(true, false);
  {
    Waiters w(manual, 2, kLong);
    // A waiter counted as ready may not be registered yet; pulse until both got through.
    while (w.woken.load() < 2) {
      manual.Pulse();
      w.done.Wait(5);
    }
  }
  EXPECT_FALSE(manual.IsSet());
  EXPECT_EQ(manual.Wait(0), ce::WaitResult::Timeout);

  ce::Event autoEv(false, false);
  autoEv.Pulse();  // nobody waits: nothing is kept
  EXPECT_EQ(autoEv.Wait(0), ce::WaitResult::Timeout);
}

TEST(Event, WaitTimesOutWithinBounds) {
  ce::Event ev(false, false);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(ev.Wait(60), ce::WaitResult::Timeout);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(ms, 59);
  EXPECT_LT(ms, 5000);
}

TEST(Semaphore, CountsAndNeverExceedsMaximum) {
  ce::Semaphore sem(1, 3);
  int32_t prev = -1;
  EXPECT_TRUE(sem.Release(2, &prev));
  EXPECT_EQ(prev, 1);
  EXPECT_EQ(sem.Count(), 3);
  prev = -1;
  EXPECT_FALSE(sem.Release(1, &prev));  // would exceed: nothing changes
  EXPECT_EQ(prev, -1);
  EXPECT_EQ(sem.Count(), 3);
  EXPECT_FALSE(sem.Release(0));
  EXPECT_FALSE(sem.Release(-1));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sem.Wait(0), ce::WaitResult::Signaled);
  EXPECT_EQ(sem.Wait(0), ce::WaitResult::Timeout);
}

TEST(Semaphore, ReleaseOfNWakesNWaiters) {
  ce::Semaphore sem(0, 10);
  Waiters w(sem, 5, kLong);
  EXPECT_TRUE(sem.Release(3));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(w.done.Wait(kLong), ce::WaitResult::Signaled);
  EXPECT_EQ(w.done.Wait(50), ce::WaitResult::Timeout);
  EXPECT_EQ(w.woken.load(), 3);
  EXPECT_EQ(sem.Count(), 0);
  EXPECT_TRUE(sem.Release(2));
  for (int i = 0; i < 2; ++i) ASSERT_EQ(w.done.Wait(kLong), ce::WaitResult::Signaled);
  EXPECT_EQ(w.woken.load(), 5);
}

TEST(Semaphore, ProducerConsumerLosesNothing) {
  ce::Semaphore items(0, 100000);
  ce::Event stop(true, false);
  ce::Semaphore allTaken(0, 1);
  constexpr int kCount = 20000;
  std::atomic<int> consumed{0};
  std::vector<std::thread> consumers;
  for (int c = 0; c < 4; ++c)
    consumers.emplace_back([&] {
      while (ce::WaitForAny({&stop, &items}, kLong) == 1)
        if (++consumed == kCount) allTaken.Release();
    });
  for (int i = 0; i < kCount; ++i) ASSERT_TRUE(items.Release());
  EXPECT_EQ(allTaken.Wait(kLong), ce::WaitResult::Signaled);
  stop.Set();
  for (auto& t : consumers) t.join();
  EXPECT_EQ(consumed.load(), kCount);
  EXPECT_EQ(items.Count(), 0);
}

// Signals race waits that time out and threads that end right after their wait: a signal is
// taken once or stays counted, and a thread that has ended is never notified.
TEST(Semaphore, SignalsRacingTimeOutsAndEndingThreadsLoseNothing) {
  ce::Semaphore items(0, 1000000);
  constexpr int kCount = 1000;
  std::atomic<int> taken{0};
  std::thread producer([&] {
    for (int i = 0; i < kCount; ++i) items.Release();
  });
  while (taken.load() < kCount) {
    std::vector<std::thread> shortLived;
    for (int t = 0; t < 4; ++t)
      shortLived.emplace_back([&] {
        if (items.Wait(1) == ce::WaitResult::Signaled) ++taken;
      });
    for (auto& t : shortLived) t.join();
  }
  producer.join();
  EXPECT_EQ(taken.load(), kCount);
  EXPECT_EQ(items.Count(), 0);
}

TEST(WaitForAny, ReturnsFirstSignalledInOrderAndConsumesOnlyIt) {
  ce::Event a(false, false), b(false, true), c(false, true);
  EXPECT_EQ(ce::WaitForAny({&a, &b, &c}, 0), 1);
  EXPECT_FALSE(b.IsSet());
  EXPECT_TRUE(c.IsSet());
  EXPECT_EQ(ce::WaitForAny({&a, &b, &c}, 0), 2);
  EXPECT_EQ(ce::WaitForAny({&a, &b, &c}, 30), -1);
}

TEST(WaitForAny, WakesOnWhicheverIsSignalledLater) {
  ce::Event quit(true, false);
  ce::Semaphore work(0, 5);
  ce::Semaphore started(0, 1);
  std::atomic<int> result{-5};
  std::thread t([&] {
    started.Release();
    result = ce::WaitForAny({&quit, &work}, kLong);
  });
  ASSERT_EQ(started.Wait(kLong), ce::WaitResult::Signaled);
  work.Release();
  t.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(work.Count(), 0);
  EXPECT_FALSE(quit.IsSet());
}

TEST(WaitForAny, OneSignalWakesOnlyOneOfTwoMultiWaiters) {
  ce::Event ev(false, false);
  ce::Event never(false, false);
  ce::Semaphore done(0, 2), ready(0, 2);
  std::atomic<int> hits{0};
  auto body = [&] {
    ready.Release();
    if (ce::WaitForAny({&never, &ev}, 2000) == 1) ++hits;
    done.Release();
  };
  std::thread t1(body), t2(body);
  ASSERT_EQ(ready.Wait(kLong), ce::WaitResult::Signaled);
  ASSERT_EQ(ready.Wait(kLong), ce::WaitResult::Signaled);
  ev.Set();
  ASSERT_EQ(done.Wait(kLong), ce::WaitResult::Signaled);
  ASSERT_EQ(done.Wait(kLong), ce::WaitResult::Signaled);
  t1.join();
  t2.join();
  EXPECT_EQ(hits.load(), 1);
  EXPECT_FALSE(ev.IsSet());
}

TEST(WaitForAny, RejectsBadArguments) {
  ce::Event a(false, true);
  ce::Waitable* list[] = {&a, nullptr};
  EXPECT_EQ(ce::WaitForAny(list, 2, 0), -2);
  EXPECT_EQ(ce::WaitForAny(list, 0, 0), -2);
  EXPECT_EQ(ce::WaitForAny(nullptr, 1, 0), -2);
  EXPECT_TRUE(a.IsSet());
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  ce::CriticalSection cs;
  cs.Enter();
  cs.Enter();
  EXPECT_TRUE(cs.TryEnter());
  std::atomic<bool> otherGot{true};
  std::thread([&] { otherGot = cs.TryEnter(); }).join();
  EXPECT_FALSE(otherGot.load());
  cs.Leave();
  cs.Leave();
  std::thread([&] { otherGot = cs.TryEnter(); }).join();
  EXPECT_FALSE(otherGot.load());  // still entered once
  cs.Leave();
  std::thread([&] {
    otherGot = cs.TryEnter();
    if (otherGot) cs.Leave();
  }).join();
  EXPECT_TRUE(otherGot.load());
}

TEST(CriticalSection, ProtectsACounter) {
  ce::CriticalSection cs;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        cs.Enter();
        ++counter;
        cs.Leave();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
}

}  // namespace
