// Statistics groups: counted and timed cascades, the four item methods, restart and refused settings.
#include <cmath>

#include <gtest/gtest.h>

#include "calvex.h"

namespace {

// Input record and level buffers: a two-float r.m.s. item, then mean, sum and running total.
struct Record {
  // Two floats under one item, so the tests can check that each element gets its own extremes.
  float rms[2];
  float mean;
  float sum;
  float total;
};

// Each item gives the offset and size in bytes of a field and the method for it. The fixture
// passes the same table for the levels and the input, so a level's buffer has the layout of a
// Record.
const sts_item kItems[] = {
    {0, offsetof(Record, rms), sizeof(float[2]), STS_METHOD_RMS},
    {0, offsetof(Record, mean), sizeof(float), STS_METHOD_MEAN},
    {0, offsetof(Record, sum), sizeof(float), STS_METHOD_SUM},
    {0, offsetof(Record, total), sizeof(float), STS_METHOD_RUNNING_TOTAL},
};

// Two levels, each with its own maximum, minimum and average record. The tests choose the periods
// and the group method, feed inputs and read the records directly.
class StsGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sts_group_init(&m_Group, kItems, 4, kItems, 4, 2), CALVEX_OK);
    for (uint32_t l = 0; l < 2; ++l) {
      // The group writes a whole Record starting at this address, not just the r.m.s. item. The
      // records are members, so they last as long as the group that points to them.
      ASSERT_EQ(sts_group_set_max_buffer(&m_Group, l, &m_Max[l].rms[0]), CALVEX_OK);
      ASSERT_EQ(sts_group_set_min_buffer(&m_Group, l, &m_Min[l].rms[0]), CALVEX_OK);
      ASSERT_EQ(sts_group_set_avg_buffer(&m_Group, l, &m_Avg[l].rms[0]), CALVEX_OK);
    }
  }

  // Input k: rms = {k, -k}, mean = sum = k, total 1.
  int Feed(int k, int64_t time = 0, int64_t boundary = 0) {
    // The second r.m.s. element is the negative of the first, so its maximum comes from the
    // smallest k and its minimum from the largest.
    const float x = static_cast<float>(k);
    const Record r = {{x, -x}, x, x, 1.0f};
    return sts_group_input(&m_Group, &r, &time, &boundary);
  }

  struct sts_group m_Group {};
  Record m_Max[2]{};
  Record m_Min[2]{};
  Record m_Avg[2]{};
};

TEST_F(StsGroupTest, CountedCascadeMergesTheLowerLevel) {
  sts_group_set_counter_period(&m_Group, 0, 5);
  // Level 1 counts finished intervals of level 0, not inputs: 2 intervals of 5 make it end at
  // input 10.
  sts_group_set_counter_period(&m_Group, 1, 2);
  sts_group_set_group_method(&m_Group, STS_GROUP_MERGE);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(Feed(k), 0) << k;
  // The result has one bit per level that ended: 1 for level 0, 3 when level 1 ends with it.
  EXPECT_EQ(Feed(5), 1);
  // Inputs 1..5.
  EXPECT_FLOAT_EQ(m_Max[0].rms[0], 5.0f);
  EXPECT_FLOAT_EQ(m_Min[0].rms[0], 1.0f);
  // 1 + 4 + 9 + 16 + 25 = 55 over five inputs.
  EXPECT_NEAR(m_Avg[0].rms[0], std::sqrt(55.0 / 5), 1e-5);
  EXPECT_FLOAT_EQ(m_Max[0].rms[1], -1.0f);
  EXPECT_FLOAT_EQ(m_Min[0].rms[1], -5.0f);
  EXPECT_FLOAT_EQ(m_Avg[0].mean, 3.0f);
  // A sum has no extremes of its own, so the maximum and minimum records hold the same 15 as the
  // average record.
  EXPECT_FLOAT_EQ(m_Max[0].sum, 15.0f);
  EXPECT_FLOAT_EQ(m_Min[0].sum, 15.0f);
  EXPECT_FLOAT_EQ(m_Avg[0].sum, 15.0f);
  EXPECT_FLOAT_EQ(m_Avg[0].total, 5.0f);

  for (int k = 6; k <= 9; ++k) EXPECT_EQ(Feed(k), 0) << k;
  EXPECT_EQ(Feed(10), 3);
  // Level 0 over 6..10.
  EXPECT_NEAR(m_Avg[0].rms[0], std::sqrt(330.0 / 5), 1e-5);
  EXPECT_FLOAT_EQ(m_Avg[0].mean, 8.0f);
  EXPECT_FLOAT_EQ(m_Avg[0].sum, 40.0f);
  // Sum and mean start again with the new interval, but the running total goes on from 5 to 10.
  EXPECT_FLOAT_EQ(m_Avg[0].total, 10.0f);
  // Level 1 merges both intervals: extremes over all ten inputs, r.m.s. of the two r.m.s. values.
  EXPECT_FLOAT_EQ(m_Max[1].rms[0], 10.0f);
  EXPECT_FLOAT_EQ(m_Min[1].rms[0], 1.0f);
  // The squares of the two level 0 values are 55 / 5 = 11 and 330 / 5 = 66.
  EXPECT_NEAR(m_Avg[1].rms[0], std::sqrt((11.0 + 66.0) / 2), 1e-5);
  EXPECT_FLOAT_EQ(m_Max[1].rms[1], -1.0f);
  EXPECT_FLOAT_EQ(m_Min[1].rms[1], -10.0f);
  EXPECT_FLOAT_EQ(m_Max[1].mean, 10.0f);
  EXPECT_FLOAT_EQ(m_Min[1].mean, 1.0f);
  EXPECT_FLOAT_EQ(m_Avg[1].mean, 5.5f);
  EXPECT_FLOAT_EQ(m_Avg[1].sum, 55.0f);
  EXPECT_FLOAT_EQ(m_Max[1].sum, 55.0f);
  // Merging takes over the latest lower total, which already includes the first interval's 5.
  EXPECT_FLOAT_EQ(m_Avg[1].total, 10.0f);
}

// Without merging, level 1 never sees the extremes of the inputs: its largest r.m.s. is sqrt(66),
// about 8.12, where merging gives 10.
TEST_F(StsGroupTest, CountedCascadeFedWithLowerAverages) {
  sts_group_set_counter_period(&m_Group, 0, 5);
  sts_group_set_counter_period(&m_Group, 1, 2);
  sts_group_set_group_method(&m_Group, 0);
  for (int k = 1; k <= 10; ++k) Feed(k);
  // The level-0 averages sqrt(11), sqrt(66) and 3, 8 are level 1's samples.
  EXPECT_NEAR(m_Max[1].rms[0], std::sqrt(66.0), 1e-5);
  EXPECT_NEAR(m_Min[1].rms[0], std::sqrt(11.0), 1e-5);
  EXPECT_NEAR(m_Avg[1].rms[0], std::sqrt((11.0 + 66.0) / 2), 1e-5);
  EXPECT_FLOAT_EQ(m_Max[1].mean, 8.0f);
  EXPECT_FLOAT_EQ(m_Min[1].mean, 3.0f);
  EXPECT_FLOAT_EQ(m_Avg[1].mean, 5.5f);
  EXPECT_FLOAT_EQ(m_Avg[1].sum, 55.0f);
  EXPECT_FLOAT_EQ(m_Avg[1].total, 15.0f);  // 5 + 10: a running total of the lower totals
}

TEST_F(StsGroupTest, TimedIntervalsEndAtAlignedBoundaries) {
  const int64_t p0 = 200;
  const int64_t p1 = 600;
  // Periods are passed by address and are in the same unit as the input times.
  sts_group_set_time_period(&m_Group, 0, &p0);
  sts_group_set_time_period(&m_Group, 1, &p1);
  sts_group_set_group_method(&m_Group, STS_GROUP_MERGE);
  // Inputs every 50 with the boundary at the end of each input.
  EXPECT_EQ(Feed(3, 0, 50), 0);
  EXPECT_EQ(Feed(4, 50, 100), 0);
  EXPECT_EQ(Feed(4, 100, 150), 0);
  // The boundary of 200 reaches the end of the interval, so this input still belongs to it and
  // then closes it.
  EXPECT_EQ(Feed(3, 150, 200), 1);
  EXPECT_EQ(m_Group.start_time[0], 0);
  EXPECT_EQ(m_Group.end_time[0], 200);
  EXPECT_FLOAT_EQ(m_Max[0].rms[0], 4.0f);
  EXPECT_FLOAT_EQ(m_Min[0].rms[0], 3.0f);
  EXPECT_NEAR(m_Avg[0].rms[0], std::sqrt((9.0 + 16 + 16 + 9) / 4), 1e-6);

  // Level 1 took that interval at time 150: its interval runs to 600.
  EXPECT_EQ(m_Group.start_time[1], 150);
  // The end is the next multiple of the period, not start plus period, which would be 750.
  EXPECT_EQ(m_Group.end_time[1], 600);

  // sts_group: one input per level-0 period, the boundary one period after the input's time.
  const Record r = {{2.0f, -2.0f}, 2.0f, 2.0f, 1.0f};
  int64_t t = 200;
  // The boundary is 200 + 200 = 400, which ends level 0 with this single input but does not reach
  // level 1's end at 600.
  EXPECT_EQ(sts_group(&m_Group, &r, &t), 1);
  t = 400;
  // The boundary of 600 is the end of both levels.
  EXPECT_EQ(sts_group(&m_Group, &r, &t), 3);
  EXPECT_FLOAT_EQ(m_Max[1].rms[0], 4.0f);
  EXPECT_FLOAT_EQ(m_Min[1].rms[0], 2.0f);
  // Each of the three intervals counts once, although the first had four inputs: its mean square
  // is 50 / 4 = 12.5, and the other two have 4.
  EXPECT_NEAR(m_Avg[1].rms[0], std::sqrt((12.5 + 4 + 4) / 3), 1e-5);
}

TEST_F(StsGroupTest, BoundaryBeforeTheStartEndsAtOnce) {
  const int64_t p = 200;
  const int64_t p1 = 1000;
  sts_group_set_time_period(&m_Group, 0, &p);
  sts_group_set_time_period(&m_Group, 1, &p1);
  // The interval starts at 100 and would end at 200, so a boundary of 150 leaves it open.
  EXPECT_EQ(Feed(1, 100, 150), 0);
  // Level 0 started at 100 and level 1 takes its interval at 150. A boundary of 50 lies before
  // both, and without this rule they would stay open until time caught up.
  EXPECT_EQ(Feed(1, 150, 50), 3);  // before both levels' start
  EXPECT_EQ(m_Group.counter[0], 0u);
}

TEST_F(StsGroupTest, RunningTotalSpansIntervalsUntilRestart) {
  sts_group_set_counter_period(&m_Group, 0, 2);
  // Large enough that level 1 does not end in this test, so the results show level 0 alone.
  sts_group_set_counter_period(&m_Group, 1, 100);
  Feed(1);
  EXPECT_EQ(Feed(1), 1);
  EXPECT_FLOAT_EQ(m_Avg[0].total, 2.0f);
  EXPECT_FLOAT_EQ(m_Max[0].total, 2.0f);
  Feed(1);
  EXPECT_EQ(Feed(1), 1);
  EXPECT_FLOAT_EQ(m_Avg[0].total, 4.0f);
  // Leaves an interval half done, so the restart has a counter and a total to clear.
  Feed(1);
  ASSERT_EQ(sts_group_restart(&m_Group, 0), CALVEX_OK);
  EXPECT_EQ(m_Group.counter[0], 0u);
  EXPECT_FLOAT_EQ(m_Avg[0].total, 0.0f);
  Feed(1);
  EXPECT_EQ(Feed(1), 1);
  // Two inputs since the restart. A total that survived it would show more than 2.
  EXPECT_FLOAT_EQ(m_Avg[0].total, 2.0f);
}

TEST_F(StsGroupTest, UnknownTerminateMethodNeverEnds) {
  sts_group_set_terminate_method(&m_Group, 7);
  // Both time and count move on, so neither may end an interval under an unknown method. The
  // inputs are still counted.
  for (int k = 0; k < 20; ++k) ASSERT_EQ(Feed(k, k, k + 1), 0);
  EXPECT_EQ(m_Group.counter[0], 20u);
}

TEST_F(StsGroupTest, RefusesLevelsAndInputsItCannotServe) {
  const int64_t p = 10;
  float buffer[8];
  // Level numbers run from 0 to 7, so 8 is the first one refused, whatever number of levels the
  // group uses.
  EXPECT_EQ(sts_group_set_max_buffer(&m_Group, 8, buffer), CALVEX_EINVAL);
  EXPECT_EQ(sts_group_set_min_buffer(&m_Group, 8, buffer), CALVEX_EINVAL);
  EXPECT_EQ(sts_group_set_avg_buffer(&m_Group, 9, buffer), CALVEX_EINVAL);
  EXPECT_EQ(sts_group_set_item_buffer(&m_Group, 8, buffer), CALVEX_EINVAL);
  EXPECT_EQ(sts_group_set_counter_period(&m_Group, 8, 2), CALVEX_EINVAL);
  EXPECT_EQ(sts_group_set_time_period(&m_Group, 8, &p), CALVEX_EINVAL);
  EXPECT_EQ(sts_group_restart(&m_Group, 8), CALVEX_EINVAL);
  // Setting a period also selects how intervals end; the refused calls above must not have done
  // so.
  EXPECT_EQ(m_Group.terminate_method, 0u);

  const Record r{};
  EXPECT_EQ(sts_group_input(&m_Group, &r, nullptr, &p), CALVEX_EINVAL);
  EXPECT_EQ(sts_group_input(&m_Group, &r, &p, nullptr), CALVEX_EINVAL);
  EXPECT_EQ(sts_group(&m_Group, &r, nullptr), CALVEX_EINVAL);

  struct sts_group g {};
  // One to eight levels are allowed, and the level and input tables must have the same number of
  // items.
  EXPECT_EQ(sts_group_init(&g, kItems, 4, kItems, 4, 9), CALVEX_EINVAL);
  EXPECT_EQ(sts_group_init(&g, kItems, 4, kItems, 4, 0), CALVEX_EINVAL);
  EXPECT_EQ(sts_group_init(&g, kItems, 3, kItems, 4, 1), CALVEX_EINVAL);
  // A level in use without buffers.
  ASSERT_EQ(sts_group_init(&g, kItems, 4, kItems, 4, 1), CALVEX_OK);
  // Init accepts a group without buffers; the missing ones are noticed when the first input
  // arrives.
  EXPECT_EQ(sts_group_input(&g, &r, &p, &p), CALVEX_EINVAL);
  // An item method beyond the table.
  Record max{}, min{}, avg{};
  // The four methods are numbered 0 to 3, so 4 is the first unknown one. Init takes it and the
  // input call refuses it, without counting the input.
  const sts_item bad[] = {{0, 0, 4, 4}};
  ASSERT_EQ(sts_group_init(&g, bad, 1, bad, 1, 1), CALVEX_OK);
  sts_group_set_max_buffer(&g, 0, &max.rms[0]);
  sts_group_set_min_buffer(&g, 0, &min.rms[0]);
  sts_group_set_avg_buffer(&g, 0, &avg.rms[0]);
  EXPECT_EQ(sts_group_input(&g, &r, &p, &p), CALVEX_EINVAL);
  EXPECT_EQ(g.counter[0], 0u);
  // An input item that would overrun its level item's array.
  const sts_item level[] = {{0, 0, 4, STS_METHOD_MEAN}};
  // Eight bytes of input against four in the level item: the second float would land in rms[1],
  // which the last check expects to be still 0.
  const sts_item wide[] = {{0, 0, 8, STS_METHOD_MEAN}};
  ASSERT_EQ(sts_group_init(&g, level, 1, wide, 1, 1), CALVEX_OK);
  sts_group_set_max_buffer(&g, 0, &max.rms[0]);
  sts_group_set_min_buffer(&g, 0, &min.rms[0]);
  sts_group_set_avg_buffer(&g, 0, &avg.rms[0]);
  EXPECT_EQ(sts_group_input(&g, &r, &p, &p), CALVEX_EINVAL);
  EXPECT_EQ(max.rms[1], 0.0f);
}

}  // namespace
