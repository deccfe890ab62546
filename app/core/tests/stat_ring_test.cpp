#include <gtest/gtest.h>

#include <thread>

#include "core/stat_ring.h"

namespace {

StatRecord Filled(float value) {
  StatRecord r;
  r.fill(value);
  return r;
}

TEST(StatRingTest, HoldsCapacityRecordsAndDropsTheNext) {
  CStatRingBuffer ring;
  ASSERT_EQ(ring.Create(200), 1);
  for (int k = 0; k < 200; ++k) ASSERT_EQ(ring.Put(Filled(static_cast<float>(k))), 1);
  EXPECT_EQ(ring.Put(Filled(-1)), 0);
  EXPECT_EQ(ring.GetCount(), 200u);
  StatRecord r;
  ASSERT_EQ(ring.Get(&r), 1);
  EXPECT_EQ(r[0], 0.0f);
  EXPECT_EQ(ring.Put(Filled(200)), 1);  // wraps
  EXPECT_EQ(ring.GetCount(), 200u);
}

TEST(StatRingTest, DrainGivesMaxAverageMinMax) {
  CStatRingBuffer ring;
  ASSERT_EQ(ring.Create(200), 1);
  for (float v : {1.0f, 4.0f, 7.0f}) {
    StatRecord r = Filled(v);
    r[311] = -v;
    ring.Put(r);
  }
  StatBlocks blocks;
  DrainStatistics(&ring, &blocks);
  EXPECT_EQ(blocks[0], 7.0f);
  EXPECT_EQ(blocks[312], 4.0f);
  EXPECT_EQ(blocks[624], 1.0f);
  EXPECT_EQ(blocks[936], 7.0f);
  EXPECT_EQ(blocks[311], -1.0f);
  EXPECT_EQ(blocks[623], -4.0f);
  EXPECT_EQ(ring.GetCount(), 0u);
}

TEST(StatRingTest, EmptyRingGivesLimitsAndZeroAverages) {
  CStatRingBuffer ring;
  ASSERT_EQ(ring.Create(200), 1);
  StatBlocks blocks;
  DrainStatistics(&ring, &blocks);
  for (int i = 0; i < kStatValues; ++i) {
    ASSERT_EQ(blocks[i], -1.0e8f);
    ASSERT_EQ(blocks[kStatValues + i], 0.0f);
    ASSERT_EQ(blocks[2 * kStatValues + i], 1.0e8f);
    ASSERT_EQ(blocks[3 * kStatValues + i], -1.0e8f);
  }
}

TEST(StatRingTest, ProducerAndConsumerThreadsKeepOrder) {
  CStatRingBuffer ring;
  ASSERT_EQ(ring.Create(200), 1);
  constexpr int kRecords = 5000;
  std::thread producer([&] {
    for (int k = 0; k < kRecords;) {
      if (ring.Put(Filled(static_cast<float>(k)))) ++k;
    }
  });
  int expected = 0;
  bool ordered = true;
  StatRecord r;
  while (expected < kRecords) {
    if (ring.Get(&r)) ordered &= r[0] == static_cast<float>(expected++) && r[311] == r[0];
  }
  producer.join();
  EXPECT_TRUE(ordered);
}

}  // namespace
