// The real-time block of the data image: value block 0 rewritten from one measurement record,
// with its changed lists, header and time stamp.
#include <cmath>
#include <cstring>

#include "calvex.h"
#include "ce/debug.h"
#include "comm/communication_data.h"
#include "comm/communication_manager.h"
#include "foundation/param_mgr.h"
#include "foundation/system_helpers.h"
#include "comm/image_fill.h"
#include "comm/image_math.h"
#include "records/measure_record.h"

namespace {

constexpr uint32_t kRatios = 49;  // harmonic orders 2 to 50
constexpr int64_t kSecondsPerUpdate = 3;
constexpr float kKilo = 1000.0f;
constexpr float kSqrt3 = 1.732f;  // the line nominal's factor, as the station expects it

// Running time stamp of every channel's real-time header (seconds since 1970), taken from the
// clock once and then advanced by 3 seconds per update.
int64_t g_RealTimeStamp = 0;
int32_t g_RealTimeStampSet = 0;

// The values read of one voltage channel's harmonic result; zeros when the result is missing.
struct ChannelValues {
  float thd = 0.0f;
  float angle = 0.0f;
  float ratio[kRatios] = {};
};

ChannelValues ReadChannel(const pq_context* pq, uint32_t p) {
  ChannelValues v;
  const harmonic_analyzer* h = pq ? pq->voltage_harmonics[p] : nullptr;
  if (!h || h->harmonic_count < kRatios + 1 || !h->phase || !h->harmonic_ratio) return v;
  v.thd = h->thd;
  v.angle = h->phase[0];
  std::memcpy(v.ratio, h->harmonic_ratio + 1, sizeof v.ratio);
  return v;
}

SYSTEMTIME NextTimeStamp() {
  if (g_RealTimeStampSet == 0) {
    SYSTEMTIME now{};
    ce::GetLocalTime(&now);
    LocalTimeToUtc(&now, now);
    now.wMilliseconds = 0;
    g_RealTimeStamp = TimeToSeconds(now);
    g_RealTimeStampSet = 1;
  } else {
    g_RealTimeStamp += kSecondsPerUpdate;
  }
  SYSTEMTIME stamp = SecondsToTime(g_RealTimeStamp);
  stamp.wMilliseconds = 0;
  return stamp;
}

}  // namespace

int32_t CommunicationManager::IsArrayChanged(const float* previous, const float* values, uint32_t count,
                                             float divisor) const {
  for (uint32_t i = 0; i < count; ++i) {
    if (std::fabs(previous[i] - values[i] / divisor) > previous[i] * m_ChangeRate) return 1;
  }
  return 0;
}

void CommunicationManager::PushRealData2Comm(const MeasureRecord* record, const pq_context* channelResults,
                                             float frequency) {
  if (!m_Data || !m_Plugin) {
    ce::DebugOutput(" Error: PushRealData2Comm() Not Attach Data And Protocol !\r\n");
    return;
  }
  if (!record) return;
  const ImageConfig config = ReadImageConfig();
  float* block = m_Data->GetArrayBlock(0);
  if (!block) return;

  CImageFill fill(block, m_ChangeTestEnabled > 0, m_ChangeRate);
  fill.KeepPreviousAndClear();
  const MeasureRecord& r = *record;
  const auto w = [&r](uint32_t word) { return r.Float(word); };
  ChannelValues ch[3];
  for (uint32_t p = 0; p < 3; ++p) ch[p] = ReadChannel(channelResults, p);

  // Arrays are announced as pairs, tested whatever the scalar test setting says.
  const auto arrayChanged = [&](uint32_t index, uint32_t step, auto values, uint32_t count) {
    for (uint32_t p = 0; p < 3; ++p) {
      float v[50];
      values(p, v);
      if (IsArrayChanged(fill.Previous(index + step * p), v, count, 1.0f)) return true;
    }
    return false;
  };
  if (arrayChanged(
          226, kRatios, [&](uint32_t p, float* v) { std::memcpy(v, ch[p].ratio, sizeof ch[p].ratio); }, kRatios))
    fill.AppendPair(226, kRatios);
  if (arrayChanged(
          373, 50, [&](uint32_t p, float* v) { CopyWords(v, r, mr::CurHarm(p, 1), 50); }, 50))
    fill.AppendPair(373, 50);
  if (config.wye &&
      arrayChanged(
          79, kRatios, [&](uint32_t p, float* v) { CopyWords(v, r, mr::VoltHarmContent(p, 2), kRatios); }, kRatios))
    fill.AppendPair(79, kRatios);

  for (uint32_t p = 0; p < 3; ++p) {
    fill.Set(6 + p, w(mr::kLineVoltRms + p) / kKilo);
    fill.Set(12 + p, w(mr::kCurFundRms + p));
    fill.Set(18 + p, w(mr::Power(p + 1, 0)) / kKilo);
    fill.Set(21 + p, w(mr::Power(p + 1, 1)) / kKilo);
    fill.Set(24 + p, w(mr::Power(p + 1, 2)) / kKilo);
    fill.Set(27 + p, w(mr::PowerFactor(p + 1)));
    fill.Set(30 + p, w(mr::kDisplacementFactor + p));
    fill.Set(9 + p, ch[p].angle);
    fill.Set(15 + p, w(mr::CurHarmAngle(p, 1)));
    if (config.wye) {
      fill.Set(0 + p, w(mr::kVoltRmsNominal + p) / kKilo);
      fill.Set(3 + p, w(mr::VoltHarmAngle(p, 1)));
      fill.Set(40 + p, PercentDeviation(fill.Block()[0 + p] * kKilo, config.nominal));
      fill.Set(46 + p, w(mr::VoltThd(p)));
      fill.CopyRecord(79 + kRatios * p, r, mr::VoltHarmContent(p, 2), kRatios);
    }
    fill.Set(43 + p, PercentDeviation(fill.Block()[6 + p] * kKilo, config.nominal * kSqrt3));
    fill.Set(55 + p, ch[p].thd);
    fill.Copy(226 + kRatios * p, ch[p].ratio, kRatios);

    float content[50];
    CopyWords(content, r, mr::VoltHarmContent(p, 1), 50);
    float even = 0.0f;
    float odd = 0.0f;
    OddEvenSums(content, 50, &even, &odd, 1.0f);
    // Wye and non-wye variants: the mode's own indexes are written, the other's cleared.
    const uint32_t distortion = config.wye ? 49 : 58;
    const uint32_t otherDistortion = config.wye ? 58 : 49;
    const uint32_t fundamental = config.wye ? 73 : 76;
    const uint32_t otherFundamental = config.wye ? 76 : 73;
    const uint32_t inter = config.wye ? 523 : 673;
    const uint32_t otherInter = config.wye ? 673 : 523;
    fill.Set(distortion + p, even);
    fill.Set(distortion + 3 + p, odd);
    fill.Set(fundamental + p, w(mr::VoltHarmRms(p, 1)) / kKilo);
    fill.Put(otherDistortion + p, 0.0f);
    fill.Put(otherDistortion + 3 + p, 0.0f);
    fill.Put(otherFundamental + p, 0.0f);
    fill.CopyRecord(inter + 50 * p, r, mr::VoltInterContent(p, 0), 50);
    fill.Fill(otherInter + 50 * p, 0.0f, 50);
    for (uint32_t index : {1430u, 1436u, 1442u, 1448u, 1427u, 1433u, 1439u, 1445u}) fill.Put(index + p, -1.0f);
    const float pst = w(mr::kPst + p);
    const float plt = w(mr::kPlt + p);
    const float changes = static_cast<float>(r.Flag(mr::kVoltChangeCount + p));
    if (config.wye) {
      if (r.Flag(mr::kPstValid) != 0) {
        fill.Set(1430 + p, pst);
        fill.Set(1442 + p, w(mr::kVoltFluct + p));
      }
      if (r.Flag(mr::kPltValid) != 0) {
        fill.Set(1436 + p, plt);
        fill.Set(1448 + p, changes / 60.0f);
      }
    } else {
      if (pst > 0.0f) {
        fill.Set(1427 + p, pst);
        fill.Set(1439 + p, w(mr::kVoltFluct + p));
      }
      if (plt > 0.0f) {
        fill.Set(1433 + p, plt);
        fill.Set(1445 + p, changes * 60.0f);
      }
    }

    fill.Set(64 + p, w(mr::CurThd(p)));
    float curContent[50];
    CopyWords(curContent, r, mr::CurHarmContent(p, 1), 50);
    OddEvenSums(curContent, 50, &even, &odd, 1.0f);
    fill.Set(67 + p, even);
    fill.Set(70 + p, odd);
    fill.CopyRecord(373 + 50 * p, r, mr::CurHarm(p, 1), 50);
    fill.CopyRecord(823 + 50 * p, r, mr::CurInterGroup(p, 0), 50);
    fill.CopyRecord(973 + kRatios * p, r, mr::HarmPower(p, 2), kRatios);
    fill.CopyRecord(1120 + kRatios * p, r, mr::HarmReactivePower(p, 2), kRatios);
    fill.CopyRecord(1267 + kRatios * p, r, mr::HarmApparentPower(p, 2), kRatios);
  }

  fill.Set(33, w(mr::Power(0, 0)) / kKilo);
  fill.Set(34, w(mr::Power(0, 1)) / kKilo);
  fill.Set(35, w(mr::Power(0, 2)) / kKilo);
  fill.Set(36, w(mr::PowerFactor(0)));
  fill.Set(37, w(mr::kTotalDisplacementFactor));
  fill.Set(38, frequency);
  fill.Set(39, static_cast<float>(static_cast<double>(frequency) - 50.0));
  for (uint32_t p = 0; p < 3; ++p) fill.Set(1414 + p, w(mr::kCurKFactor + p));
  fill.Set(1417, w(mr::kVoltPosSeq) / kKilo);
  fill.Set(1418, w(mr::kVoltNegSeq));
  fill.Set(1419, w(mr::kVoltZeroSeq));
  fill.Set(1420, w(mr::kCurPosSeq));
  fill.Set(1421, w(mr::kCurNegSeq));
  fill.Set(1422, w(mr::kCurZeroSeq));
  fill.Set(1423, w(mr::kVoltUnbalance));
  fill.Set(1424, w(mr::kVoltZeroUnbalance));
  fill.Set(1425, w(mr::kCurUnbalance));
  fill.Set(1426, w(mr::kCurZeroUnbalance));

  const SYSTEMTIME stamp = NextTimeStamp();
  BlockHeader header{kBlockHeaderType, 0, 0};
  if (m_VoltEventRealTime != 0) {
    header.quality = kQualityVoltageEvent;
    m_Data->SetUpdateFlags();
    m_VoltEventStatistics = 1;
    ArmEventSuppression();
  } else if (m_EventReportsEnabled == 0) {
    header.quality = kQualityVoltageEvent;
    m_Data->SetUpdateFlags();
    m_VoltEventStatistics = 1;
  }
  m_Data->SetBlockHeader(0, header, stamp);
  m_Data->SetChangedLists(&fill.Indexes(), &fill.Pairs());
  NotifyProtocol(kChangeRealTime);
}
