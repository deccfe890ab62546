#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ce/sync.h"
#include "foundation/guid_lock_mgr.h"
#include "foundation/lock.h"

namespace {

constexpr uint32_t kLong = 10000;

TEST(Lock, ReentrantForOwnerExclusiveForOthers) {
  CLock lock;
  lock.Lock();
  {
    CAutoLock again(&lock);  // same thread enters again
    std::atomic<int> other{-1};
    std::thread([&] { other = lock.TryLock(); }).join();
    EXPECT_EQ(other.load(), 0);
  }
  lock.Unlock();
  std::atomic<int> other{-1};
  std::thread([&] {
    other = lock.TryLock();
    if (other) lock.Unlock();
  }).join();
  EXPECT_EQ(other.load(), 1);
}

TEST(Lock, GuardSerialisesThreads) {
  CLockSection lock;
  long counter = 0;
  std::thread a([&] {
    for (int i = 0; i < 20000; ++i) {
      CLockGuard g(&lock);
      ++counter;
    }
  });
  for (int i = 0; i < 20000; ++i) {
    CLockGuard g(&lock);
    ++counter;
  }
  a.join();
  EXPECT_EQ(counter, 40000);
}

TEST(GuidLock, SecondLockWaitsForUnlock) {
  CGuidLockMgr mgr;
  ASSERT_EQ(mgr.LockSoeFiles(), 1);  // first lock returns at once
  ce::Event entered(true, false);
  std::thread t([&] {
    mgr.LockSoeFiles();
    entered.Set();
  });
  EXPECT_EQ(entered.Wait(100), ce::WaitResult::Timeout);
  EXPECT_EQ(mgr.UnlockSoeFiles(), 1);
  EXPECT_EQ(entered.Wait(kLong), ce::WaitResult::Signaled);
  t.join();
  EXPECT_EQ(mgr.UnlockSoeFiles(), 1);
}

TEST(GuidLock, UnknownKeyAndFreeKey) {
  CGuidLockMgr mgr;
  EXPECT_EQ(mgr.Unlock("{never}"), 0);
  // Unlock created nothing: the first Lock of that key still returns at once.
  EXPECT_EQ(mgr.Lock("{never}"), 1);
  EXPECT_EQ(mgr.Unlock("{never}"), 1);
  // Unlocked with nobody waiting: the next Lock passes at once (on this thread).
  EXPECT_EQ(mgr.Lock("{never}"), 1);
  EXPECT_EQ(mgr.Unlock("{never}"), 1);
}

TEST(GuidLock, RacingFirstLocksAdmitExactlyOne) {
  for (int round = 0; round < 20; ++round) {
    CGuidLockMgr mgr;
    std::atomic<int> inside{0}, maxInside{0}, done{0};
    ce::Event go(true, false);
    auto body = [&] {
      go.Wait(kLong);
      mgr.Lock("{race}");
      int now = ++inside;
      int seen = maxInside.load();
      while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
      }
      --inside;
      ++done;
      mgr.Unlock("{race}");
    };
    std::thread a(body), b(body);
    go.Set();
    a.join();
    b.join();
    EXPECT_EQ(done.load(), 2);
    EXPECT_EQ(maxInside.load(), 1);
  }
}

TEST(GuidLock, SingleInstanceAndKeys) {
  EXPECT_EQ(CGuidLockMgr::GetInstance(), CGuidLockMgr::GetInstance());
  EXPECT_STREQ(CGuidLockMgr::kSoeFilesKey, "{BFA1E8DF-F9CA-429a-8397-EC29416CB399}");
}

}  // namespace
