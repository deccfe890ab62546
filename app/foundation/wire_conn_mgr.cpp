#include "foundation/wire_conn_mgr.h"

#include <cstring>
#include <vector>

#include "ce/time.h"
#include "foundation/message_hub.h"
#include "foundation/param_mgr.h"
#include "records/soe_record.h"

namespace {

struct WiringMode {
  int32_t category;
  int32_t subType;
  uint8_t code;
};

// Every mode with its DSP code; the high-leg mode (4, 2) has code 0x00 like an unknown pair.
constexpr WiringMode kModes[] = {
    {1, 1, 0x01}, {1, 2, 0x02}, {2, 1, 0x11}, {3, 1, 0x21}, {3, 2, 0x22},
    {3, 3, 0x23}, {3, 4, 0x24}, {4, 1, 0x32}, {4, 2, 0x00}, {4, 3, 0x33},
};

constexpr float kSqrt3 = 1.732f;

// Blocks 1-3 of n values become L1-L2, L2-L3, L3-L1, computed from a copy.
template <typename T>
void ConvertBlocks(T* values, int n, T* copy) {
  std::memcpy(copy, values, sizeof(T) * 3 * n);
  for (int i = 0; i < n; ++i) {
    values[i] = static_cast<T>(copy[i] - copy[n + i]);
    values[n + i] = static_cast<T>(copy[n + i] - copy[2 * n + i]);
    values[2 * n + i] = static_cast<T>(copy[2 * n + i] - copy[i]);
  }
}

}  // namespace

CWireConnMgr* CWireConnMgr::GetInstance() {
  static CWireConnMgr instance;
  return &instance;
}

void CWireConnMgr::SetPorts(const WiringPorts& ports) {
  CAutoLock guard(&m_PortsLock);
  m_Ports = ports;
}

WiringPorts CWireConnMgr::GetPorts() const {
  CAutoLock guard(&m_PortsLock);
  return m_Ports;
}

void CWireConnMgr::InitMode(int32_t category, int32_t subType) {
  m_Category = category;
  m_SubType = subType;
  ResetChannelFlags();
  UpdateVoltMode();
  SetChannelFlags(category, subType);
  NotifyChanged();
  m_Recalc = 0;
}

void CWireConnMgr::Reset() {
  {
    CAutoLock lock(&m_Lock);
    ResetChannelFlags();
    m_Recalc = 1;
    m_FirstEvaluation = 1;
    m_VoltMode = kVoltModePhase;
    m_Category = 0;
    m_SubType = -1;
  }
  SetPorts({});
}

void CWireConnMgr::SetMode(int32_t category, int32_t subType) {
  if (!IsChanged(category, subType)) return;
  IWiringDsp* dsp;
  {
    CAutoLock guard(&m_PortsLock);
    dsp = m_Ports.dsp;
  }
  if (dsp == nullptr) return;
  CAutoLock guard(&m_Lock);
  m_Category = category;
  m_SubType = subType;
  ResetChannelFlags();
  // Listeners of the change run before the flags and the voltage mode follow it.
  NotifyChanged();
  UpdateVoltMode();
  SetChannelFlags(category, subType);
  dsp->SetWiring(GetWiringCode(category, subType));
  m_Recalc = 0;
}

void CWireConnMgr::LoadFromConfig() {
  CParamMgr* store = CParamMgr::GetInstance();
  if (store == nullptr) return;
  WIRECONNPARAM wiring{};
  store->GetWireConnParam(&wiring);
  SetMode(wiring.Category, wiring.SubConnectType);
}

int CWireConnMgr::IsChanged(int32_t category, int32_t subType) const {
  return (category != m_Category || subType != m_SubType) ? 1 : 0;
}

uint8_t CWireConnMgr::GetWiringCode(int32_t category, int32_t subType) {
  for (const WiringMode& mode : kModes) {
    if (mode.category == category && mode.subType == subType) return mode.code;
  }
  return 0x00;
}

void CWireConnMgr::NotifyChanged() { CMessageHub::GetInstance().Notify(MSGID_WIRING_CHANGED, m_Category); }

void CWireConnMgr::ResetChannelFlags() {
  m_VoltL1 = m_VoltL2 = m_VoltL3 = 0;
  m_CurL1 = m_CurL2 = m_CurL3 = 0;
  m_Recalc = 1;
}

int CWireConnMgr::SetChannelFlags(int32_t category, int32_t subType) {
  if (category < 1 || category > 4) return 1;
  m_VoltL1 = 1;
  m_CurL1 = 1;
  if (category == 1) return 1;
  m_VoltL2 = 1;
  m_CurL2 = 1;
  if (category == 2) {
    m_VoltL3 = 0;
    m_CurL3 = 0;
    return 1;
  }
  const uint8_t l3 = (category == 3 && subType == 2) ? 0 : 1;
  m_VoltL3 = l3;
  m_CurL3 = l3;
  return 1;
}

int32_t CWireConnMgr::VoltModeOf(int32_t category, int32_t subType) {
  if (subType == 0 && (category == 1 || category == 3 || category == 4)) return kVoltModeNone;
  if (category == 1 && subType == 2) return kVoltModeLine;
  if (category == 3 && subType >= 1 && subType <= 4) return kVoltModeLine;
  return kVoltModePhase;
}

void CWireConnMgr::UpdateVoltMode() {
  const int32_t mode = VoltModeOf(m_Category, m_SubType);
  if (m_FirstEvaluation) {
    m_FirstEvaluation = 0;
  } else if (mode != m_VoltMode) {
    ConvertNominalVoltage(mode == kVoltModeLine);
  }
  m_VoltMode = mode;
}

void CWireConnMgr::ConvertNominalVoltage(bool toLine) {
  CParamMgr* store = CParamMgr::GetInstance();
  if (store == nullptr) return;
  SYSPARAM sys{};
  store->GetSysParam(&sys);
  float x = static_cast<float>(sys.StandVol);
  x = toLine ? x * kSqrt3 : x / kSqrt3;
  sys.StandVol = x;
  store->SetSysParam(sys);
  CMessageHub::GetInstance().NotifyValue(MSGID_STANDVOL, x);
  CMessageHub::GetInstance().NotifyValue(MSGID_PARAM_APPLIED, 0.0f);
}

void CWireConnMgr::ReportWiringEvent() {
  ISoeQueue* soe;
  {
    CAutoLock guard(&m_PortsLock);
    soe = m_Ports.soe;
  }
  if (soe == nullptr) return;
  SoeRecord record;
  ce::GetLocalTime(&record.time);
  const int32_t category = m_Category;
  record.type = kSoeWiringChanged;
  record.begin = (category == 2 && HasVoltageL2() != 0) ? 1 : 0;
  record.phase = category;
  record.harmOrder = m_SubType;
  record.value = 0.0f;
  soe->PutSoeEvent(record);
  soe->SignalSoeEvent();
}

void CWireConnMgr::ShowDspError() {
  WiringPorts ports;
  {
    CAutoLock guard(&m_PortsLock);
    ports = m_Ports;
  }
  if (ports.dsp == nullptr || ports.showErrorBox == nullptr) return;
  ports.showErrorBox(ports.dsp->GetErrorText());
}

void CWireConnMgr::PhaseToLineI16(int16_t* samples, int count) {
  const int n = count / 6;
  if (n <= 0) return;
  std::vector<int16_t> copy(3 * static_cast<size_t>(n));
  ConvertBlocks(samples, n, copy.data());
}

void CWireConnMgr::PhaseToLineF32(float* values, int count) {
  const int n = count / 6;
  if (n <= 0) return;
  std::vector<float> copy(3 * static_cast<size_t>(n));
  ConvertBlocks(values, n, copy.data());
}

void CWireConnMgr::PhaseToLineVolt(float* values, int count) {
  static float scratch[kPhaseToLineVoltMax];
  if (count > kPhaseToLineVoltMax) count = kPhaseToLineVoltMax;
  const int n = count / 3;
  if (n <= 0) return;
  ConvertBlocks(values, n, scratch);
}

void CWireConnSetting::Apply() { CWireConnMgr::GetInstance()->SetMode(m_Category, m_SubType); }

int CWireConnSetting::Save() {
  CParamMgr* store = CParamMgr::GetInstance();
  if (store == nullptr) return 0;
  DSPPARAM dsp{};
  store->GetDspParam(&dsp);
  dsp.ConnectType = CWireConnMgr::GetWiringCode(m_Category, m_SubType);
  const int dspSaved = store->SetDspParam(dsp);
  WIRECONNPARAM wiring{};
  wiring.Category = m_Category;
  wiring.SubConnectType = m_SubType;
  wiring.PhyConnect = (m_Category == 3 && m_SubType == 3) ? 1 : 0;
  const int wiringSaved = store->SetWireConnParam(wiring);
  return (dspSaved != 0 && wiringSaved != 0) ? 1 : 0;
}

int CWireConnSetting::Load() {
  CParamMgr* store = CParamMgr::GetInstance();
  if (store == nullptr) return 0;
  WIRECONNPARAM wiring{};
  store->GetWireConnParam(&wiring);
  m_Category = wiring.Category;
  m_SubType = wiring.SubConnectType;
  return 1;
}

void CWireConnSetting::ApplyInitial() {
  if (m_Category != 0 && m_SubType != 0) CWireConnMgr::GetInstance()->InitMode(m_Category, m_SubType);
}

int CWiringSetter::ApplyAndSave(int32_t category, int32_t subType) {
  CWireConnSetting setting(category, subType);
  setting.Apply();
  return setting.Save();
}
