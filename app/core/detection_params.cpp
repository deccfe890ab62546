#include "core/detection_params.h"

#include "foundation/param_mgr.h"

namespace {
constexpr float kLsbScale = 20.0f / 65536.0f;
}  // namespace

void CDetectionParamSet::SetPending() {
  // Published after the value: a detection pass that sees the flag sees the value too.
  m_PendingFlag.store(1, std::memory_order_release);
}

void CDetectionParamSet::OnValueChanged(int32_t id, float value) {
  bool scales = false;
  AcqParamValues copy;
  {
    CAutoLock guard(&m_Lock);
    AcqParamValues& p = m_Pending;
    switch (id) {
      case MSGID_PT: p.voltLsb = kLsbScale * value; break;
      case MSGID_CT: p.curLsb = kLsbScale * value; break;
      case MSGID_PTRATIO:
        p.ptRatio = value;
        scales = true;
        break;
      case MSGID_CTRATIO:
        p.ctRatio = value;
        scales = true;
        break;
      case MSGID_PT_N:
        p.ptN = value;
        scales = true;
        break;
      case MSGID_CT_N:
        p.ctN = value;
        scales = true;
        break;
      case MSGID_SWLSTRVAL: p.swell = value; break;
      case MSGID_DIPSTRVAL: p.dip = value; break;
      case MSGID_INTRSTRVAL: p.intr = value; break;
      case MSGID_HZDEVUPLMT: p.hzUpLimit = value; break;
      case MSGID_HZDEVLOLMT: p.hzLoLimit = value; break;
      case MSGID_ELEOVER: p.overCurrent = value; break;
      case MSGID_STANDVOL: p.standVol = value; break;
      case MSGID_NOMCUR: p.nomCur = value; break;
      default: break;
    }
    copy = p;
  }
  SetPending();
  if (scales && m_ScaleHook) m_ScaleHook(copy.ptRatio, copy.ctRatio, copy.ptN, copy.ctN);
}

void CDetectionParamSet::OnMessage(int32_t id, int32_t param) {
  {
    CAutoLock guard(&m_Lock);
    if (id == MSGID_PSTTMMS) {
      m_Pending.post = (param >= 2 && param <= 100) ? 2 * param : 4;
    } else if (id == MSGID_PRETMMS) {
      const int32_t n = (param >= 2 && param <= 20) ? param : 2;
      m_Pending.pre = 2 * n;
      m_Pending.cap = 2 * n + 201;
    } else if (id == MSGID_WIRING_CHANGED) {
      m_WiringChanged = 1;
    }
  }
  SetPending();
}

int CDetectionParamSet::LoadFromConfig(const CParamMgr& store) {
  SYSPARAM sys{};
  store.GetSysParam(&sys);
  OnValueChanged(MSGID_PTRATIO, static_cast<float>(sys.PtRatio));
  OnValueChanged(MSGID_CTRATIO, static_cast<float>(sys.CtRatio));
  OnValueChanged(MSGID_PT_N, static_cast<float>(sys.pt_n));
  OnValueChanged(MSGID_CT_N, static_cast<float>(sys.ct_n));
  OnValueChanged(MSGID_PT, static_cast<float>(sys.PT));
  OnValueChanged(MSGID_CT, static_cast<float>(sys.CT));
  OnValueChanged(MSGID_STANDVOL, static_cast<float>(sys.StandVol));
  OnValueChanged(MSGID_NOMCUR, static_cast<float>(sys.I));
  OnMessage(MSGID_ST, sys.ST);
  OnMessage(MSGID_STORET, sys.StoreT);
  OnMessage(MSGID_PSTTMMS, sys.PstTmms);
  OnMessage(MSGID_PRETMMS, sys.PreTmms);
  FIXPARAM fix{};
  store.GetFixParam(&fix);
  OnValueChanged(MSGID_INTRSTRVAL, static_cast<float>(fix.IntrStrVal));
  OnValueChanged(MSGID_DIPSTRVAL, static_cast<float>(fix.DipStrVal));
  OnValueChanged(MSGID_SWLSTRVAL, static_cast<float>(fix.SwlStrVal));
  OnValueChanged(MSGID_ELEOVER, static_cast<float>(fix.eleOver));
  OnValueChanged(MSGID_HZDEVUPLMT, static_cast<float>(fix.HzDevUpLmt));
  OnValueChanged(MSGID_HZDEVLOLMT, static_cast<float>(fix.HzDevLoLmt));
  ALARM_PARAM alarm{};
  store.GetAlarmParam(&alarm);
  OnMessage(MSGID_LONGINTR, alarm.longInterruptTime);
  OnValueChanged(MSGID_OVERCUR, static_cast<float>(alarm.overCurThreshold));
  SYSCFGPARAM cfg{};
  store.GetSysCfgParam(&cfg);
  m_VoltIgnoreLimit = static_cast<float>(cfg.volRmsLimitOfIgnoredEvent);
  return 1;
}

bool CDetectionParamSet::ApplyPending() {
  // Cleared before the copy: a change arriving during it is applied at the next pass.
  if (m_PendingFlag.exchange(0, std::memory_order_acquire) == 0) return false;
  {
    CAutoLock guard(&m_Lock);
    m_Working = m_Pending;
  }
  AcqParamValues& w = m_Working;
  w.intr /= 100.0f;
  w.dip /= 100.0f;
  w.swell /= 100.0f;
  w.overCurrent /= 100.0f;
  w.nominalU = w.standVol * w.ptRatio;
  w.nominalI = w.nomCur * w.ctRatio;
  return true;
}
