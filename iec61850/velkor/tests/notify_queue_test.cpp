// The worker's queue of change codes: order, a full queue dropping and counting, wake-ups.
#include "notify_queue.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(NotifyQueue, KeepsOrderAndCountsWhatAFullQueueDrops) {
  CNotifyQueue queue;
  size_t accepted = 0;
  for (int32_t i = 0; queue.Push(i); ++i) ++accepted;
  EXPECT_EQ(1u, queue.Dropped());
  EXPECT_FALSE(queue.Push(99));
  EXPECT_EQ(2u, queue.Dropped());
  int32_t code = -1;
  for (size_t i = 0; i < accepted; ++i) {
    ASSERT_TRUE(queue.Pop(&code, 0));
    EXPECT_EQ(static_cast<int32_t>(i), code);
  }
  EXPECT_FALSE(queue.Pop(&code, 0));
  EXPECT_TRUE(queue.Push(16));  // room again after the worker took the codes
  EXPECT_EQ(2u, queue.Dropped());
}

TEST(NotifyQueue, AWakeUpEndsAWaitWithoutACode) {
  CNotifyQueue queue;
  std::thread waker([&] { queue.Wake(); });
  int32_t code = -1;
  EXPECT_FALSE(queue.Pop(&code, 60000));  // returns at the wake-up, not after a minute
  waker.join();
}

}  // namespace
