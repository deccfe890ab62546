#include "core/alarm_evaluator.h"

#include <cmath>
#include <utility>

#include "core/indicator_lamps.h"
#include "foundation/param_mgr.h"
#include "foundation/wire_conn_mgr.h"

namespace {
constexpr float kMargin = 0.03f;
constexpr int kNormalLamp = 0;
constexpr int kDeviationLamp = 2;
constexpr int kHarmonicLamp = 3;
constexpr int kFlickerLamp = 4;
constexpr int kUnbalanceLamp = 5;
constexpr int kNoLamp = -1;
constexpr bool kAllPhases[3] = {true, true, true};

constexpr int32_t kHubIds[] = {MSGID_THDVLMT,     MSGID_CURTHDLMT,      MSGID_IMBNGVLMT,   MSGID_CURIMBLMT,
                               MSGID_VDEVUPLMT,   MSGID_VDEVLOLMT,      MSGID_STANDVOL,    MSGID_VOLODDHARM,
                               MSGID_VOLEVENHARM, MSGID_WIRING_CHANGED, MSGID_HARMCURLMT,  MSGID_PTRATIO,
                               MSGID_PSTLMT,      MSGID_PLTLMT,         MSGID_ALARM_RELOAD};
}  // namespace

int32_t AlarmEventType(int32_t kind) {
  switch (kind) {
    case kAlarmThd: return 11;
    case kAlarmUnbalance: return 7;
    case kAlarmDevUp: return 3;
    case kAlarmDevLo: return 4;
    case kAlarmPst: return 5;
    case kAlarmPlt: return 6;
    case kAlarmVoltHarm: return 13;
    case kAlarmCurHarm: return 14;
    default: return (kind >= kAlarmRmsVUp && kind <= kAlarmFluct) ? kind : -1;
  }
}

CAlarmEvaluator::CAlarmEvaluator(const CParamMgr* store, CWireConnMgr* wiring, ISoeQueue* soe, Distribute distribute)
    : m_Store(store), m_Wiring(wiring), m_Soe(soe), m_Distribute(std::move(distribute)) {
  m_ListenerKey = kListenerKey;
}

void CAlarmEvaluator::Load(AlarmLimits* out) const {
  SYSPARAM sys{};
  ALARM_PARAM alarm{};
  HARMLIMIT volt{};
  HARMLIMIT cur{};
  m_Store->GetSysParam(&sys);
  m_Store->GetAlarmParam(&alarm);
  m_Store->GetHarmVoltLimit(&volt);
  m_Store->GetHarmCurLimit(&cur);
  AlarmLimits& l = *out;
  l.nominalU = static_cast<float>(sys.StandVol * sys.PtRatio);
  l.nominalI = static_cast<float>(sys.I * sys.CtRatio);
  l.thdV = static_cast<float>(alarm.ThdVLmt);
  l.curThd = static_cast<float>(alarm.curThdOffLimitThreshold);
  l.imbV = static_cast<float>(alarm.ImbNgVLmt);
  l.curImb = static_cast<float>(alarm.curNgUnbalanceThreshold);
  l.devUpPct = static_cast<float>(alarm.VDevUpLmt);
  l.devLoPct = static_cast<float>(alarm.VDevLoLmt);
  l.devUp = l.devUpPct * l.nominalU / 100.0f;
  l.devLo = l.devLoPct * l.nominalU / 100.0f;
  l.pst = static_cast<float>(alarm.PstLmt);
  l.plt = static_cast<float>(alarm.PltLmt);
  l.rmsVUp = static_cast<float>(alarm.RmsVUpLmt);
  l.rmsVLo = static_cast<float>(alarm.RmsVLoLmt);
  l.rmsAUp = static_cast<float>(alarm.RmsAUpLmt);
  l.rmsALo = static_cast<float>(alarm.RmsALoLmt);
  l.rmsVDif = static_cast<float>(alarm.RmsVDifLmt);
  l.rmsADif = static_cast<float>(alarm.RmsADifLmt);
  l.fluct = static_cast<float>(alarm.FlucLmt);
  for (int k = 0; k < kHarmLimitCount; ++k) {
    l.voltHarm[k] = volt.Limit[k];
    l.curHarm[k] = cur.Limit[k];
  }
}

void CAlarmEvaluator::Init() {
  Load(&m_Limits);
  {
    CAutoLock guard(&m_PendingLock);
    m_Pending = m_Limits;
  }
  m_ReloadFlag = 0;
  m_FullReload = 0;
  m_ResetFlag = 0;
  ResetAlarms();
}

void CAlarmEvaluator::Register() {
  for (int32_t id : kHubIds) CMessageHub::GetInstance().Register(id, this);
}

void CAlarmEvaluator::Unregister() {
  for (int32_t id : kHubIds) CMessageHub::GetInstance().Unregister(id, this);
}

void CAlarmEvaluator::ResetAlarms() {
  const std::pair<AlarmState*, int32_t> plain[] = {{&m_Thd, kAlarmThd},         {&m_Unbalance, kAlarmUnbalance},
                                                   {&m_DevUp, kAlarmDevUp},     {&m_DevLo, kAlarmDevLo},
                                                   {&m_Pst, kAlarmPst},         {&m_Plt, kAlarmPlt},
                                                   {&m_RmsVUp, kAlarmRmsVUp},   {&m_RmsVLo, kAlarmRmsVLo},
                                                   {&m_RmsAUp, kAlarmRmsAUp},   {&m_RmsALo, kAlarmRmsALo},
                                                   {&m_RmsVDif, kAlarmRmsVDif}, {&m_RmsADif, kAlarmRmsADif},
                                                   {&m_Fluct, kAlarmFluct}};
  for (const auto& [state, kind] : plain) *state = AlarmState{kind};
  for (int k = 0; k < kHarmLimitCount; ++k) {
    m_VoltHarm[k] = AlarmState{kAlarmVoltHarm};
    m_CurHarm[k] = AlarmState{kAlarmCurHarm};
  }
  for (int p = 0; p < 3; ++p) {
    m_RefVolt[p] = m_Limits.nominalU;
    m_RefCur[p] = m_Limits.nominalI;
  }
}

const AlarmState& CAlarmEvaluator::State(int32_t kind, int order) const {
  switch (kind) {
    case kAlarmThd: return m_Thd;
    case kAlarmUnbalance: return m_Unbalance;
    case kAlarmDevUp: return m_DevUp;
    case kAlarmDevLo: return m_DevLo;
    case kAlarmPst: return m_Pst;
    case kAlarmPlt: return m_Plt;
    case kAlarmVoltHarm: return m_VoltHarm[order - 2];
    case kAlarmCurHarm: return m_CurHarm[order - 2];
    case kAlarmRmsVUp: return m_RmsVUp;
    case kAlarmRmsVLo: return m_RmsVLo;
    case kAlarmRmsAUp: return m_RmsAUp;
    case kAlarmRmsALo: return m_RmsALo;
    case kAlarmRmsVDif: return m_RmsVDif;
    case kAlarmRmsADif: return m_RmsADif;
    default: return m_Fluct;
  }
}

void CAlarmEvaluator::DerivePendingDeviation() {
  m_Pending.devUp = m_Pending.devUpPct * m_Pending.nominalU / 100.0f;
  m_Pending.devLo = m_Pending.devLoPct * m_Pending.nominalU / 100.0f;
}

void CAlarmEvaluator::OnValueChanged(int32_t id, float value) {
  SYSPARAM sys{};
  if (id == MSGID_PTRATIO || id == MSGID_STANDVOL) m_Store->GetSysParam(&sys);
  {
    CAutoLock guard(&m_PendingLock);
    AlarmLimits& p = m_Pending;
    switch (id) {
      case MSGID_PTRATIO:
        p.nominalU = value * static_cast<float>(sys.StandVol);
        DerivePendingDeviation();
        break;
      case MSGID_STANDVOL:
        p.nominalU = value * static_cast<float>(sys.PtRatio);
        DerivePendingDeviation();
        break;
      case MSGID_PSTLMT: p.pst = value; break;
      case MSGID_PLTLMT: p.plt = value; break;
      case MSGID_VDEVUPLMT:
        p.devUpPct = value;
        p.devUp = value * p.nominalU / 100.0f;
        break;
      case MSGID_VDEVLOLMT:
        p.devLoPct = value;
        p.devLo = value * p.nominalU / 100.0f;
        break;
      case MSGID_THDVLMT: p.thdV = value; break;
      case MSGID_CURTHDLMT: p.curThd = value; break;
      case MSGID_IMBNGVLMT: p.imbV = value; break;
      case MSGID_CURIMBLMT: p.curImb = value; break;
      default: break;
    }
  }
  // Published after the values: an evaluation that sees the flag sees them too.
  m_ReloadFlag.store(1, std::memory_order_release);
}

void CAlarmEvaluator::OnMessage(int32_t id, int32_t param) {
  (void)param;
  if (id == MSGID_WIRING_CHANGED) {
    if (m_Wiring->HasVoltageL2() == 0 || m_Wiring->HasVoltageL3() == 0) ResetIndicatorLamp(kUnbalanceLamp);
    m_ResetFlag = 1;
  } else if (id == MSGID_HARMCURLMT) {
    m_ReloadFlag = 1;
  } else if (id == MSGID_ALARM_RELOAD) {
    Reload();
  }
}

void CAlarmEvaluator::Reload() {
  ResetAllIndicatorLamps();
  SetIndicatorLamp(kNormalLamp);
  AlarmLimits loaded;
  Load(&loaded);
  {
    CAutoLock guard(&m_PendingLock);
    m_Pending = loaded;
  }
  m_FullReload.store(1, std::memory_order_release);
}

void CAlarmEvaluator::ApplyPending() {
  const bool full = m_FullReload.exchange(0, std::memory_order_acquire) != 0;
  const bool partial = m_ReloadFlag.exchange(0, std::memory_order_acquire) != 0;
  if (!full && !partial) return;
  CAutoLock guard(&m_PendingLock);
  if (full) {
    m_Limits = m_Pending;
    return;
  }
  const AlarmLimits& p = m_Pending;
  AlarmLimits& l = m_Limits;
  l.nominalU = p.nominalU;
  l.nominalI = p.nominalI;
  l.thdV = p.thdV;
  l.curThd = p.curThd;
  l.imbV = p.imbV;
  l.curImb = p.curImb;
  l.devUpPct = p.devUpPct;
  l.devLoPct = p.devLoPct;
  l.pst = p.pst;
  l.plt = p.plt;
  l.devUp = p.devUp;
  l.devLo = p.devLo;
  HARMLIMIT cur{};
  m_Store->GetHarmCurLimit(&cur);
  for (int k = 0; k < kHarmLimitCount; ++k) l.curHarm[k] = cur.Limit[k];
}

void CAlarmEvaluator::Evaluate(const MeasureRecord& record) {
  ApplyPending();
  if (m_ResetFlag.exchange(0) != 0) {
    ResetAlarms();
    m_Wiring->ReportWiringEvent();
    return;
  }
  m_Record = record;
  ce::GetLocalTime(&m_Time);
  m_Covered[1] = m_Wiring->HasVoltageL2() != 0;
  m_Covered[2] = m_Wiring->HasVoltageL3() != 0;
  CheckDeviation();
  CheckThd();
  CheckUnbalance();
  CheckFlicker();
  CheckCurrentHarmonics();
  CheckRmsGroup();
  CheckVoltageHarmonics();
  // A second run lights lamp 3 for the current-harmonic alarms that began in the first.
  CheckCurrentHarmonics();
}

template <typename Value>
void CAlarmEvaluator::Scan(AlarmState& state, Value value, float level, bool upper, const bool covered[3], int lamp,
                           bool lampFirst) {
  int within = 0;
  for (int p = 0; p < 3; ++p) {
    // A phase that is not measured counts as within the limit, so the alarm can end.
    if (!covered[p]) {
      ++within;
      continue;
    }
    const float v = value(p);
    if (upper ? v > level : v < level) {
      if (lampFirst) SetIndicatorLamp(lamp);
      if (!state.active) {
        state.active = true;
        state.value = v;
        state.phase = p;
        Report(state);
        return;
      }
      if (lamp != kNoLamp && !lampFirst) SetIndicatorLamp(lamp);
    } else {
      ++within;
    }
  }
  if (within == 3 && state.active) {
    state.active = false;
    state.value = value(0);
    state.phase = 0;
    Report(state);
    if (lamp != kNoLamp) ResetIndicatorLamp(lamp);
  }
}

template <typename Value>
void CAlarmEvaluator::Band(AlarmState& state, Value value, float begin, float end, bool upper) {
  for (int p = 0; p < 3; ++p) {
    const float v = value(p);
    const bool begins = upper ? v >= begin : v <= begin;
    const bool ends = upper ? v < end : v > end;
    if (state.active ? ends : begins) {
      state.active = !state.active;
      state.value = v;
      state.phase = p;
      Report(state);
      return;
    }
  }
}

void CAlarmEvaluator::CheckDeviation() {
  const auto rms = [this](int p) { return m_Record.Float(mr::kVoltRms + p); };
  Scan(m_DevUp, rms, m_Limits.devUp + kMargin, true, m_Covered, kDeviationLamp, false);
  Scan(m_DevLo, rms, m_Limits.devLo - kMargin, false, m_Covered, kDeviationLamp, false);
}

void CAlarmEvaluator::CheckThd() {
  Scan(
      m_Thd, [this](int p) { return m_Record.Float(mr::VoltThd(p)); }, m_Limits.thdV + kMargin, true, kAllPhases,
      kHarmonicLamp, true);
}

void CAlarmEvaluator::CheckUnbalance() {
  if (!m_Covered[1] || !m_Covered[2]) return;
  const float v = m_Record.Float(mr::kVoltUnbalance);
  if (v > m_Limits.imbV + kMargin) {
    SetIndicatorLamp(kUnbalanceLamp);
    if (!m_Unbalance.active) {
      m_Unbalance.active = true;
      m_Unbalance.value = v;
      Report(m_Unbalance);
    }
  } else if (m_Unbalance.active) {
    m_Unbalance.active = false;
    m_Unbalance.value = v;
    Report(m_Unbalance);
    ResetIndicatorLamp(kUnbalanceLamp);
  }
}

void CAlarmEvaluator::CheckFlicker() {
  if (m_Record.Flag(mr::kPstValid) != 0)
    Scan(
        m_Pst, [this](int p) { return m_Record.Float(mr::kPst + p); }, m_Limits.pst + kMargin, true, m_Covered,
        kFlickerLamp, false);
  if (m_Record.Flag(mr::kPltValid) != 0)
    Scan(
        m_Plt, [this](int p) { return m_Record.Float(mr::kPlt + p); }, m_Limits.plt + kMargin, true, m_Covered,
        kFlickerLamp, false);
}

void CAlarmEvaluator::CheckCurrentHarmonics() {
  for (int k = 0; k < kHarmLimitCount; ++k) {
    const uint32_t h = k + 2;
    m_CurHarm[k].order = static_cast<int32_t>(h);
    Scan(
        m_CurHarm[k], [this, h](int p) { return m_Record.Float(mr::CurHarm(p, h)); }, m_Limits.curHarm[k] + kMargin,
        true, kAllPhases, kHarmonicLamp, false);
  }
}

void CAlarmEvaluator::CheckVoltageHarmonics() {
  for (int k = 0; k < kHarmLimitCount; ++k) {
    const uint32_t h = k + 2;
    m_VoltHarm[k].order = static_cast<int32_t>(h);
    Scan(
        m_VoltHarm[k], [this, h](int p) { return m_Record.Float(mr::VoltHarmContent(p, h)); },
        m_Limits.voltHarm[k] + kMargin, true, kAllPhases, kHarmonicLamp, false);
  }
}

void CAlarmEvaluator::CheckRmsGroup() {
  const AlarmLimits& l = m_Limits;
  const auto volt = [this](int p) { return m_Record.Float(mr::kVoltRms + p); };
  const auto cur = [this](int p) { return m_Record.Float(mr::kCurRms + p); };
  Band(m_RmsVUp, volt, l.rmsVUp + kMargin, l.rmsVUp - kMargin, true);
  Band(m_RmsVLo, volt, l.rmsVLo - kMargin, l.rmsVLo + kMargin, false);
  Band(m_RmsAUp, cur, l.rmsAUp + kMargin, l.rmsAUp - kMargin, true);
  Band(m_RmsALo, cur, l.rmsALo - kMargin, l.rmsALo + kMargin, false);
  const auto voltDif = [&](int p) { return std::fabs(volt(p) - m_RefVolt[p]) / l.nominalU; };
  const auto curDif = [&](int p) { return std::fabs(cur(p) - m_RefCur[p]) / l.nominalI; };
  Band(m_RmsVDif, voltDif, l.rmsVDif + kMargin, l.rmsVDif - kMargin, true);
  Band(m_RmsADif, curDif, l.rmsADif + kMargin, l.rmsADif - kMargin, true);
  Scan(
      m_Fluct, [this](int p) { return m_Record.Float(mr::kVoltFluct + p); }, l.fluct + kMargin, true, kAllPhases,
      kNoLamp, false);
}

void CAlarmEvaluator::Report(const AlarmState& state) {
  const int32_t type = AlarmEventType(state.kind);
  if (type < 0) return;
  SoeRecord record{};
  record.time = m_Time;
  record.type = type;
  record.begin = state.active ? 1 : 0;
  record.phase = state.phase;
  record.harmOrder = (state.kind == kAlarmVoltHarm || state.kind == kAlarmCurHarm) ? state.order : 0;
  record.value = state.value;
  if (m_Soe != nullptr) {
    m_Soe->PutSoeEvent(record);
    m_Soe->SignalSoeEvent();
  }
  if (m_Distribute) m_Distribute(record);
}
