// The statistics blocks of the data image: blocks 1 to 4 from the four group records of an
// interval and the aggregate vectors (maximum, mean, minimum, maximum), with the shared header
// and one pair of changed lists per group. Every single value written is listed.
#include <algorithm>
#include <cstring>

#include "ce/debug.h"
#include "comm/communication_data.h"
#include "comm/communication_manager.h"
#include "comm/image_fill.h"
#include "comm/image_math.h"
#include "records/measure_record.h"

namespace {

constexpr uint32_t kRatios = 49;
constexpr uint32_t kAggregateWords = 312;
constexpr uint32_t kGroupBytes = sizeof(StatGroupRecord);
constexpr float kKilo = 1000.0f;
constexpr float kSqrt3 = 1.732f;

// The interval time moved to the nearest whole minute when it lies within 5 seconds of one.
SYSTEMTIME RoundIntervalTime(SYSTEMTIME time) {
  if (time.wSecond > 55) {
    ce::FileTime ft = 0;
    time.wSecond = 0;
    time.wMilliseconds = 0;
    if (ce::SystemTimeToFileTime(time, &ft) && ce::FileTimeToSystemTime(ft + 60ULL * 10000000ULL, &time)) return time;
    ++time.wMinute;  // not a valid calendar time: only the minute moves
  } else if (time.wSecond < 5) {
    time.wSecond = 0;
    time.wMilliseconds = 0;
  }
  return time;
}

}  // namespace

void CommunicationManager::PushStatisticsData2Comm(const void* payload, const float* aggregate) {
  if (!m_Data || !m_Plugin) {
    ce::DebugOutput(" Error: PushStatisticsData2Comm() Not Attach Data And Protocol ！\r\n");
    return;
  }
  if (!payload || !aggregate) return;
  BlockHeader header{kBlockHeaderType, m_VoltEventStatistics != 0 ? kQualityVoltageEvent : uint8_t{0}, 0};
  SYSTEMTIME time{};
  std::memcpy(&time, payload, sizeof time);
  time = RoundIntervalTime(time);
  for (int32_t g = 1; g <= CommunicationData::kStatGroupCount; ++g) {
    float* block = m_Data->GetArrayBlock(g);
    std::fill(block, block + kImageBlockValues, 0.0f);
    FillStatisticsImage(g, 1, payload, aggregate + kAggregateWords * (g - 1), block);
    m_Data->SetBlockHeader(g, header, time);
  }
  NotifyProtocol(kChangeStatistics);
  if (m_VoltEventInterval == 0) m_VoltEventStatistics = 0;
}

void CommunicationManager::FillStatisticsImage(int32_t group, int32_t firstGroup, const void* payload,
                                               const float* aggregate, float* block) {
  CImageFill fill(block, false, 0.0f);
  const ImageConfig config = ReadImageConfig();
  StatGroupRecord record;
  std::memcpy(&record,
              static_cast<const unsigned char*>(payload) + sizeof(SYSTEMTIME) + kGroupBytes * (group - firstGroup),
              sizeof record);
  const float* G = record.values;
  const float* A = aggregate;
  namespace grp = mr::grp;
  float even = 0.0f;
  float odd = 0.0f;

  for (uint32_t p = 0; p < 3; ++p) {
    fill.Put(6 + p, G[grp::kLineVoltRms + p] / kKilo);
    fill.List(6 + p);
    fill.Put(12 + p, G[grp::kCurFundRms + p]);
    fill.List(12 + p);
    fill.Put(18 + p, G[grp::Power(0, p + 1)] / kKilo);
    fill.Put(21 + p, G[grp::Power(1, p + 1)] / kKilo);
    fill.Put(24 + p, G[grp::Power(2, p + 1)] / kKilo);
    fill.Put(27 + p, G[grp::PowerFactor(p + 1)]);
    fill.Put(30 + p, G[grp::kDisplacementFactor + p]);
    for (int32_t index : {18, 21, 24, 27, 30}) fill.List(index + p);
    fill.Put(43 + p, PercentDeviation(G[grp::kLineVoltRms + p], config.nominal * kSqrt3));
    fill.Put(76 + p, A[3 + p] / kKilo);
    fill.Put(55 + p, A[6 + p]);
    fill.Put(49 + p, A[9 + p]);
    fill.Put(52 + p, A[12 + p]);
    fill.Copy(226 + kRatios * p, A + 15 + kRatios * p, kRatios);
    fill.Copy(673 + 50 * p, A + 162 + 50 * p, 50);
    if (config.wye) {
      fill.Put(0 + p, G[grp::kVoltRmsNominal + p] / kKilo);
      fill.Put(40 + p, PercentDeviation(G[grp::kVoltRmsNominal + p], config.nominal));
      fill.Put(73 + p, G[grp::kVoltFund + p] / kKilo);
      fill.Put(46 + p, G[grp::kVoltThd + p]);
      OddEvenSums(G + grp::VoltHarmContent(p, 1), 50, &even, &odd, 1.0f);
      fill.Put(49 + p, even);
      fill.Put(52 + p, odd);
      fill.Copy(79 + kRatios * p, G + grp::VoltHarmContent(p, 2), kRatios);
      ScaledCopy(block + 523 + 50 * p, G + grp::VoltInterGroup(p, 0), 50, G[grp::kVoltFund + p]);
      for (int32_t index : {0, 46, 49, 52, 73, 40}) fill.List(index + p);
    }
    for (int32_t index : {55, 58, 61, 76, 43}) fill.List(index + p);
    fill.Put(64 + p, G[grp::kCurThd + p]);
    OddEvenSums(G + grp::CurHarmContent(p, 1), 50, &even, &odd, 1.0f);
    fill.Put(67 + p, even);
    fill.Put(70 + p, odd);
    for (int32_t index : {64, 67, 70}) fill.List(index + p);
    fill.Copy(373 + 50 * p, G + grp::CurHarmContent(p, 1), 50);
    fill.Copy(823 + 50 * p, G + grp::CurInterGroup(p, 0), 50);
    fill.Copy(973 + kRatios * p, G + grp::HarmPower(p, 2), kRatios);
    fill.Copy(1120 + kRatios * p, G + grp::HarmReactivePower(p, 2), kRatios);
    fill.Copy(1267 + kRatios * p, G + grp::HarmApparentPower(p, 2), kRatios);
    for (uint32_t index : {1430u, 1436u, 1442u, 1448u, 1427u, 1433u, 1439u, 1445u}) fill.Put(index + p, -1.0f);
  }

  if (config.wye) {
    fill.AppendPair(79, kRatios);
    fill.AppendPair(523, 50);
  }
  for (const ChangedPair pair : {ChangedPair{226, 49}, ChangedPair{673, 50}, ChangedPair{373, 50}, ChangedPair{823, 50},
                                 ChangedPair{973, 49}, ChangedPair{1120, 49}, ChangedPair{1267, 49}})
    fill.AppendPair(pair.first, pair.second);

  // Sequence components: record order zero, positive, negative (voltage, then current).
  fill.Put(1417, G[grp::kSequence + 1] / kKilo);
  fill.Put(1418, G[grp::kSequence + 2]);
  fill.Put(1419, G[grp::kSequence + 0]);
  fill.Put(1420, G[grp::kSequence + 4]);
  fill.Put(1421, G[grp::kSequence + 5]);
  fill.Put(1422, G[grp::kSequence + 3]);
  for (int32_t index = 1417; index <= 1422; ++index) fill.List(index);

  fill.Put(33, G[grp::Power(0, 0)] / kKilo);
  fill.Put(34, G[grp::Power(1, 0)] / kKilo);
  fill.Put(35, G[grp::Power(2, 0)] / kKilo);
  fill.Put(36, G[grp::PowerFactor(0)]);
  fill.Put(37, G[grp::kTotalDisplacementFactor]);
  for (uint32_t p = 0; p < 3; ++p) fill.Put(1414 + p, G[grp::kCurKFactor + p]);
  for (int32_t index : {33, 34, 35, 36, 37, 1414, 1415, 1416}) fill.List(index);

  fill.Put(1423, G[grp::kVoltUnbalance]);
  fill.Put(1425, G[grp::kCurUnbalance]);
  fill.Put(1424, G[grp::kVoltZeroUnbalance]);
  fill.Put(1426, G[grp::kCurZeroUnbalance]);
  for (int32_t index : {1423, 1425, 1424, 1426}) fill.List(index);

  fill.Put(38, G[grp::kFreqHz]);
  fill.Put(39, static_cast<float>(static_cast<double>(G[grp::kFreqHz]) - 50.0));
  fill.List(38);
  fill.List(39);
  m_Data->SetGroupChangedLists(group, &fill.Indexes(), &fill.Pairs());
}
