// Raw signal blocks: appending copies by count, offset and time, stamps, averages and buffer handling.
#include <vector>

#include <gtest/gtest.h>

#include "calvex.h"
#include "raw_signal_support.h"

namespace {

using calvex_test::Signal;
using calvex_test::StreamSample;

// Every channel of dst's points [at, at + count) holds the stream points [first, first + count).
void ExpectStreamPoints(Signal &dst, uint32_t at, int64_t first, uint32_t count) {
  // At() finds a channel by dst's own point count, so a sample written with the source's channel
  // spacing shows up as a mismatch. ASSERT_EQ leaves only this helper at the first wrong point;
  // the calling test goes on.
  for (uint32_t c = 0; c < CALVEX_RAW_CHANNELS; ++c)
    for (uint32_t k = 0; k < count; ++k)
      ASSERT_EQ(dst.At(c, at + k), StreamSample(c, first + k)) << "channel " << c << " point " << at + k;
}

// Ten blocks of 512 points fill 5120 exactly, so the last copy both fits whole and completes the
// block.
TEST(RawSignal, TenSourcesFillABlock) {
  Signal dst(5120);
  Signal src(512);
  for (int i = 0; i < 10; ++i) {
    src.FillFromStream(512 * i, 10);
    src->average = static_cast<float>(i + 1);
    // The result is 1 just for the copy that places the block's last point; the nine before it
    // return 0.
    EXPECT_EQ(electric_raw_signal_copy(dst.get(), src.get(), nullptr), i == 9 ? 1 : 0) << i;
  }
  EXPECT_EQ(dst->start_time, 0);
  // The end time is the time of the last point, not one step past it: point 5119 at 10 units each
  // gives 51190.
  EXPECT_EQ(dst->end_time, 5119 * 10);
  // The averages 1 to 10 add up to 55, and 55 / 10 copies is 5.5.
  EXPECT_FLOAT_EQ(dst->average, 5.5f);
  ExpectStreamPoints(dst, 0, 0, 5120);
}

// A copy into an empty block takes over the attribute and the positions; a later copy appends
// samples and leaves both alone.
TEST(RawSignal, FirstCopyTakesAttributesAndPositions) {
  Signal dst(1024);
  Signal src(512);
  src.FillFromStream(0, 10);
  src->attribute = 77;
  for (uint32_t c = 0; c < CALVEX_RAW_CHANNELS; ++c) src->position[c] = 1000 * c;
  // Skipping 12 of the 512 points appends 500, so the block of 1024 is not full. Each position
  // must move on by the same 12 points, since it belongs to the first point copied.
  ASSERT_EQ(electric_raw_signal_copy_with_offset(dst.get(), src.get(), 12, nullptr), 0);
  EXPECT_EQ(dst->attribute, 77u);
  for (uint32_t c = 0; c < CALVEX_RAW_CHANNELS; ++c) EXPECT_EQ(dst->position[c], 1000 * c + 12);
  src->attribute = 5;
  src->position[0] = 9;
  // 500 + 512 = 1012 points still fit below 1024. A block that filled up here would return 1
  // instead.
  ASSERT_EQ(electric_raw_signal_copy(dst.get(), src.get(), nullptr), 0);
  EXPECT_EQ(dst->attribute, 77u);
  EXPECT_EQ(dst->position[0], 12u);
}

// One copy of a 513-point source (times 1000 + 10 k) into an empty 513-point block.
struct CopyCase {
  // Also becomes the test's name, with other characters than letters and digits turned into
  // underscores, so names must still differ after that.
  const char *name;
  int kind;          // 0 offset, 1 rest, 2 at or before a time, 3 at or after a time
  int64_t argument;  // k, r or the time
  // 1 when the copy fills the block, 0 when it leaves room or copies nothing, negative when the
  // call is refused.
  int result;
  // Not read on rows that copy nothing or are refused; they hold 0.
  uint32_t first;  // first source point copied
  uint32_t count;  // points copied
};

constexpr int kOffset = 0, kRest = 1, kLeTime = 2, kEgTime = 3;

// The source's times run from 1000 to 6120. Time 3560 is point 256, and both time copies include
// it: points 0..256 and 256..512 are 257 each. A time between points counts as the point before it
// in both directions: 1015 gives index 1, so the copy up to it takes 2 points and the copy from it
// takes 512.
const CopyCase kCopyCases[] = {
    {"offset 0 copies all", kOffset, 0, 1, 0, 513},
    {"offset 500 copies the last 13", kOffset, 500, 0, 500, 13},
    {"offset n copies nothing", kOffset, 513, 0, 0, 0},
    {"offset beyond n", kOffset, 514, CALVEX_EINVAL, 0, 0},
    {"rest 13", kRest, 13, 0, 500, 13},
    {"rest n copies all", kRest, 513, 1, 0, 513},
    {"rest 0 copies nothing", kRest, 0, 0, 0, 0},
    {"rest beyond n", kRest, 514, CALVEX_EINVAL, 0, 0},
    {"up to the start time", kLeTime, 1000, 0, 0, 1},
    {"up to half-way", kLeTime, 1000 + 2560, 0, 0, 257},
    {"up to between points", kLeTime, 1000 + 15, 0, 0, 2},
    {"up to the end time", kLeTime, 6120, 1, 0, 513},
    {"up to before the start", kLeTime, 999, 0, 0, 0},
    {"up to after the end", kLeTime, 6121, 0, 0, 0},
    {"from half-way", kEgTime, 1000 + 2560, 0, 256, 257},
    {"from between points", kEgTime, 1000 + 15, 0, 1, 512},
    {"from the start time", kEgTime, 1000, 1, 0, 513},
    {"from the end time", kEgTime, 6120, 0, 512, 1},
    {"from before the start", kEgTime, 0, 1, 0, 513},
    {"from after the end", kEgTime, 6121, 0, 0, 0},
};

class RawSignalCopy : public ::testing::TestWithParam<CopyCase> {};

// Source and destination both hold 513 points, so a result of 1 means that the whole source was
// taken.
TEST_P(RawSignalCopy, CopiesTheExpectedPoints) {
  const CopyCase &c = GetParam();
  Signal dst(513);
  Signal src(513);
  // Starting at stream point 100 gives times 100 * 10 = 1000 to 612 * 10 = 6120, which the table's
  // time arguments rely on.
  src.FillFromStream(100, 10);
  // Starts at a value no case expects, so the later check for 0 proves that the call wrote it.
  uint32_t rest = 99;
  int result = 0;
  switch (c.kind) {
    case kOffset:
      result = electric_raw_signal_copy_with_offset(dst.get(), src.get(), static_cast<uint32_t>(c.argument), &rest);
      break;
    case kRest:
      result = electric_raw_signal_copy_rest(dst.get(), src.get(), static_cast<uint32_t>(c.argument), &rest);
      break;
    case kLeTime: result = electric_raw_signal_copy_le_time(dst.get(), src.get(), c.argument, &rest); break;
    // Takes kEgTime and any kind without its own case, so a new kind needs a case above.
    default: result = electric_raw_signal_copy_eg_time(dst.get(), src.get(), c.argument, &rest); break;
  }
  ASSERT_EQ(result, c.result);
  // For a refused call just the result is checked, not the rest or the block.
  if (result < 0) return;
  EXPECT_EQ(rest, 0u);
  EXPECT_EQ(electric_raw_signal_is_empty(dst.get()), c.count == 0 ? 1 : 0);
  if (c.count == 0) return;
  // With offset 500 the block starts at 1000 + 5000 = 6000 and, with 13 points, ends at 6120.
  EXPECT_EQ(dst->start_time, 1000 + 10 * static_cast<int64_t>(c.first));
  EXPECT_EQ(dst->end_time, 1000 + 10 * static_cast<int64_t>(c.first + c.count - 1));
  ExpectStreamPoints(dst, 0, 100 + c.first, c.count);
}

INSTANTIATE_TEST_SUITE_P(Cases, RawSignalCopy, ::testing::ValuesIn(kCopyCases),
                         [](const ::testing::TestParamInfo<CopyCase> &case_info) {
                           std::string name = case_info.param.name;
                           // GoogleTest does not accept spaces or hyphens in test names. The cast
                           // is needed because isalnum is undefined for negative char values.
                           for (char &ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(RawSignal, PartialCopyReportsTheRestAndItsCarryContinuesTheStream) {
  Signal dst(612);
  Signal next(612);
  Signal src(512);
  src.FillFromStream(0, 10);
  src->average = 2.0f;
  uint32_t rest = 0;
  ASSERT_EQ(electric_raw_signal_copy(dst.get(), src.get(), &rest), 0);
  EXPECT_EQ(rest, 0u);
  src.FillFromStream(512, 10);
  src->average = 4.0f;
  ASSERT_EQ(electric_raw_signal_copy(dst.get(), src.get(), &rest), 1);
  // After the first 512 points 100 places are left, so 512 - 100 = 412 points did not fit.
  EXPECT_EQ(rest, 412u);
  EXPECT_EQ(dst->end_time, 611 * 10);
  // The mean of 2 and 4 counts each copy once. Weighted by the 512 and 100 points taken, it would
  // be about 2.33.
  EXPECT_FLOAT_EQ(dst->average, 3.0f);
  ExpectStreamPoints(dst, 0, 0, 612);

  // The points that did not fit start the next block.
  src->position[3] = 40;
  ASSERT_EQ(electric_raw_signal_copy_rest(next.get(), src.get(), rest, nullptr), 0);
  EXPECT_EQ(next->start_time, 612 * 10);
  EXPECT_EQ(next->end_time, 1023 * 10);
  // The last 412 points begin at source point 100, so position 40 becomes 140.
  EXPECT_EQ(next->position[3], 140u);
  ExpectStreamPoints(next, 0, 612, 412);

  // A full block starts over with the next copy.
  src.FillFromStream(2000, 10);
  ASSERT_EQ(electric_raw_signal_copy(dst.get(), src.get(), &rest), 0);
  EXPECT_EQ(dst->start_time, 20000);
  // 4 is the new source's average alone; the 3 of the full block is gone.
  EXPECT_FLOAT_EQ(dst->average, 4.0f);
  ExpectStreamPoints(dst, 0, 2000, 512);
}

// With 300 points against 100, channel c starts at c * 300 in the block but at c * 100 in the
// source. Copying all channels as one run would mix them.
TEST(RawSignal, ChannelsStayApartWhenPointCountsDiffer) {
  Signal dst(300);
  Signal src(100);
  for (int i = 0; i < 3; ++i) {
    src.FillFromStream(100 * i, 1);
    ASSERT_EQ(electric_raw_signal_copy(dst.get(), src.get(), nullptr), i == 2 ? 1 : 0);
  }
  int16_t *v = nullptr;
  int16_t *cur = nullptr;
  // Index 2 yields voltage channel 2 and current channel 2, which is stored as channel 2 + 4 = 6.
  electric_raw_signal_get_channel_buffer(dst.get(), 2, &v, &cur);
  EXPECT_EQ(v, dst->samples + 2 * 300);
  EXPECT_EQ(cur, dst->samples + 6 * 300);
  for (uint32_t k = 0; k < 300; ++k) {
    ASSERT_EQ(v[k], StreamSample(2, k));
    ASSERT_EQ(cur[k], StreamSample(6, k));
  }
  // Both pointers still hold the addresses from the call above, so the null checks prove that an
  // index past 3 clears them.
  electric_raw_signal_get_channel_buffer(dst.get(), 4, &v, &cur);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(cur, nullptr);
}

TEST(RawSignal, TimeCopiesNeedATimeAxis) {
  Signal dst(16);
  Signal src(8);
  src.FillFromStream(0, 10);
  // Eight points with equal start and end times have no time step from which a point could be
  // found.
  src->end_time = src->start_time;
  EXPECT_EQ(electric_raw_signal_copy_le_time(dst.get(), src.get(), 0, nullptr), CALVEX_EINVAL);
  EXPECT_EQ(electric_raw_signal_copy_eg_time(dst.get(), src.get(), 0, nullptr), CALVEX_EINVAL);
  EXPECT_EQ(electric_raw_signal_is_empty(dst.get()), 1);

  // One point has equal start and end times by nature, so it must be accepted where the eight
  // points above were refused.
  Signal single(1);
  single.FillFromStream(5, 10);
  EXPECT_EQ(electric_raw_signal_copy_le_time(dst.get(), single.get(), 50, nullptr), 0);
  EXPECT_EQ(electric_raw_signal_copy_eg_time(dst.get(), single.get(), 50, nullptr), 0);
  EXPECT_EQ(dst->start_time, 50);
  // Both copies append the same point at time 50, so the end time does not move.
  EXPECT_EQ(dst->end_time, 50);
}

TEST(RawSignal, CopiesIntoABlockWithoutPointsAreRefused) {
  electric_raw_signal dst;
  ASSERT_EQ(electric_raw_signal_init(&dst), CALVEX_OK);
  Signal src(4);
  src.FillFromStream(0, 1);
  EXPECT_EQ(electric_raw_signal_copy(&dst, src.get(), nullptr), CALVEX_EINVAL);
  electric_raw_signal_destroy(&dst);
}

TEST(RawSignal, BufferCapacity) {
  Signal s(512);
  Signal src(100);
  src.FillFromStream(0, 1);
  ASSERT_EQ(electric_raw_signal_copy(s.get(), src.get(), nullptr), 0);
  // 513 is more than the 512 points allocated. The refusal keeps the point count but still empties
  // the block, which held 100 points.
  EXPECT_EQ(electric_raw_signal_resize_buffer(s.get(), 513), CALVEX_EINVAL);
  EXPECT_EQ(s->point_count, 512u);
  EXPECT_EQ(electric_raw_signal_is_empty(s.get()), 1);

  int16_t *owned = s->samples;
  EXPECT_EQ(electric_raw_signal_resize_buffer(s.get(), 256), CALVEX_OK);
  EXPECT_EQ(s->point_count, 256u);
  // Re-allocation keeps the owned buffer and must fit it.
  EXPECT_EQ(electric_raw_signal_dynamic_allocate_buffer(s.get(), 600), CALVEX_EINVAL);
  // The limit is the 512 points first allocated, not the 256 that the block was shrunk to.
  EXPECT_EQ(electric_raw_signal_dynamic_allocate_buffer(s.get(), 512), CALVEX_OK);
  EXPECT_EQ(s->samples, owned);
  EXPECT_EQ(s->point_count, 512u);

  // A caller's buffer replaces (and frees) the owned one; destroy leaves it to the caller.
  std::vector<int16_t> mine(64 * CALVEX_RAW_CHANNELS);
  // The vector is declared after s and so is freed before it; s must not touch this buffer when it
  // is destroyed.
  ASSERT_EQ(electric_raw_signal_static_set_buffer(s.get(), 64, mine.data()), CALVEX_OK);
  EXPECT_EQ(s->samples, mine.data());
  EXPECT_EQ(electric_raw_signal_resize_buffer(s.get(), 65), CALVEX_EINVAL);
  // 64 of the source's 100 points fit, so the block is full.
  ASSERT_EQ(electric_raw_signal_copy(s.get(), src.get(), nullptr), 1);
  // Index 64 * 7 + 63 = 511 is the last element of the buffer: the last point of the last channel.
  EXPECT_EQ(mine[64 * 7 + 63], StreamSample(7, 63));
}

}  // namespace
