// The real-time block of the data image from a synthetic measurement record: values at their
// indexes with the hand-computed unit conversions, deviations and distortions, wye and other
// wirings, flicker validity, the change test at a rate of 0.001, header quality and time.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "calvex.h"
#include "channel_fixture.h"
#include "foundation/param_mgr.h"
#include "records/measure_record.h"
#include "records/soe_record.h"

namespace {

constexpr int32_t kWye[] = {4, 1};
constexpr int32_t kDelta[] = {3, 1};

// Harmonic results of the three voltage channels.
struct ChannelResults {
  ChannelResults() {
    const float angles[3] = {0.0f, -120.0f, 120.0f};
    for (int p = 0; p < 3; ++p) {
      phase[p][0] = angles[p];
      ratio[p][0] = 100.0f;
      ratio[p][1] = 1.5f + p;  // order 2
      analyzer[p].harmonic_count = 50;
      analyzer[p].phase = phase[p];
      analyzer[p].harmonic_ratio = ratio[p];
      analyzer[p].thd = 4.2f;
      pq.voltage_harmonics[p] = &analyzer[p];
    }
  }
  float phase[3][50] = {};
  float ratio[3][50] = {};
  harmonic_analyzer analyzer[3] = {};
  pq_context pq{};
};

class RealTimeImageTest : public ChannelFixture {
 protected:
  void SetUp() override {
    ChannelFixture::SetUp();
    SetWiring(kWye);
    m_Image = Attach();
    ASSERT_NE(nullptr, m_Image);
    std::fill(std::begin(m_Record->words), std::end(m_Record->words), 0u);
    const std::pair<uint32_t, float> words[] = {
        {6, 10392.3f},
        {7, 10400.0f},
        {8, 10380.0f},
        {15, 5.0f},
        {16, 5.1f},
        {17, 5.2f},
        {1442, 30000.0f},
        {1443, 4000.0f},
        {1444, 30265.5f},
        {1452, 0.99f},
        {1428, 0.98f},
        {468, -30.0f},
        {12, 6000.0f},
        {1470, 2.5f},
        // Voltage content of L1: fundamental 100, orders 2..5 = 3, 5, 4, 12 (even 5, odd 13).
        {1471, 100.0f},
        {1472, 3.0f},
        {1473, 5.0f},
        {1474, 4.0f},
        {1475, 12.0f},
        {18, 5990.0f},
        {1783, 0.3f},
        {1464, 0.45f},
        {1455, 1.2f},
        {1467, 0.5f},
        // Current THD and content of L1: orders 2 and 4 = 6 and 8 (even 10, odd 0).
        {1623, 8.0f},
        {1624, 100.0f},
        {1625, 6.0f},
        {1627, 8.0f},
        {168, 50.0f},
        {1068, 0.7f},
        {2084, 11.0f},
        {2238, 12.0f},
        {2388, 13.0f},
        {1439, 90000.0f},
        {1451, 0.97f},
        {2690, 0.96f},
        {2687, 1.5f},
        {1432, 5774.0f},
        {1433, 10.0f},
        {1431, 2.0f},
        {1435, 50.0f},
        {1436, 1.0f},
        {1434, 0.5f},
        {1437, 0.17f},
        {1776, 0.03f},
        {1438, 2.0f},
        {1777, 1.0f}};
    for (const auto& [word, value] : words) m_Record->SetFloat(word, value);
    m_Record->words[mr::kPstValid] = 1;
    m_Record->words[mr::kVoltChangeCount] = 3;
  }
  void TearDown() override {
    SetWiring(kWye);
    ChannelFixture::TearDown();
  }
  static void SetWiring(const int32_t (&mode)[2]) {
    WIRECONNPARAM wiring{};
    CParamMgr::GetInstance()->GetWireConnParam(&wiring);
    wiring.Category = mode[0];
    wiring.SubConnectType = mode[1];
    CParamMgr::GetInstance()->SetWireConnParam(wiring);
  }
  void Push(float frequency = 49.98f) { m_Channel.PushRealData2Comm(m_Record.get(), &m_Results.pq, frequency); }
  float At(uint32_t index) const { return m_Image->GetArrayBlock(0)[index]; }
  std::vector<int32_t> Listed() const {
    ChangedIndexList indexes{};
    ChangedPairList pairs{};
    m_Image->GetChangedLists(&indexes, &pairs);
    return {indexes.entries, indexes.entries + indexes.count};
  }
  std::vector<std::pair<int32_t, int32_t>> Pairs() const {
    ChangedIndexList indexes{};
    ChangedPairList pairs{};
    m_Image->GetChangedLists(&indexes, &pairs);
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < pairs.count; ++i) out.emplace_back(pairs.entries[i].first, pairs.entries[i].second);
    return out;
  }
  bool IsListed(int32_t index) const {
    const std::vector<int32_t> listed = Listed();
    return std::find(listed.begin(), listed.end(), index) != listed.end();
  }

  ICommunicationData* m_Image = nullptr;
  std::unique_ptr<MeasureRecord> m_Record = std::make_unique<MeasureRecord>();
  ChannelResults m_Results;
};

struct Expected {
  uint32_t index;
  float value;
};

TEST_F(RealTimeImageTest, WyeValuesAtTheirIndexes) {
  Push();
  const Expected expected[] = {
      {6, 10.3923f},    {7, 10.4f},    {12, 5.0f},    {18, 30.0f},   {21, 4.0f},    {24, 30.2655f}, {27, 0.99f},
      {30, 0.98f},      {9, 0.0f},     {10, -120.0f}, {11, 120.0f},  {15, -30.0f},  {0, 6.0f},      {3, 0.0f},
      {40, 3.9140978f}, {41, -100.0f}, {46, 2.5f},    {79, 3.0f},    {80, 5.0f},    {82, 12.0f},    {43, 3.9170918f},
      {55, 4.2f},       {226, 1.5f},   {275, 2.5f},   {49, 5.0f},    {52, 13.0f},   {73, 5.99f},    {58, 0.0f},
      {61, 0.0f},       {76, 0.0f},    {523, 0.3f},   {673, 0.0f},   {1430, 0.45f}, {1442, 1.2f},   {1436, -1.0f},
      {1448, -1.0f},    {1427, -1.0f}, {1433, -1.0f}, {1439, -1.0f}, {1445, -1.0f}, {1431, 0.0f},   {64, 8.0f},
      {67, 10.0f},      {70, 0.0f},    {373, 50.0f},  {823, 0.7f},   {973, 11.0f},  {1120, 12.0f},  {1267, 13.0f},
      {33, 90.0f},      {36, 0.97f},   {37, 0.96f},   {38, 49.98f},  {39, -0.02f},  {1414, 1.5f},   {1417, 5.774f},
      {1418, 10.0f},    {1419, 2.0f},  {1420, 50.0f}, {1421, 1.0f},  {1422, 0.5f},  {1423, 0.17f},  {1424, 0.03f},
      {1425, 2.0f},     {1426, 1.0f}};
  for (const Expected& e : expected) EXPECT_NEAR(e.value, At(e.index), 1e-4) << "index " << e.index;

  // Plt valid: the changes of the Pst interval per minute.
  m_Record->words[mr::kPltValid] = 1;
  Push();
  EXPECT_FLOAT_EQ(0.5f, At(1436));
  EXPECT_FLOAT_EQ(0.05f, At(1448));
  // Pst not valid: its indexes read -1.
  m_Record->words[mr::kPstValid] = 0;
  Push();
  EXPECT_FLOAT_EQ(-1.0f, At(1430));
  EXPECT_FLOAT_EQ(-1.0f, At(1442));
  EXPECT_FALSE(IsListed(1430));
}

TEST_F(RealTimeImageTest, OtherWiringsUseTheirOwnIndexes) {
  Push();
  SetWiring(kDelta);
  m_Record->SetFloat(mr::kPlt + 1, 0.5f);  // Plt of L1 and L2, none on L3
  m_Record->words[mr::kVoltChangeCount + 1] = 3;
  Push();
  const Expected expected[] = {{0, 0.0f},      {3, 0.0f},     {40, 0.0f},    {46, 0.0f},       {79, 0.0f},
                               {49, 0.0f},     {52, 0.0f},    {73, 0.0f},    {58, 5.0f},       {61, 13.0f},
                               {76, 5.99f},    {673, 0.3f},   {523, 0.0f},   {43, 3.9170918f}, {1427, 0.45f},
                               {1439, 1.2f},   {1428, -1.0f}, {1433, 0.5f},  {1445, 180.0f},   {1434, 0.5f},
                               {1446, 180.0f}, {1435, -1.0f}, {1447, -1.0f}, {1430, -1.0f},    {1448, -1.0f}};
  for (const Expected& e : expected) EXPECT_NEAR(e.value, At(e.index), 1e-4) << "index " << e.index;
  // Wye ratios are no longer announced.
  const auto pairs = Pairs();
  EXPECT_EQ(pairs.end(), std::find(pairs.begin(), pairs.end(), std::make_pair(79, 49)));
}

TEST_F(RealTimeImageTest, FirstUpdateListsEveryNonZeroValueInRowOrder) {
  Push();
  const std::vector<int32_t> listed = Listed();
  const std::vector<int32_t> phaseL1 = {6,  12, 18, 21, 24, 27, 30,   15,   0,  40,
                                        46, 43, 55, 49, 52, 73, 1430, 1442, 64, 67};
  ASSERT_GE(listed.size(), phaseL1.size());
  EXPECT_EQ(phaseL1, std::vector<int32_t>(listed.begin(), listed.begin() + phaseL1.size()));
  EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{226, 49}, {373, 50}, {79, 49}}), Pairs());
  const std::vector<int32_t> tail = {33,   34,   35,   36,   37,   38,   39,   1414, 1417,
                                     1418, 1419, 1420, 1421, 1422, 1423, 1424, 1425, 1426};
  std::vector<int32_t> listedTail;
  for (int32_t index : listed)
    if (std::find(tail.begin(), tail.end(), index) != tail.end()) listedTail.push_back(index);
  // 34 and 35 (totals of zero) are not listed.
  EXPECT_EQ(
      (std::vector<int32_t>{33, 36, 37, 38, 39, 1414, 1417, 1418, 1419, 1420, 1421, 1422, 1423, 1424, 1425, 1426}),
      listedTail);
}

TEST_F(RealTimeImageTest, ChangeTestAtTheConfiguredRate) {
  Push(50.00f);
  Push(50.00f);
  // Unchanged values stay unlisted except those below 0, whose threshold is negative.
  EXPECT_FALSE(IsListed(6));
  EXPECT_TRUE(IsListed(15));
  EXPECT_TRUE(IsListed(10));
  EXPECT_TRUE(Pairs().empty());
  Push(50.04f);
  EXPECT_FLOAT_EQ(50.04f, At(38));
  EXPECT_FALSE(IsListed(38));
  Push(50.00f);
  Push(50.06f);
  EXPECT_FLOAT_EQ(50.06f, At(38));
  EXPECT_TRUE(IsListed(38));
  // One changed harmonic ratio announces the ratio arrays.
  m_Results.ratio[2][30] = 0.8f;
  Push(50.06f);
  EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{226, 49}}), Pairs());
}

TEST_F(RealTimeImageTest, HeaderTimeAdvancesThreeSecondsAndQualityFollowsVoltageEvents) {
  Push();
  BlockHeader header{};
  SYSTEMTIME first{};
  m_Image->GetBlockHeader(0, &header, &first);
  EXPECT_EQ(13, header.type);
  EXPECT_EQ(0, header.quality);
  EXPECT_EQ(std::vector<int32_t>{0}, m_Plugin.codes);

  m_Channel.SetVoltageEventState(1);
  Push();
  SYSTEMTIME second{};
  m_Image->GetBlockHeader(0, &header, &second);
  EXPECT_EQ(0x40, header.quality);
  EXPECT_EQ(1, m_Image->GetUpdateFlag1());
  EXPECT_EQ(1, m_Image->GetUpdateFlag2());
  ce::FileTime a = 0;
  ce::FileTime b = 0;
  ASSERT_TRUE(ce::SystemTimeToFileTime(first, &a));
  ASSERT_TRUE(ce::SystemTimeToFileTime(second, &b));
  EXPECT_EQ(30000000u, b - a);
  EXPECT_EQ(0, second.wMilliseconds);
  // The push re-armed the suppression of the next type-5 alarm.
  SoeRecord pst;
  pst.type = 5;
  m_Channel.PushEvent(&pst);
  SoeRecord out;
  EXPECT_EQ(0, m_Image->GetSoeEvent(&out));

  // Event reports switched off also mark the data, without arming the suppression.
  m_Channel.SetVoltageEventState(0);
  m_Channel.EnableEventReports(0);
  m_Image->ClearUpdateFlag1();
  Push();
  m_Image->GetBlockHeader(0, &header, &second);
  EXPECT_EQ(0x40, header.quality);
  EXPECT_EQ(1, m_Image->GetUpdateFlag1());
  m_Channel.EnableEventReports(1);
  Push();
  m_Image->GetBlockHeader(0, &header, &second);
  EXPECT_EQ(0, header.quality);
}

TEST_F(RealTimeImageTest, UnattachedChannelOnlyLogs) {
  CommunicationManager unattached;
  m_Lines.clear();
  unattached.PushRealData2Comm(m_Record.get(), &m_Results.pq, 50.0f);
  unattached.PushStatisticsData2Comm(nullptr, nullptr);
  EXPECT_EQ((std::vector<std::string>{" Error: PushRealData2Comm() Not Attach Data And Protocol !\r\n",
                                      " Error: PushStatisticsData2Comm() Not Attach Data And Protocol ！\r\n"}),
            m_Lines);
}

}  // namespace
