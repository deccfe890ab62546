// Time-synchronised block buffer: blocks, cuts at period boundaries, the producer/consumer hand-over
// on host semaphores of the core OS layer, termination and refused set-ups.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "calvex.h"
#include "ce_host_tables.h"
#include "raw_signal_support.h"

namespace {

using calvex_test::CeLock;
using calvex_test::CeSemaphore;
using calvex_test::Signal;
using calvex_test::StreamSample;

// What the consumer saw of one block.
struct Seen {
  int index;
  int64_t start;
  int64_t end;
  bool stream_intact;  // every point k holds stream point start + k (times are point indexes)
  int flagged;
  iec_sync_signal_info info;
};

// Copies everything a test needs out of the block. Call it between iec_sync_logic_get_start and
// iec_sync_logic_get_end, because the producer may refill the slot once it is released.
Seen Inspect(iec_sync_logic *sync, int index) {
  electric_raw_signal *b = iec_sync_logic_get(sync, index);
  Seen seen{index, b->start_time, b->end_time, true, 0, {}};
  // Channels lie one after another, each point_count long. Feed gives every point its stream index
  // as time, so a repeated, lost or shifted point shows up as a mismatch. The break leaves only
  // the inner loop; the flag in the outer condition ends the search.
  for (uint32_t c = 0; c < CALVEX_RAW_CHANNELS && seen.stream_intact; ++c)
    for (uint32_t k = 0; k < b->point_count; ++k)
      if (b->samples[c * b->point_count + k] != StreamSample(c, b->start_time + k)) {
        seen.stream_intact = false;
        break;
      }
  seen.flagged = iec_sync_get_signal_info(sync, b, &seen.info);
  return seen;
}

class IecSyncTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(iec_sync_logic_init(&m_Sync), CALVEX_OK); }
  void TearDown() override { iec_sync_logic_destroy(&m_Sync); }

  // The ring has m points per block and n + 1 slots, so n = 2 gives indexes 0 to 2. Input is
  // refused until ring, semaphores and period are all in place. An ASSERT that fails in here
  // returns from Build only, not from the calling test.
  void Build(uint32_t m, uint32_t n, int64_t period) {
    ASSERT_EQ(iec_sync_logic_set_buffer(&m_Sync, m, n), CALVEX_OK);
    ASSERT_EQ(iec_sync_logic_sem_register(&m_Sync, m_Filled.table(), m_Free.table()), CALVEX_OK);
    ASSERT_EQ(iec_sync_logic_set_sync_period(&m_Sync, period), CALVEX_OK);
  }

  // Input of n stream points from `first`, one time unit per point.
  int Feed(Signal &s, int64_t first) {
    s.FillFromStream(first, 1);
    return iec_sync_logic_input(&m_Sync, s.get());
  }

  iec_sync_logic m_Sync{};
  CeSemaphore m_Filled;
  CeSemaphore m_Free;
};

TEST_F(IecSyncTest, EveryTenthInputHandsABlockOver) {
  // The period lies far beyond the 15360 points fed, so no cut occurs. Nothing is released while
  // feeding: the three hand-overs use up exactly the three free slots that n = 4 provides, so the
  // producer does not have to wait.
  Build(5120, 4, 1000000);
  Signal s(512);
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(Feed(s, 512 * i), CALVEX_OK);
    EXPECT_EQ(m_Filled.Count(), (i + 1) / 10) << i;
  }
  EXPECT_EQ(m_Sync.inputs_per_block, 10u);
  for (int b = 0; b < 3; ++b) {
    ASSERT_EQ(iec_sync_logic_get_start(&m_Sync), b);
    const Seen seen = Inspect(&m_Sync, b);
    EXPECT_EQ(seen.start, 5120 * b);
    EXPECT_EQ(seen.end, 5120 * b + 5119);
    EXPECT_TRUE(seen.stream_intact);
    EXPECT_EQ(seen.flagged, b == 0 ? 1 : 0);  // the first block starts the first sequence
    EXPECT_EQ(iec_sync_logic_get_end(&m_Sync), 0);
  }
}

TEST_F(IecSyncTest, BoundaryInAGapStartsTheNextBlockWithTheNextInput) {
  // Two inputs fill a block. The second runs from 2000 to 2511 and goes into both blocks: it
  // completes block 0, and as the first input after boundary 1600 it also opens block 1.
  Build(1024, 2, 1600);
  Signal s(512);
  ASSERT_EQ(Feed(s, 0), CALVEX_OK);
  ASSERT_EQ(Feed(s, 2000), CALVEX_OK);  // boundary 1600 lies between the inputs
  ASSERT_EQ(iec_sync_logic_get_start(&m_Sync), 0);
  Seen seen = Inspect(&m_Sync, 0);
  // The contents of block 0 are not compared, since its second half holds points from 2000 on and
  // not those following 511.
  EXPECT_EQ(seen.start, 0);
  EXPECT_EQ(seen.end, 2511);
  ASSERT_EQ(seen.flagged, 1);
  EXPECT_EQ(seen.info.sync_span, 1u);
  EXPECT_EQ(seen.info.sequence_start, 0);
  EXPECT_EQ(seen.info.block_end, 2511);
  ASSERT_EQ(iec_sync_logic_get_end(&m_Sync), 0);

  ASSERT_EQ(Feed(s, 2512), CALVEX_OK);
  ASSERT_EQ(iec_sync_logic_get_start(&m_Sync), 1);
  seen = Inspect(&m_Sync, 1);
  EXPECT_EQ(seen.start, 2000);
  EXPECT_EQ(seen.end, 3023);
  EXPECT_TRUE(seen.stream_intact);
  ASSERT_EQ(seen.flagged, 1);
  EXPECT_EQ(seen.info.sync_start, 1u);
  EXPECT_EQ(seen.info.sequence_start, 2000);
  // For a block that starts a sequence this is the next boundary, here 2 * 1600.
  EXPECT_EQ(seen.info.boundary, 3200);
  EXPECT_EQ(iec_sync_logic_get_end(&m_Sync), 0);
}

// A period of whole blocks: each boundary falls where a block has just been handed over.
TEST_F(IecSyncTest, BoundaryAtAnEmptyBlockStartsItWithoutDuplicates) {
  Build(512, 4, 1024);
  Signal s(256);
  std::vector<Seen> seen;
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(Feed(s, 256 * i), CALVEX_OK);
    // Checking the count first keeps this single thread from waiting on an empty ring, and
    // draining after each input keeps slots free for the producer.
    while (m_Filled.Count() > 0) {
      const int index = iec_sync_logic_get_start(&m_Sync);
      ASSERT_GE(index, 0);
      seen.push_back(Inspect(&m_Sync, index));
      ASSERT_EQ(iec_sync_logic_get_end(&m_Sync), 0);
    }
  }
  // Ten inputs of 256 points are 2560 points, or five blocks of 512.
  ASSERT_EQ(seen.size(), 5u);
  for (size_t b = 0; b < seen.size(); ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(seen[b].start, 512 * static_cast<int64_t>(b));
    EXPECT_EQ(seen[b].end, 512 * static_cast<int64_t>(b) + 511);
    EXPECT_TRUE(seen[b].stream_intact);
    // A period is two blocks, so the blocks at 0, 1024 and 2048 start sequences. The block ending
    // at 1023 is not flagged: boundary 1024 is the first point of the next block, not part of this
    // one.
    EXPECT_EQ(seen[b].flagged, b % 2 == 0 ? 1 : 0);
    EXPECT_EQ(seen[b].info.sync_start, b % 2 == 0 ? 1u : 0u);
    EXPECT_EQ(seen[b].info.sequence_start, b % 2 == 0 ? 512 * static_cast<int64_t>(b) : 0);
  }
}

// A period shorter than a block: boundaries arrive while the block after a cut is still pending.
TEST_F(IecSyncTest, ShortPeriodKeepsEveryBlockAStretchOfTheStream) {
  Build(2048, 4, 600);
  Signal s(256);
  std::vector<Seen> seen;
  for (int i = 0; i < 24; ++i) {
    ASSERT_EQ(Feed(s, 256 * i), CALVEX_OK);
    while (m_Filled.Count() > 0) {
      const int index = iec_sync_logic_get_start(&m_Sync);
      ASSERT_GE(index, 0);
      seen.push_back(Inspect(&m_Sync, index));
      ASSERT_EQ(iec_sync_logic_get_end(&m_Sync), 0);
    }
  }
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0].start, 0);
  // The first boundary falls 88 points into the input that starts at 512. Block 0 still runs on to
  // 2047, so the two blocks overlap from point 600.
  EXPECT_EQ(seen[1].start, 600);
  for (const Seen &b : seen) {
    EXPECT_TRUE(b.stream_intact) << b.start;
    // A cut moves the start of a block but does not shorten it: each one keeps its full 2048
    // points.
    EXPECT_EQ(b.end - b.start, 2047);
  }
}

// One producer feeds 512-point inputs into 5120-point blocks with a boundary every 7000 points;
// a consumer thread takes the blocks until it is terminated.
TEST_F(IecSyncTest, ProducerAndConsumerThreadsCutAtBoundaries) {
  Build(5120, 2, 7000);
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Seen> seen;
  int end_result = 0;
  std::thread consumer([&] {
    for (;;) {
      // The wait happens without the lock; holding it here would stop the main thread from
      // checking how many blocks have arrived.
      const int index = iec_sync_logic_get_start(&m_Sync);
      if (index < 0) {
        std::lock_guard<std::mutex> guard(lock);
        end_result = index;
        return;
      }
      // Inspected before the release and stored after it: the copy stays valid when the producer
      // reuses the slot.
      const Seen s = Inspect(&m_Sync, index);
      iec_sync_logic_get_end(&m_Sync);
      std::lock_guard<std::mutex> guard(lock);
      seen.push_back(s);
      changed.notify_all();
    }
  });
  Signal s(512);
  // The fifth block ends at point 19119, inside the input that covers 18944 to 19455, so 38 inputs
  // are the fewest that complete it. The next boundary, 21000, is not reached.
  for (int i = 0; i < 38; ++i) ASSERT_EQ(Feed(s, 512 * i), CALVEX_OK) << i;
  {
    std::unique_lock<std::mutex> guard(lock);
    // All five blocks must be taken before terminating, because termination ends the consumer's
    // loop. The time limit turns a stalled hand-over into a failure instead of a hang.
    EXPECT_TRUE(changed.wait_for(guard, std::chrono::seconds(20), [&] { return seen.size() >= 5; }));
  }
  EXPECT_EQ(iec_sync_logic_terminate(&m_Sync), 0);
  consumer.join();
  EXPECT_EQ(end_result, CALVEX_ETERMINATED);

  // start, end, flag (0 none, 1 starts a sequence, 2 spans a boundary), sequence start, boundary
  struct Expected {
    int64_t start, end;
    int flag;
    int64_t sequence, boundary;
  };
  // Each boundary yields two overlapping blocks. Boundary 7000 lies within 5120 to 10239, which
  // still belongs to sequence 0 and is marked as spanning; the block from 7000 then opens the new
  // sequence. Spanning blocks report their own end as the boundary.
  const Expected expected[] = {
      {0, 5119, 1, 0, 7000},          {5120, 10239, 2, 0, 10239},      {7000, 12119, 1, 7000, 14000},
      {12120, 17239, 2, 7000, 17239}, {14000, 19119, 1, 14000, 21000},
  };
  ASSERT_EQ(seen.size(), 5u);
  for (size_t b = 0; b < 5; ++b) {
    const Seen &got = seen[b];
    const Expected &want = expected[b];
    SCOPED_TRACE(b);
    // The ring was built with n = 2 and has three slots, so the fourth block returns to index 0.
    EXPECT_EQ(got.index, static_cast<int>(b % 3));
    EXPECT_EQ(got.start, want.start);
    EXPECT_EQ(got.end, want.end);
    EXPECT_TRUE(got.stream_intact);
    EXPECT_EQ(got.flagged, 1);
    EXPECT_EQ(got.info.sync_start, want.flag == 1 ? 1u : 0u);
    EXPECT_EQ(got.info.sync_span, want.flag == 2 ? 1u : 0u);
    EXPECT_EQ(got.info.sequence_start, want.sequence);
    EXPECT_EQ(got.info.boundary, want.boundary);
    EXPECT_EQ(got.info.block_end, want.flag == 2 ? want.end : 0);
  }
}

TEST_F(IecSyncTest, TerminateWakesAWaitingConsumer) {
  Build(512, 2, 1000);
  int result = 0;
  // The consumer may reach the wait before or after the call to terminate, and both orders must
  // give the same result. The result is read only after the join.
  std::thread consumer([&] { result = iec_sync_logic_get_start(&m_Sync); });
  EXPECT_EQ(iec_sync_logic_terminate(&m_Sync), 0);
  consumer.join();
  EXPECT_EQ(result, CALVEX_ETERMINATED);
}

TEST_F(IecSyncTest, UnregisterWakesTheConsumerAndDetaches) {
  Build(512, 2, 1000);
  int result = 0;
  std::thread consumer([&] { result = iec_sync_logic_get_start(&m_Sync); });
  EXPECT_EQ(iec_sync_logic_sem_unregister(&m_Sync), 0);
  consumer.join();
  EXPECT_EQ(result, CALVEX_ETERMINATED);
  // The ring and the period remain, but without semaphores a block cannot be handed over, so input
  // is refused again.
  Signal s(512);
  EXPECT_EQ(Feed(s, 0), CALVEX_EINVAL);
}

TEST_F(IecSyncTest, RegistrationBeforeTheRingSetsTheCountsWithTheRing) {
  // Leaves a stray count on the free semaphore. The later check for exactly 3 holds only if the
  // count is set and not added to.
  m_Free.table()->up(m_Free.table());
  ASSERT_EQ(iec_sync_logic_sem_register(&m_Sync, m_Filled.table(), m_Free.table()), CALVEX_OK);
  ASSERT_EQ(iec_sync_logic_set_buffer(&m_Sync, 512, 4), CALVEX_OK);
  EXPECT_EQ(m_Filled.Count(), 0);
  EXPECT_EQ(m_Free.Count(), 3);  // four slots ahead, less the block after the one being filled
  // Registration after the ring sets them the same way.
  iec_sync_logic other;
  ASSERT_EQ(iec_sync_logic_init(&other), CALVEX_OK);
  ASSERT_EQ(iec_sync_logic_set_buffer(&other, 512, 4), CALVEX_OK);
  CeSemaphore filled, free_slots;
  ASSERT_EQ(iec_sync_logic_sem_register(&other, filled.table(), free_slots.table()), CALVEX_OK);
  EXPECT_EQ(free_slots.Count(), 3);
  iec_sync_logic_destroy(&other);
}

TEST_F(IecSyncTest, RefusedSetUpsAndInputs) {
  Signal s(512);
  s.FillFromStream(0, 1);
  EXPECT_EQ(iec_sync_logic_input(&m_Sync, s.get()), CALVEX_EINVAL);  // no ring
  EXPECT_EQ(iec_sync_logic_set_buffer(&m_Sync, 512, 0), CALVEX_EINVAL);
  ASSERT_EQ(iec_sync_logic_set_buffer(&m_Sync, 512, 2), CALVEX_OK);
  // A ring cannot be replaced in place, even by one of the same size.
  EXPECT_EQ(iec_sync_logic_set_buffer(&m_Sync, 512, 2), CALVEX_EEXIST);
  EXPECT_EQ(iec_sync_logic_get(&m_Sync, 3), nullptr);
  EXPECT_EQ(iec_sync_logic_get(&m_Sync, -1), nullptr);
  EXPECT_NE(iec_sync_logic_get(&m_Sync, 2), nullptr);
  EXPECT_EQ(iec_sync_logic_input(&m_Sync, s.get()), CALVEX_EINVAL);  // no semaphores
  ASSERT_EQ(iec_sync_logic_sem_register(&m_Sync, m_Filled.table(), m_Free.table()), CALVEX_OK);
  EXPECT_EQ(iec_sync_logic_input(&m_Sync, s.get()), CALVEX_EINVAL);  // no period
  EXPECT_EQ(iec_sync_logic_set_sync_period(&m_Sync, 0), CALVEX_EINVAL);
  EXPECT_EQ(iec_sync_logic_set_sync_period(&m_Sync, -5), CALVEX_EINVAL);
  ASSERT_EQ(iec_sync_logic_set_sync_period(&m_Sync, 100000), CALVEX_OK);

  // One point more than a 512-point block can hold.
  Signal longer(513);
  longer.FillFromStream(0, 1);
  EXPECT_EQ(iec_sync_logic_input(&m_Sync, longer.get()), CALVEX_EINVAL);
  // With equal start and end times, 512 points would have no time step. Refilling the signal
  // restores its times, and its acceptance then shows that the refusals left the object usable.
  s->end_time = s->start_time;
  EXPECT_EQ(iec_sync_logic_input(&m_Sync, s.get()), CALVEX_EINVAL);
  s.FillFromStream(0, 1);
  EXPECT_EQ(iec_sync_logic_input(&m_Sync, s.get()), CALVEX_OK);

  // A signal that is not one of the ring's own blocks has no signal info.
  Signal outside(4);
  iec_sync_signal_info info;
  EXPECT_EQ(iec_sync_get_signal_info(&m_Sync, outside.get(), &info), CALVEX_EINVAL);
}

TEST_F(IecSyncTest, FailedWaitForAFreeSlotIsRetriedByTheNextInput) {
  CeSemaphore filled;
  CeSemaphore impatient(0);  // a wait for ever fails at once while no slot is free
  // With n = 1 the ring has two slots and the free count starts at 0, so the very first hand-over
  // finds no slot for the block after next.
  ASSERT_EQ(iec_sync_logic_set_buffer(&m_Sync, 512, 1), CALVEX_OK);
  ASSERT_EQ(iec_sync_logic_sem_register(&m_Sync, filled.table(), impatient.table()), CALVEX_OK);
  ASSERT_EQ(iec_sync_logic_set_sync_period(&m_Sync, 1000000), CALVEX_OK);
  Signal s(256);
  ASSERT_EQ(Feed(s, 0), CALVEX_OK);
  // The error does not mean the input was lost: its points complete block 0, which ends at 511
  // below. Feeding it again would duplicate them.
  EXPECT_EQ(Feed(s, 256), CALVEX_EINVAL);  // block 0 handed over, no slot for the block after it
  EXPECT_EQ(filled.Count(), 1);
  // Here the same error code means that nothing was stored, so the input at 512 is fed a second
  // time once block 0 has been released.
  EXPECT_EQ(Feed(s, 512), CALVEX_EINVAL);  // still none: nothing taken
  ASSERT_EQ(iec_sync_logic_get_start(&m_Sync), 0);
  EXPECT_EQ(Inspect(&m_Sync, 0).end, 511);
  ASSERT_EQ(iec_sync_logic_get_end(&m_Sync), 0);
  ASSERT_EQ(Feed(s, 512), CALVEX_OK);
  ASSERT_EQ(Feed(s, 768), CALVEX_EINVAL);  // block 1 handed over; block 0 not yet released
  ASSERT_EQ(iec_sync_logic_get_start(&m_Sync), 1);
  const Seen seen = Inspect(&m_Sync, 1);
  EXPECT_EQ(seen.start, 512);
  EXPECT_EQ(seen.end, 1023);
  EXPECT_TRUE(seen.stream_intact);
}

// The counter is a plain long, so increments that were not serialised could be lost and the sum
// would fall short of 2 * 20000.
TEST(MutexLocker, HostLockSerialisesTwoThreads) {
  CeLock lock;
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      ASSERT_EQ(mutex_locker_lock(lock.table(), 0), 0);
      ++counter;
      ASSERT_EQ(mutex_locker_unlock(lock.table()), 0);
    }
  };
  std::thread other(work);
  work();
  other.join();
  EXPECT_EQ(counter, 40000);
}

// After init the tables hold no functions. Each call must report that as an error instead of
// calling through an empty slot, and a null table is treated alike.
TEST(HostTables, EmptySlotsFail) {
  sem_counter sem;
  sem_counter_init(&sem);
  EXPECT_EQ(sem_counter_set_init_count(&sem, 1), CALVEX_EINVAL);
  EXPECT_EQ(sem_counter_up(&sem), CALVEX_EINVAL);
  EXPECT_EQ(sem_counter_down(&sem, CALVEX_WAIT_FOREVER), CALVEX_EINVAL);
  EXPECT_EQ(sem_counter_up(nullptr), CALVEX_EINVAL);
  mutex_locker lock;
  mutex_locker_init(&lock);
  EXPECT_EQ(mutex_locker_lock(&lock, 0), CALVEX_EINVAL);
  EXPECT_EQ(mutex_locker_unlock(&lock), CALVEX_EINVAL);
  mutex_locker_destroy(&lock);
  sem_counter_destroy(&sem);
}

}  // namespace
