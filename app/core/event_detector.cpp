#include "core/event_detector.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "ce/debug.h"
#include "core/event_time.h"
#include "foundation/system_helpers.h"
#include "foundation/wire_conn_mgr.h"

namespace {

constexpr int kQuarters = 4;
constexpr int kLongValues = kLongHistoryValues;
constexpr int kEventBodySlots = 201;

template <typename T>
void Fill(std::array<std::array<std::vector<T>, 3>, 2>& arrays, size_t size) {
  for (auto& kind : arrays)
    for (auto& phase : kind) phase.assign(size, T{});
}

bool Below(float value, float limit) { return value < limit; }
bool Above(float value, float limit) { return value > limit; }

}  // namespace

ComtradeEventRecord::ComtradeEventRecord() {
  Fill(rms, kEventSlots);
  Fill(wave, static_cast<size_t>(kEventSlots) * kSlotSamples);
  Fill(longRms, kLongHistoryValues);
}

CEventDetector::Detector::Detector() {
  Fill(rms, kHistorySlots);
  Fill(wave, static_cast<size_t>(kHistorySlots) * kSlotSamples);
  Fill(preRms, kPreTriggerSlots);
  Fill(preWave, static_cast<size_t>(kPreTriggerSlots) * kSlotSamples);
  Fill(longRms, kLongValues);
}

CEventDetector::CEventDetector(IEventOutput* output, const CWireConnMgr* wiring) : m_Output(output), m_Wiring(wiring) {}

void CEventDetector::SetParams(const DetectionParams& params) {
  m_Params = params;
  // Slot totals reach pre + 201 + post and must fit the record; the pre-trigger history holds
  // 40 slots.
  m_Params.pre = std::clamp(params.pre, 1, kPreTriggerSlots);
  m_Params.post = std::clamp(params.post, 0, kEventSlots - kEventBodySlots - m_Params.pre);
  Reset();
}

void CEventDetector::Reset() {
  for (Detector& d : m_Det) {
    d.state = kStateIdle;
    d.startFlag = 0;
    d.postCount = 0;
    d.slot = d.total = d.normal = d.longCount = 0;
    d.endCapture = 1;
  }
}

bool CEventDetector::IsPhaseMeasured(int kind, int phase) const {
  if (phase == 0) return true;
  if (kind == 0) return (phase == 1 ? m_Wiring->HasVoltageL2() : m_Wiring->HasVoltageL3()) != 0;
  return (phase == 1 ? m_Wiring->HasCurrentL2() : m_Wiring->HasCurrentL3()) != 0;
}

bool CEventDetector::AnyPhase(int kind, int q, bool (*test)(float, float), float limit, int* phase) const {
  for (int p = 0; p < 3; ++p) {
    if (!IsPhaseMeasured(kind, p)) continue;
    const float value = kind == 0 ? m_Block->u[p][q] : m_Block->i[p][q];
    if (test(value, limit)) {
      if (phase != nullptr) *phase = p;
      return true;
    }
  }
  return false;
}

bool CEventDetector::IsInterruption(int q) {
  return AnyPhase(0, q, Below, m_Params.intr * m_Params.nominalU, &m_Det[0].phase);
}

bool CEventDetector::IsDip(int q) { return AnyPhase(0, q, Below, m_Params.dip * m_Params.nominalU, &m_Det[0].phase); }

bool CEventDetector::IsSwell(int q) {
  return AnyPhase(0, q, Above, m_Params.swell * m_Params.nominalU, &m_Det[0].phase);
}

bool CEventDetector::IsVoltageAbnormal(int q) const {
  return AnyPhase(0, q, Above, m_Params.swell * m_Params.nominalU, nullptr) ||
         AnyPhase(0, q, Below, m_Params.dip * m_Params.nominalU, nullptr);
}

bool CEventDetector::IsOverCurrent(int q) {
  return AnyPhase(1, q, Above, m_Params.overCurrent * m_Params.nominalI, &m_Det[1].phase);
}

bool CEventDetector::IsCurrentNormal(int q) const {
  return !AnyPhase(1, q, Above, m_Params.overCurrent * m_Params.nominalI, nullptr);
}

void CEventDetector::Detect(const DetectionBlock& block) {
  m_Block = &block;
  RunVoltageDetector();
  RunCurrentDetector();
  m_Block = nullptr;
}

void CEventDetector::RunVoltageDetector() {
  Detector& d = m_Det[0];
  for (int q = 0; q < kQuarters; ++q) {
    bool again = true;
    while (again) {
      again = false;
      switch (d.state) {
        case kStateIdle: VoltageIdleStep(q); break;
        case kStateEvent: VoltageEventStep(q); break;
        case kStatePostTrigger: again = PostTriggerStep(d, q) != 0; break;
        case kStateFinished:
          FinishVoltageEvent();
          d.state = kStateIdle;
          d.slot = d.total = d.normal = d.longCount = 0;
          again = true;
          break;
      }
    }
    if (m_DipPending) {
      const int c = m_DipCountdown--;
      if (c != 0 && IsInterruption(q)) {
        d.kind = kEventInterruption;
        SendQvvrBegin();
        m_DipPending = 0;
      } else if (m_DipCountdown == 0) {
        SendQvvrBegin();
        m_DipPending = 0;
      }
    }
    StorePreTrigger(d, q, m_Params.pre - 1);
  }
}

void CEventDetector::RunCurrentDetector() {
  Detector& d = m_Det[1];
  for (int q = 0; q < kQuarters; ++q) {
    switch (d.state) {
      case kStateIdle: CurrentIdleStep(q); break;
      case kStateEvent: CurrentEventStep(q); break;
      case kStatePostTrigger: PostTriggerStep(d, q); break;
      case kStateFinished:
        FinishCurrentEvent();
        d.state = kStateIdle;
        d.slot = d.total = d.normal = d.longCount = 0;
        break;
    }
    StorePreTrigger(d, q, m_Params.pre - 1);
  }
}

void CEventDetector::VoltageIdleStep(int q) {
  Detector& d = m_Det[0];
  bool started = false;
  // An interruption starts an event also before the first event of the process.
  if (IsInterruption(q)) {
    d.kind = kEventInterruption;
    started = true;
  } else if (IsDip(q)) {
    if (m_ReportsEnabled || m_IgnoreNextDip == 0) {
      d.kind = kEventDip;
      started = true;
      m_DipCountdown = 4;
      m_DipPending = 1;
    } else {
      m_IgnoreNextDip = 0;
    }
  } else if (IsSwell(q)) {
    d.kind = kEventSwell;
    started = true;
  }
  if (!started) {
    NoStart(d, q);
    return;
  }
  StartEvent(d, q);
  // A dip's begin report waits for its countdown (it may still turn into an interruption).
  if (d.kind != kEventDip) SendQvvrBegin();
}

void CEventDetector::StartEvent(Detector& d, int q) {
  const int pre = m_Params.pre;
  d.state = kStateEvent;
  d.slot = d.total = pre;
  d.longCount = 0;
  d.start = q == 0 ? m_Block->previousTime : m_Block->latestTime;
  for (int k = 0; k < 2; ++k) {
    for (int p = 0; p < 3; ++p) {
      std::copy_n(d.preRms[k][p].begin(), pre, d.rms[k][p].begin());
      std::copy_n(d.preWave[k][p].begin(), pre * kSlotSamples, d.wave[k][p].begin());
    }
  }
  StoreSlot(q, d.rms, d.wave, pre);
  d.slot += 1;
  d.total += 1;
}

void CEventDetector::NoStart(Detector& d, int q) {
  d.startFlag = 0;
  d.slot = d.total = d.longCount = 0;
  ShiftEventWindow(d, q, 0, m_Params.pre - 1);
}

void CEventDetector::StoreOrShift(Detector& d, int q) {
  const int cap = m_Params.pre + kEventBodySlots;
  if (d.slot < cap) {
    StoreSlot(q, d.rms, d.wave, d.slot);
    d.slot += 1;
  } else {
    StoreLongHistory(d, cap - kEventTailSlots);
    ShiftEventWindow(d, q, cap - kEventTailSlots, cap - 1);
  }
}

void CEventDetector::VoltageEventStep(int q) {
  Detector& d = m_Det[0];
  StoreOrShift(d, q);
  d.total += 1;
  if (IsVoltageAbnormal(q)) {
    d.normal = 0;
    return;
  }
  if (++d.normal == 2) {
    d.slotTotal = d.slot;
    d.state = kStatePostTrigger;
  }
}

void CEventDetector::CurrentIdleStep(int q) {
  Detector& d = m_Det[1];
  if (IsOverCurrent(q)) {
    d.kind = kEventSurge;
    StartEvent(d, q);
  } else {
    NoStart(d, q);
  }
}

void CEventDetector::CurrentEventStep(int q) {
  Detector& d = m_Det[1];
  if (IsCurrentNormal(q)) {
    StoreOrShift(d, q);
    d.total += 1;
    if (++d.normal == 2) {
      d.slotTotal = d.slot;
      d.state = d.endCapture == 1 ? kStatePostTrigger : kStateIdle;
      d.endCapture = 1;
    }
    return;
  }
  d.normal = 0;
  if (d.total >= kLongValues) {
    d.state = kStateIdle;
    d.endCapture = 0;
    return;
  }
  StoreOrShift(d, q);
  d.total += 1;
}

int CEventDetector::PostTriggerStep(Detector& d, int q) {
  if (d.postCount == m_Params.post) {
    d.slotTotal = d.slot + m_Params.post;
    d.postCount = 0;
    d.state = kStateFinished;
    return 1;
  }
  StoreSlot(q, d.rms, d.wave, d.slot + d.postCount);
  d.postCount += 1;
  return 0;
}

void CEventDetector::StoreSlot(int q, std::array<std::array<std::vector<float>, 3>, 2>& rms,
                               std::array<std::array<std::vector<int16_t>, 3>, 2>& wave, int slot) const {
  for (int k = 0; k < 2; ++k) {
    for (int p = 0; p < 3; ++p) {
      int16_t* out = wave[k][p].data() + static_cast<size_t>(slot) * kSlotSamples;
      if (!IsPhaseMeasured(k, p)) {
        rms[k][p][slot] = 0.0f;
        std::fill_n(out, kSlotSamples, int16_t{0});
        continue;
      }
      rms[k][p][slot] = k == 0 ? m_Block->u[p][q] : m_Block->i[p][q];
      // Live waveform: six channels of 256 values, then the six kept tails of 64.
      const int channel = p + 3 * k;
      const int16_t* in =
          q == 0 ? m_Block->liveWave + 1536 + channel * 64 : m_Block->liveWave + channel * 256 + (q - 1) * 64;
      std::copy_n(in, kSlotSamples, out);
    }
  }
}

void CEventDetector::StorePreTrigger(Detector& d, int q, int last) const {
  for (int k = 0; k < 2; ++k) {
    for (int p = 0; p < 3; ++p) {
      std::copy(d.preRms[k][p].begin() + 1, d.preRms[k][p].begin() + last + 1, d.preRms[k][p].begin());
      std::copy(d.preWave[k][p].begin() + kSlotSamples, d.preWave[k][p].begin() + (last + 1) * kSlotSamples,
                d.preWave[k][p].begin());
    }
  }
  StoreSlot(q, d.preRms, d.preWave, last);
}

void CEventDetector::ShiftEventWindow(Detector& d, int q, int from, int to) const {
  for (int k = 0; k < 2; ++k) {
    for (int p = 0; p < 3; ++p) {
      std::copy(d.rms[k][p].begin() + from + 1, d.rms[k][p].begin() + to + 1, d.rms[k][p].begin() + from);
      std::copy(d.wave[k][p].begin() + (from + 1) * kSlotSamples, d.wave[k][p].begin() + (to + 1) * kSlotSamples,
                d.wave[k][p].begin() + from * kSlotSamples);
    }
  }
  StoreSlot(q, d.rms, d.wave, to);
}

void CEventDetector::StoreLongHistory(Detector& d, int slot) const {
  // Every slot counts, so the event keeps its length; the values of the first kLongValues are kept.
  if (d.longCount < kLongValues) {
    for (int k = 0; k < 2; ++k)
      for (int p = 0; p < 3; ++p) d.longRms[k][p][d.longCount] = d.rms[k][p][slot];
  }
  d.longCount += 1;
}

void CEventDetector::SendQvvrBegin() {
  if (m_BeginAllowed != 1) return;
  const Detector& d = m_Det[0];
  QvvrReport report;
  report.kind = static_cast<uint32_t>(d.kind);
  report.time = d.start;
  report.beginEnd = 0;
  m_LatestBeginTime = d.start;
  if (d.kind >= kEventSwell && d.kind <= kEventInterruption) {
    m_Output->ReportRecordState(1, false);
    m_Output->DistributeQvvrReport(report);
  } else {
    ce::DebugOutput("[Communication] : Dsitribute QVVR begin report failed!\r\n");
  }
  m_BeginAllowed = 0;
}

bool CEventDetector::FillRecord(const Detector& d, ComtradeEventRecord* r, bool voltageExtremes) const {
  const int pre = m_Params.pre;
  r->firstSampleTime = d.start;
  if (!AddMilliseconds(&r->firstSampleTime, -10 * static_cast<int64_t>(pre))) return false;
  r->triggerTime = d.start;
  r->phase = static_cast<uint8_t>(d.phase);
  r->kind = d.kind;
  r->slotTotal = d.slotTotal;
  r->pre = pre;
  r->post = m_Params.post;
  for (int k = 0; k < 2; ++k) {
    for (int p = 0; p < 3; ++p) {
      std::copy_n(d.rms[k][p].begin(), d.slotTotal, r->rms[k][p].begin());
      std::copy_n(d.wave[k][p].begin(), d.slotTotal * kSlotSamples, r->wave[k][p].begin());
    }
  }
  // The record counts the whole middle; its long arrays hold the values kept of it.
  r->longCount = d.longCount;
  const int kept = std::min(d.longCount, kLongValues);
  for (int k = 0; k < 2 && kept != 0; ++k)
    for (int p = 0; p < 3; ++p) std::copy_n(d.longRms[k][p].begin(), kept, r->longRms[k][p].begin());
  if (!voltageExtremes) return true;
  r->min = r->max = d.rms[0][0][0];
  for (int p = 0; p < 3; ++p) {
    if (!IsPhaseMeasured(0, p)) continue;
    const auto extend = [r](const std::vector<float>& values, int count) {
      const auto [lo, hi] = std::minmax_element(values.begin(), values.begin() + count);
      r->min = std::min(r->min, *lo);
      r->max = std::max(r->max, *hi);
    };
    if (d.slotTotal > 0) extend(d.rms[0][p], d.slotTotal);
    if (kept > 0) extend(d.longRms[0][p], kept);
  }
  return true;
}

void CEventDetector::FinishVoltageEvent() {
  Detector& d = m_Det[0];
  CompactHeap();
  if (!m_Output->IsMemoryEnough()) {
    // No record and no end report: let the next event send its begin report, so the
    // protocol side never sees an end without its begin.
    m_BeginAllowed = 1;
    return;
  }
  ComtradeEventRecord record;
  if (!FillRecord(d, &record, true)) return;
  record.recordNumber = static_cast<int32_t>(m_Output->GetRecordNumber());

  const int kind = d.kind;
  const float nominal = m_Params.nominalU;
  const float extreme = kind == kEventSwell ? record.max : record.min;
  QvvrReport report;
  report.kind = static_cast<uint32_t>(kind);
  report.magnitude = nominal > 0 ? (extreme - nominal) / nominal * 100.0f + 100.0f : 0.0f;
  const int64_t durationMs = static_cast<int64_t>(d.slotTotal - m_Params.post - 2 + d.longCount - m_Params.pre) * 10;
  report.time = record.triggerTime;
  AddMilliseconds(&report.time, durationMs);
  report.duration = static_cast<float>(durationMs) / 1000.0f;
  report.beginEnd = 1;
  if (kind >= kEventSwell && kind <= kEventInterruption && m_BeginAllowed == 0) {
    m_Output->DistributeQvvrReport(report);
    m_Output->ReportRecordState(0, true);
    m_BeginAllowed = 1;
  } else {
    ce::DebugOutput("[Communication] : Dsitribute QVVR end report failed!\r\n");
  }
  d.startFlag = 0;
  m_Output->PutComtradeEvent(std::move(record));
}

int CEventDetector::SummariseCurrentEvent() {
  Detector& d = m_Det[1];
  const int n = d.slotTotal;
  if (n < 1 || n + 3 > kHistorySlots) return 0;
  for (auto& kind : d.rms) {
    for (std::vector<float>& values : kind) {
      const auto [lo, hi] = std::minmax_element(values.begin(), values.begin() + n);
      const double sum = std::accumulate(values.begin(), values.begin() + n, 0.0);
      const float max = *hi, min = *lo;
      values[n] = max;
      values[n + 1] = min;
      values[n + 2] = static_cast<float>(sum / n);
    }
  }
  return 1;
}

void CEventDetector::FinishCurrentEvent() {
  CompactHeap();
  ComtradeEventRecord record;
  if (!FillRecord(m_Det[1], &record, false)) return;
  m_Output->PutComtradeEvent(std::move(record));
}
