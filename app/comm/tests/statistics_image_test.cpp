// The statistics blocks of the data image: interval time rounding, values of the group records
// and aggregate vectors at their indexes, the lists of every group, and the header quality
// across a voltage event.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "channel_fixture.h"
#include "foundation/param_mgr.h"
#include "records/measure_record.h"
#include "records/qvvr_report.h"

namespace {

constexpr uint32_t kAggregateWords = 312;

class StatisticsImageTest : public ChannelFixture {
 protected:
  void SetUp() override {
    ChannelFixture::SetUp();
    m_Image = Attach();
    ASSERT_NE(nullptr, m_Image);
    for (uint32_t g = 1; g <= 4; ++g) {
      // Group g: line voltage, phase voltage and fundamental of L1, voltage content of L1
      // (fundamental 100, orders 2 and 4 = 3 and 4: even 5), an interharmonic group, powers,
      // sequence components and frequency; each group's line voltage differs.
      SetGroup(g, 6, 10392.3f + g);
      SetGroup(g, 0, 6000.0f);
      SetGroup(g, 18, 4.0f);
      SetGroup(g, 24, 100.0f);
      SetGroup(g, 25, 3.0f);
      SetGroup(g, 27, 4.0f);
      SetGroup(g, 624, 2.0f);
      SetGroup(g, 1142, 30000.0f);
      SetGroup(g, 1146, 4000.0f);
      SetGroup(g, 1141, 90000.0f);
      SetGroup(g, 1757, 5774.0f);
      SetGroup(g, 1756, 2.0f);
      SetGroup(g, 1766, 49.98f);
    }
    for (uint32_t v = 0; v < 4; ++v) {
      float* vector = m_Aggregate.data() + kAggregateWords * v;
      for (uint32_t k = 0; k < kAggregateWords; ++k) vector[k] = 0.01f * static_cast<float>(k) + v;
    }
    // The fourth vector is the maximum again.
    std::memcpy(m_Aggregate.data() + 3 * kAggregateWords, m_Aggregate.data(), kAggregateWords * sizeof(float));
  }
  void TearDown() override {
    SetWye(true);
    ChannelFixture::TearDown();
  }
  static void SetWye(bool wye) {
    WIRECONNPARAM wiring{};
    CParamMgr::GetInstance()->GetWireConnParam(&wiring);
    wiring.Category = wye ? 4 : 3;
    wiring.SubConnectType = 1;
    CParamMgr::GetInstance()->SetWireConnParam(wiring);
  }
  void SetGroup(uint32_t g, uint32_t word, float value) {
    std::memcpy(m_Payload.data() + 16 + sizeof(StatGroupRecord) * (g - 1) + 4 * word, &value, sizeof value);
  }
  void SetTime(const SYSTEMTIME& time) { std::memcpy(m_Payload.data(), &time, sizeof time); }
  void Push() { m_Channel.PushStatisticsData2Comm(m_Payload.data(), m_Aggregate.data()); }
  float At(int32_t block, uint32_t index) const { return m_Image->GetArrayBlock(block)[index]; }
  const float* Aggregate(uint32_t vector) const { return m_Aggregate.data() + kAggregateWords * (vector - 1); }
  uint8_t Quality() {
    BlockHeader header{};
    SYSTEMTIME time{};
    m_Image->GetBlockHeader(1, &header, &time);
    return header.quality;
  }

  ICommunicationData* m_Image = nullptr;
  std::vector<unsigned char> m_Payload = std::vector<unsigned char>(mr::kStatBlockWords * 4);
  std::vector<float> m_Aggregate = std::vector<float>(4 * kAggregateWords);
};

TEST_F(StatisticsImageTest, IntervalTimeRoundsToTheNearMinute) {
  struct Case {
    SYSTEMTIME in;
    SYSTEMTIME out;
  };
  const Case cases[] = {
      {{2024, 3, 0, 10, 10, 14, 57, 250}, {2024, 3, 0, 10, 10, 15, 0, 0}},
      {{2024, 3, 0, 10, 10, 15, 3, 900}, {2024, 3, 0, 10, 10, 15, 0, 0}},
      {{2024, 3, 0, 10, 10, 15, 30, 400}, {2024, 3, 0, 10, 10, 15, 30, 400}},
      {{2024, 3, 0, 10, 10, 15, 55, 400}, {2024, 3, 0, 10, 10, 15, 55, 400}},
      {{2024, 3, 0, 10, 10, 15, 5, 400}, {2024, 3, 0, 10, 10, 15, 5, 400}},
      {{2024, 12, 2, 31, 23, 59, 56, 0}, {2025, 1, 3, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SetTime(c.in);
    Push();
    BlockHeader header{};
    SYSTEMTIME time{};
    m_Image->GetBlockHeader(2, &header, &time);
    EXPECT_EQ(0, std::memcmp(&c.out, &time, sizeof time))
        << c.in.wHour << ":" << c.in.wMinute << ":" << c.in.wSecond << " -> " << time.wYear << "-" << time.wMonth << "-"
        << time.wDay << " " << time.wHour << ":" << time.wMinute << ":" << time.wSecond;
  }
  EXPECT_EQ(std::vector<int32_t>(6, 1), m_Plugin.codes);
}

TEST_F(StatisticsImageTest, WyeBlocksFromGroupRecordsAndAggregates) {
  Push();
  for (int32_t g = 1; g <= 4; ++g) {
    const float* A = Aggregate(static_cast<uint32_t>(g));
    EXPECT_NEAR((10392.3f + g) / 1000.0f, At(g, 6), 1e-5) << g;
    EXPECT_NEAR(30.0f, At(g, 18), 1e-5);
    EXPECT_NEAR(4.0f, At(g, 21), 1e-5);
    EXPECT_NEAR(90.0f, At(g, 33), 1e-5);
    EXPECT_NEAR(5.774f, At(g, 1417), 1e-5);
    EXPECT_NEAR(2.0f, At(g, 1419), 1e-5);
    EXPECT_NEAR(49.98f, At(g, 38), 1e-5);
    EXPECT_NEAR(-0.02f, At(g, 39), 1e-5);
    EXPECT_NEAR(6.0f, At(g, 0), 1e-5);
    EXPECT_NEAR(3.9140978f, At(g, 40), 1e-4);
    EXPECT_NEAR(0.004f, At(g, 73), 1e-6);
    EXPECT_NEAR(5.0f, At(g, 49), 1e-5);  // from the group record, not the aggregate
    EXPECT_NEAR(3.0f, At(g, 79), 1e-6);
    EXPECT_NEAR(0.5f, At(g, 523), 1e-6);  // 2 / 4
    EXPECT_EQ(A[162], At(g, 673));
    EXPECT_EQ(A[6], At(g, 55));
    EXPECT_FLOAT_EQ(A[3] / 1000.0f, At(g, 76));
    EXPECT_EQ(A[15 + 49 * 2 + 48], At(g, 226 + 49 * 2 + 48));
    EXPECT_EQ(-1.0f, At(g, 1427));
    EXPECT_EQ(0.0f, At(g, 58));
    EXPECT_EQ(0.0f, At(g, 3));
  }
  // Block 4 repeats block 1 wherever the aggregate fills it.
  for (uint32_t index : {55u, 56u, 57u, 76u, 77u, 78u, 226u, 372u, 673u, 822u})
    EXPECT_EQ(At(1, index), At(4, index)) << index;
}

TEST_F(StatisticsImageTest, OtherWiringTakesTheAggregateDistortions) {
  SetWye(false);
  Push();
  for (int32_t g = 1; g <= 4; ++g) {
    const float* A = Aggregate(static_cast<uint32_t>(g));
    EXPECT_EQ(A[9], At(g, 49));
    EXPECT_EQ(A[12 + 2], At(g, 54));
    EXPECT_EQ(0.0f, At(g, 0));
    EXPECT_EQ(0.0f, At(g, 40));
    EXPECT_EQ(0.0f, At(g, 73));
    EXPECT_EQ(0.0f, At(g, 523));
    EXPECT_EQ(0.0f, At(g, 79));
    EXPECT_NEAR(3.9170918f + 0.01f * g, At(g, 43), 1e-3);
  }
  for (uint32_t index : {49u, 54u}) EXPECT_EQ(At(1, index), At(4, index)) << index;
  ChangedIndexList indexes{};
  ChangedPairList pairs{};
  m_Image->GetGroupChangedLists(1, &indexes, &pairs);
  const std::vector<int32_t> listed(indexes.entries, indexes.entries + indexes.count);
  EXPECT_EQ(listed.end(), std::find(listed.begin(), listed.end(), 49));
  EXPECT_EQ(7, pairs.count);
  EXPECT_EQ(226, pairs.entries[0].first);
}

TEST_F(StatisticsImageTest, EveryGroupListsItsIndexesAndPairs) {
  Push();
  std::vector<int32_t> expected;
  for (int32_t p = 0; p < 3; ++p)
    for (int32_t index : {6, 12, 18, 21, 24, 27, 30, 0, 46, 49, 52, 73, 40, 55, 58, 61, 76, 43, 64, 67, 70})
      expected.push_back(index + p);
  for (int32_t index :
       {1417, 1418, 1419, 1420, 1421, 1422, 33, 34, 35, 36, 37, 1414, 1415, 1416, 1423, 1425, 1424, 1426, 38, 39})
    expected.push_back(index);
  const std::vector<std::pair<int32_t, int32_t>> expectedPairs = {
      {79, 49}, {523, 50}, {226, 49}, {673, 50}, {373, 50}, {823, 50}, {973, 49}, {1120, 49}, {1267, 49}};
  for (int32_t g = 1; g <= 4; ++g) {
    ChangedIndexList indexes{};
    ChangedPairList pairs{};
    m_Image->GetGroupChangedLists(g, &indexes, &pairs);
    EXPECT_EQ(expected, std::vector<int32_t>(indexes.entries, indexes.entries + indexes.count)) << g;
    std::vector<std::pair<int32_t, int32_t>> got;
    for (int32_t i = 0; i < pairs.count; ++i) got.emplace_back(pairs.entries[i].first, pairs.entries[i].second);
    EXPECT_EQ(expectedPairs, got) << g;
  }
}

TEST_F(StatisticsImageTest, QualityMarksIntervalsTouchedByAVoltageEvent) {
  QvvrReport report;
  report.kind = 2;
  std::vector<uint8_t> qualities;
  Push();
  qualities.push_back(Quality());
  report.beginEnd = 0;
  m_Channel.PushQvvrReport(&report);
  Push();
  qualities.push_back(Quality());
  Push();
  qualities.push_back(Quality());
  report.beginEnd = 1;
  m_Channel.PushQvvrReport(&report);
  Push();
  qualities.push_back(Quality());
  Push();
  qualities.push_back(Quality());
  EXPECT_EQ((std::vector<uint8_t>{0, 0x40, 0x40, 0x40, 0}), qualities);
}

TEST_F(StatisticsImageTest, ZeroFundamentalGivesZeroInterharmonicRatios) {
  for (uint32_t g = 1; g <= 4; ++g) SetGroup(g, 18, 0.0f);
  Push();
  EXPECT_EQ(0.0f, At(1, 523));
  EXPECT_TRUE(std::isfinite(At(1, 524)));
}

}  // namespace
