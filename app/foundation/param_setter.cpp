#include "foundation/param_setter.h"

#include <cfloat>
#include <cmath>
#include <mutex>

#include "ce/debug.h"
#include "ce/system.h"
#include "foundation/input_validators.h"
#include "foundation/message_hub.h"
#include "foundation/param_mgr.h"
#include "foundation/password_authen.h"
#include "foundation/system_helpers.h"

namespace {

struct VolClassRow {
  int32_t volClass;
  int32_t volts;
};
constexpr VolClassRow kVolClasses[7] = {{0, 380},   {1, 6000},   {2, 10000}, {3, 35000},
                                        {4, 66000}, {5, 110000}, {6, 220000}};
// Reference short-circuit capacity (MVA) of each voltage class.
constexpr double kMinShortCircuit[7] = {10, 100, 100, 250, 500, 750, 2000};

// Single precision of a stored double; values beyond its range become infinite.
float ToF32(double v) {
  if (v > FLT_MAX) return INFINITY;
  if (v < -FLT_MAX) return -INFINITY;
  return static_cast<float>(v);
}

// A float edit field of a page read over `value`.
void ReadPageFloat(const ISettingsPage& page, int field, float* value) {
  if (const IPQEdit* edit = page.GetEdit(field)) GetEditFloat(*edit, value);
}

void ReadPageInt(const ISettingsPage& page, int field, int32_t* value) {
  if (const IPQEdit* edit = page.GetEdit(field)) GetEditInt(*edit, value);
}

// A floating field of a record with its hub message and its field number on its page.
template <class Record>
struct FloatField {
  double Record::*member;
  int32_t msgId;
  int pageField;
};
using AlarmFloatField = FloatField<ALARM_PARAM>;
using FixFloatField = FloatField<FIXPARAM>;
using SysFloatField = FloatField<SYSPARAM>;

// Alarminfo floating fields in the order the alarm apply compares them.
constexpr AlarmFloatField kAlarmHead[] = {
    {&ALARM_PARAM::ThdVLmt, MSGID_THDVLMT, kLmThdV},
    {&ALARM_PARAM::curThdOffLimitThreshold, MSGID_CURTHDLMT, kLmCurThd},
    {&ALARM_PARAM::volOddHarmRatioThreshold, MSGID_VOLODDHARM, kLmVolOddHarm},
    {&ALARM_PARAM::volEvenHarmRatioThreshold, MSGID_VOLEVENHARM, kLmVolEvenHarm},
    {&ALARM_PARAM::ImbNgVLmt, MSGID_IMBNGVLMT, kLmImbNgV},
    {&ALARM_PARAM::curNgUnbalanceThreshold, MSGID_CURIMBLMT, kLmCurImb},
    {&ALARM_PARAM::PstLmt, MSGID_PSTLMT, kLmPst},
    {&ALARM_PARAM::PltLmt, MSGID_PLTLMT, kLmPlt},
    {&ALARM_PARAM::overCurThreshold, MSGID_OVERCUR, kLmOverCur},
};
// After longInterruptTime.
constexpr AlarmFloatField kAlarmTail[] = {
    {&ALARM_PARAM::VDevUpLmt, MSGID_VDEVUPLMT, kLmVDevUp},
    {&ALARM_PARAM::VDevLoLmt, MSGID_VDEVLOLMT, kLmVDevLo},
};

constexpr FixFloatField kFixStartValues[] = {
    {&FIXPARAM::SwlStrVal, MSGID_SWLSTRVAL, kTrSwlStrVal},
    {&FIXPARAM::DipStrVal, MSGID_DIPSTRVAL, kTrDipStrVal},
    {&FIXPARAM::IntrStrVal, MSGID_INTRSTRVAL, kTrIntrStrVal},
    {&FIXPARAM::eleOver, MSGID_ELEOVER, kTrEleOver},
};

constexpr SysFloatField kSysPageFloats[] = {
    {&SYSPARAM::PtRatio, MSGID_PTRATIO, kSysPtRatio},
    {&SYSPARAM::CtRatio, MSGID_CTRATIO, kSysCtRatio},
    {&SYSPARAM::pt_n, MSGID_PT_N, kSysPtN},
    {&SYSPARAM::ct_n, MSGID_CT_N, kSysCtN},
    {&SYSPARAM::StandVol, MSGID_STANDVOL, kSysStandVol},
    {&SYSPARAM::I, MSGID_NOMCUR, kSysI},
};

}  // namespace

void GetEditFloat(const IPQEdit& edit, float* out) {
  switch (edit.GetMode()) {
    case 0: *out = static_cast<float>(edit.GetIntValue()); break;
    case 1: *out = edit.GetFloatValue(); break;
    default: break;
  }
}

void GetEditInt(const IPQEdit& edit, int32_t* out) {
  switch (edit.GetMode()) {
    case 0: *out = edit.GetIntValue(); break;
    case 1: {
      const float v = edit.GetFloatValue();
      if (std::isnan(v)) *out = 0;
      else if (v >= 2147483647.0f) *out = INT32_MAX;
      else if (v <= -2147483648.0f) *out = INT32_MIN;
      else *out = static_cast<int32_t>(v);
      break;
    }
    default: break;
  }
}

int32_t IsStrEmpty(std::string_view text) { return text.empty() ? 1 : 0; }

void RebootDevice() { ce::RequestReboot("remote reboot request"); }

CParamSetter& CParamSetter::GetInstance() {
  static CParamSetter instance;
  return instance;
}

CParamMgr* CParamSetter::Store() const { return m_Context.store ? m_Context.store : CParamMgr::GetInstance(); }

CMessageHub& CParamSetter::Hub() const { return m_Context.hub ? *m_Context.hub : CMessageHub::GetInstance(); }

ParamApplyPorts CParamSetter::Ports() const { return m_Context.ports ? *m_Context.ports : GetParamApplyPorts(); }

void CParamSetter::PostValue(int32_t id, double value) { Hub().NotifyValue(id, ToF32(value)); }

void CParamSetter::PostInt(int32_t id, int32_t value) { Hub().Notify(id, value); }

void CParamSetter::NotifyProtocol() {
  if (IProtocolPublisher* protocol = Ports().protocol) protocol->NotifyParamChanged();
}

int32_t CParamSetter::IsNearlyEqual(float a, float b, float eps) {
  const float diff = a - b;
  return static_cast<double>(std::fabs(diff)) < static_cast<double>(eps) ? 1 : 0;
}

int32_t CParamSetter::TakeFloat(double* field, float value, int32_t msgId) {
  if (IsNearlyEqual(value, ToF32(*field), kTolerance)) return 0;
  *field = value;
  if (msgId >= 0) PostValue(msgId, value);
  return 1;
}

int32_t CParamSetter::TakeInt(int32_t* field, int32_t value, int32_t msgId) {
  if (IsEqual(*field, value)) return 0;
  *field = value;
  if (msgId >= 0) PostInt(msgId, value);
  return 1;
}

int32_t CParamSetter::VolClassCheck(int32_t volClass) {
  for (const VolClassRow& row : kVolClasses)
    if (row.volClass == volClass) return volClass;
  return -1;
}

int32_t CParamSetter::VolClassToVolt(int32_t volClass) {
  for (const VolClassRow& row : kVolClasses)
    if (row.volClass == volClass) return row.volts;
  return -1;
}

int32_t CParamSetter::VoltToVolClass(int32_t volts) {
  for (const VolClassRow& row : kVolClasses)
    if (row.volts == volts) return row.volClass;
  return -1;
}

int32_t CParamSetter::RemoteVolClass(int32_t incoming, int32_t stored) {
  if (VolClassCheck(incoming) >= 0) return incoming;
  const int32_t fromVolts = VoltToVolClass(incoming);
  return fromVolts >= 0 ? fromVolts : stored;
}

int32_t CParamSetter::IsValidIp(std::string_view text) { return IsValidIpAddress(text); }

// ---- Record appliers ----

int32_t CParamSetter::MergeSysParam(SYSPARAM* out, int32_t* changed, const SYSPARAM& in, int32_t remote) {
  CParamMgr* store = Store();
  *changed = 0;
  if (!store) return 0;
  store->GetSysParam(out);
  const auto take = [&](double* field, double value, int32_t msgId) {
    *field = ToF32(value);
    *changed = 1;
    if (msgId >= 0) PostValue(msgId, *field);
  };
  // The ratios: the unit scale follows each before its post.
  const auto takeRatio = [&](double* field, double value, int32_t msgId) {
    *field = ToF32(value);
    *changed = 1;
    store->UpdateUnitScale(*out);
    PostValue(msgId, *field);
  };
  takeRatio(&out->PtRatio, in.PtRatio, MSGID_PTRATIO);
  takeRatio(&out->CtRatio, in.CtRatio, MSGID_CTRATIO);
  take(&out->PT, in.PT, MSGID_PT);
  take(&out->CT, in.CT, MSGID_CT);
  take(&out->pt_n, in.pt_n, -1);
  take(&out->ct_n, in.ct_n, -1);
  take(&out->StandVol, in.StandVol, MSGID_STANDVOL);
  take(&out->I, in.I, MSGID_NOMCUR);
  out->ST = in.ST;
  PostInt(MSGID_ST, out->ST);
  out->enableExtZeroComponent = in.enableExtZeroComponent;
  out->StoreT = in.StoreT;
  PostInt(MSGID_STORET, out->StoreT);
  out->VolClass = remote ? RemoteVolClass(in.VolClass, out->VolClass) : in.VolClass;
  m_Changed = 1;
  TakeFloat(&out->minVA, ToF32(in.minVA), -1);
  return *changed;
}

void CParamSetter::SendDspParam(int32_t changed, const SYSPARAM& p) {
  IDspParamSender* dsp = Ports().dsp;
  if (!dsp || !changed) return;
  DspSysValues v{};
  v.ctRatio = ToF32(p.CtRatio);
  v.ptRatio = ToF32(p.PtRatio);
  v.ct = ToF32(p.CT);
  v.pt = ToF32(p.PT);
  v.curRms = ToF32(p.I);
  v.volRms = ToF32(p.StandVol);
  v.statInterval = static_cast<uint32_t>(p.ST) * 60u;
  v.pt_n = ToF32(p.pt_n);
  v.ct_n = ToF32(p.ct_n);
  v.enableExtZeroComponent = static_cast<uint32_t>(p.enableExtZeroComponent);
  dsp->ResendParam(v);
}

int32_t CParamSetter::SetSysParam(const SYSPARAM& p, int32_t remote) {
  SYSPARAM work;
  int32_t changed = 0;
  if (!MergeSysParam(&work, &changed, p, remote)) return 0;
  SendDspParam(changed, work);
  if (work.VolClass >= 0 && work.VolClass <= 6) work.minVA = kMinShortCircuit[work.VolClass];
  const int32_t stored = Store()->SetSysParam(work);
  if (m_Changed) NotifyProtocol();
  return stored ? 1 : 0;
}

int32_t CParamSetter::SetFixParam(const FIXPARAM& p) {
  CParamMgr* store = Store();
  if (!store) return 0;
  FIXPARAM fix;
  store->GetFixParam(&fix);
  int32_t changed = 0;
  for (const FixFloatField& f : kFixStartValues) changed |= TakeFloat(&(fix.*f.member), ToF32(p.*f.member), f.msgId);
  store->SetFixParam(fix);
  return changed;
}

int32_t CParamSetter::SetFrequencyLimits(const FIXPARAM& p) {
  CParamMgr* store = Store();
  if (!store) return 0;
  FIXPARAM fix;
  store->GetFixParam(&fix);
  fix.HzDevLoLmt = ToF32(p.HzDevLoLmt);
  fix.HzDevUpLmt = ToF32(p.HzDevUpLmt);
  PostValue(MSGID_HZDEVLOLMT, fix.HzDevLoLmt);
  PostValue(MSGID_HZDEVUPLMT, fix.HzDevUpLmt);
  return store->SetFixParam(fix) ? 1 : 0;
}

int32_t CParamSetter::SetTransientTimes(const SYSPARAM& p) {
  CParamMgr* store = Store();
  if (!store) return 0;
  SYSPARAM sys;
  store->GetSysParam(&sys);
  int32_t changed = TakeInt(&sys.PstTmms, p.PstTmms, MSGID_PSTTMMS);
  changed |= TakeInt(&sys.PreTmms, p.PreTmms, MSGID_PRETMMS);
  return changed ? store->SetSysParam(sys) : 0;
}

int32_t CParamSetter::ApplyAlarmFields(const ALARM_PARAM& p, int32_t* changed) {
  CParamMgr* store = Store();
  *changed = 0;
  if (!store) return 0;
  ALARM_PARAM alarm;
  store->GetAlarmParam(&alarm);
  for (const AlarmFloatField& f : kAlarmHead) *changed |= TakeFloat(&(alarm.*f.member), ToF32(p.*f.member), f.msgId);
  *changed |= TakeInt(&alarm.longInterruptTime, p.longInterruptTime, MSGID_LONGINTR);
  for (const AlarmFloatField& f : kAlarmTail) *changed |= TakeFloat(&(alarm.*f.member), ToF32(p.*f.member), f.msgId);
  return *changed ? store->SetAlarmParam(alarm) : 1;
}

int32_t CParamSetter::SetAlarmParam(const ALARM_PARAM& p) {
  int32_t changed;
  const int32_t stored = ApplyAlarmFields(p, &changed);
  return changed ? stored : 0;
}

int32_t CParamSetter::SetHarmCurLimit(const HARMLIMIT& limits) {
  CParamMgr* store = Store();
  if (!store || !store->SetHarmCurLimit(limits)) return 0;
  PostInt(MSGID_HARMCURLMT, 0);
  return 1;
}

int32_t CParamSetter::SetHarmCurLimitFromCtrl(const IHarmCurCtrl& ctrl) {
  CParamMgr* store = Store();
  if (!store) return 0;
  HARMLIMIT limits;
  store->GetHarmCurLimit(&limits);
  float values[IHarmCurCtrl::kValueCount];
  ctrl.GetValues(values);
  for (int i = 0; i < IHarmCurCtrl::kValueCount; ++i) limits.Limit[i] = values[i];
  return SetHarmCurLimit(limits);
}

int32_t CParamSetter::SetTouchWaveParam(const TOUCHWAVEPARAM& p) {
  CParamMgr* store = Store();
  return store ? store->SetTouchWaveParam(p) : 0;
}

int32_t CParamSetter::SetRelayWaveParam(const RELAYWAVEPARAM& p) {
  CParamMgr* store = Store();
  return store ? store->SetRelayWaveParam(p) : 0;
}

int32_t CParamSetter::SetRelayItem(const RELAYITEM& item, int32_t relay) {
  CParamMgr* store = Store();
  if (!store || relay < 0 || relay > 1) return 0;
  RELAYPARAM p;
  store->GetRelayParam(&p);
  p.relay[relay] = item;
  return store->SetRelayParam(p);
}

// ---- Remote entry points ----

int32_t CParamSetter::RemoteSetParam(const SYSPARAM& p) {
  ce::DebugOutput("CParamSecDlg::RemoteSetParam(SYSPARAM) \r\n");
  const int32_t stored = SetSysParam(p, 1);
  const int32_t times = SetTransientTimes(p);
  if (stored || times) Hub().NotifyValue(MSGID_PARAM_APPLIED, kRemoteAppliedValue);
  return stored;
}

int32_t CParamSetter::RemoteSetParam(const FIXPARAM& p) {
  ce::DebugOutput("CParamSecDlg::RemoteSetParam(FIXPARAM) \r\n");
  SetFixParam(p);
  const int32_t stored = SetFrequencyLimits(p);
  CMessageHub& hub = Hub();
  hub.NotifyValue(MSGID_PARAM_APPLIED, kRemoteAppliedValue);
  int32_t heard = hub.NotifyValue(MSGID_SWLSTRVAL, ToF32(p.SwlStrVal));
  heard &= hub.NotifyValue(MSGID_DIPSTRVAL, ToF32(p.DipStrVal));
  heard &= hub.NotifyValue(MSGID_INTRSTRVAL, ToF32(p.IntrStrVal));
  return stored && heard ? 1 : 0;
}

int32_t CParamSetter::RemoteSetParam(const ALARM_PARAM& p) {
  ce::DebugOutput("CParamSecDlg::RemoteSetParam(ALARM_PARAM) \r\n");
  int32_t changed;
  const int32_t stored = ApplyAlarmFields(p, &changed);
  if (changed && stored) Hub().NotifyValue(MSGID_PARAM_APPLIED, kRemoteAppliedValue);
  return stored;
}

int32_t CParamSetter::RemoteSetHarmCurLimit(const HARMLIMIT& limits) {
  if (!CheckHarmLimits(limits.Limit) || !SetHarmCurLimit(limits)) return 0;
  Hub().NotifyValue(MSGID_PARAM_APPLIED, kRemoteAppliedValue);
  return 1;
}

int32_t CParamSetter::RemoteSetHarmVoltLimit(const HARMLIMIT& limits) {
  CParamMgr* store = Store();
  if (!store || !CheckHarmLimits(limits.Limit)) return 0;
  const int32_t stored = store->SetHarmVoltLimit(limits);
  if (stored) PostInt(MSGID_HARMVOLTLMT, 0);
  return stored;
}

int32_t CParamSetter::SetWiringCode(int32_t code) {
  if (!CheckWiringCode(code)) return 0;
  IWiringSetter* wiring = Ports().wiring;
  if (!wiring) return 0;
  const int32_t applied = code == 42 ? 41 : code;
  const int32_t saved = wiring->ApplyAndSave(applied / 10, applied % 10);
  PostInt(MSGID_WIRECODE_CHANGED, applied);
  NotifyProtocol();
  return saved ? 1 : 0;
}

int32_t CParamSetter::SetMonitorName(std::string_view name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return 0;  // would break the INI line
  CParamMgr* store = Store();
  return store && store->SetString("SysInfor", "monitorName", name) ? 1 : 0;
}

int32_t CParamSetter::NotifyAlarmReload() { return Hub().NotifyKeyed(MSGID_ALARM_RELOAD, 1); }

int32_t CParamSetter::SetNetworkParam(int32_t adapter, int32_t field, std::string_view text) {
  if (adapter != 1 && adapter != 2) return 0;
  if (field < 0 || field > 2) return 0;
  if (!(field == 1 ? IsValidSubnetMask(text) : IsValidIpAddress(text))) return 0;
  std::lock_guard<std::recursive_mutex> lock(AdapterConfigMutex());
  std::string names[2];
  ADAPTERIPINFO info[2];
  if (!GetAdapterNames(&names[0], &names[1]) || !GetAdapterSettings(&info[0], &info[1])) return 0;
  ADAPTERIPINFO record = info[adapter - 1];
  const ADAPTERIPINFO& other = info[2 - adapter];
  char16_t* target = field == 0 ? record.IpAddress : field == 1 ? record.SubnetMask : record.DefaultGateway;
  if (!SetAdapterField(target, 20, text)) return 0;
  if (field == 0 && text == AdapterText(other.IpAddress)) return 0;
  const int32_t result = WriteAdapterIpConfig(names[adapter - 1], record) == 0 ? 1 : 0;
  PostInt(MSGID_NETCFG_CHANGED, 1);
  return result;
}

// ---- Page appliers ----

int32_t CParamSetter::ReadSysParamPage(SYSPARAM* out, int32_t* changed, const ISettingsPage& page,
                                       const IComboBoxExtend* volClass, const IComboBoxExtend* zeroComponent) {
  CParamMgr* store = Store();
  *changed = 0;
  if (!store) return 0;
  store->GetSysParam(out);
  for (const SysFloatField& f : kSysPageFloats) {
    float v = ToF32(out->*f.member);
    ReadPageFloat(page, f.pageField, &v);
    *changed |= TakeFloat(&(out->*f.member), v, f.msgId);
  }
  int32_t st = out->ST, storeT = out->StoreT;
  ReadPageInt(page, kSysST, &st);
  ReadPageInt(page, kSysStoreT, &storeT);
  *changed |= TakeInt(&out->ST, st, MSGID_ST);
  *changed |= TakeInt(&out->StoreT, storeT, MSGID_STORET);
  if (volClass && volClass->GetCurSel() >= 0) *changed |= TakeInt(&out->VolClass, volClass->GetCurSel(), -1);
  if (zeroComponent && zeroComponent->GetCurSel() >= 0)
    *changed |= TakeInt(&out->enableExtZeroComponent, zeroComponent->GetCurSel(), -1);
  float minVA = ToF32(out->minVA);
  ReadPageFloat(page, kSysMinVA, &minVA);
  *changed |= TakeFloat(&out->minVA, minVA, -1);
  return *changed;
}

int32_t CParamSetter::SetSysParamFromPage(const ISettingsPage& page, const IComboBoxExtend* volClass,
                                          const IComboBoxExtend* zeroComponent) {
  SYSPARAM sys;
  int32_t changed;
  if (!ReadSysParamPage(&sys, &changed, page, volClass, zeroComponent)) return 0;
  SendDspParam(changed, sys);
  return Store()->SetSysParam(sys);
}

int32_t CParamSetter::SetTransientPageParam(const ISettingsPage& page) {
  CParamMgr* store = Store();
  if (!store) return 0;
  FIXPARAM fix;
  store->GetFixParam(&fix);
  int32_t changed = 0;
  for (const FixFloatField& f : kFixStartValues) {
    float v = ToF32(fix.*f.member);
    ReadPageFloat(page, f.pageField, &v);
    changed |= TakeFloat(&(fix.*f.member), v, f.msgId);
  }
  const int32_t fixStored = store->SetFixParam(fix);
  SYSPARAM sys;
  store->GetSysParam(&sys);
  int32_t pst = sys.PstTmms, pre = sys.PreTmms;
  ReadPageInt(page, kTrPstTmms, &pst);
  ReadPageInt(page, kTrPreTmms, &pre);
  changed |= TakeInt(&sys.PstTmms, pst, MSGID_PSTTMMS);
  changed |= TakeInt(&sys.PreTmms, pre, MSGID_PRETMMS);
  if (!changed) return 0;
  const int32_t sysStored = store->SetSysParam(sys);
  return fixStored && sysStored ? 1 : 0;
}

int32_t CParamSetter::SetLimitPageParam(const ISettingsPage& page) {
  const int32_t frequency = SetFrequencyPage(page);
  const int32_t alarm = SetLimitPage(page);
  return frequency && alarm ? 1 : 0;
}

int32_t CParamSetter::SetFrequencyPage(const ISettingsPage& page) {
  CParamMgr* store = Store();
  if (!store) return 0;
  FIXPARAM fix;
  store->GetFixParam(&fix);
  float lo = ToF32(fix.HzDevLoLmt), up = ToF32(fix.HzDevUpLmt);
  ReadPageFloat(page, kLmHzDevLo, &lo);
  ReadPageFloat(page, kLmHzDevUp, &up);
  int32_t changed = TakeFloat(&fix.HzDevLoLmt, lo, MSGID_HZDEVLOLMT);
  changed |= TakeFloat(&fix.HzDevUpLmt, up, MSGID_HZDEVUPLMT);
  return changed ? store->SetFixParam(fix) : 1;
}

int32_t CParamSetter::SetLimitPage(const ISettingsPage& page) {
  CParamMgr* store = Store();
  if (!store) return 0;
  ALARM_PARAM alarm;
  store->GetAlarmParam(&alarm);
  const auto read = [&](const AlarmFloatField& f) {
    float v = ToF32(alarm.*f.member);
    ReadPageFloat(page, f.pageField, &v);
    alarm.*f.member = v;
  };
  for (const AlarmFloatField& f : kAlarmHead) read(f);
  for (const AlarmFloatField& f : kAlarmTail) read(f);
  ReadPageInt(page, kLmLongIntr, &alarm.longInterruptTime);
  int32_t changed;
  return ApplyAlarmFields(alarm, &changed);
}

// ---- Device information ----

int32_t CParamSetter::GetAdapterNames(std::string* lan1, std::string* lan2) {
  CParamMgr* store = Store();
  if (!store || !store->GetString("LAN1", "DriverDirectory", lan1)) {
    TraceError("读取网卡1信息失败!");
    return 0;
  }
  if (!store->GetString("LAN2", "DriverDirectory", lan2)) {
    TraceError("读取网卡2信息失败!");
    return 0;
  }
  return 1;
}

int32_t CParamSetter::GetAdapterSettings(ADAPTERIPINFO* lan1, ADAPTERIPINFO* lan2) {
  std::string name1, name2;
  if (!GetAdapterNames(&name1, &name2)) return 0;
  return ReadAdapterIpConfig(name1, lan1) == 0 && ReadAdapterIpConfig(name2, lan2) == 0 ? 1 : 0;
}

int32_t CParamSetter::PublishDeviceInfo(int32_t kind) {
  if (kind == 0 || kind == 3) {
    NotifyProtocol();
  } else if (kind == 1) {
    ADAPTERIPINFO lan[2];
    IProtocolPublisher* protocol = Ports().protocol;
    if (protocol && GetAdapterSettings(&lan[0], &lan[1])) {
      const std::string texts[4] = {AdapterText(lan[0].IpAddress), AdapterText(lan[0].MacAddress),
                                    AdapterText(lan[1].IpAddress), AdapterText(lan[1].MacAddress)};
      for (int i = 0; i < 4; ++i) {
        char narrow[260];
        if (WideToMultiByte(kCodePageAnsi, texts[i], narrow, sizeof(narrow)))
          protocol->DistributeIdentityString(10 + i, narrow);
      }
    }
  }
  return 1;
}

int32_t CParamSetter::SetServerIp(std::string_view address) {
  CParamMgr* store = Store();
  if (!store || !store->SetString("SERVERIPADDRESS", "SERVERIPADDRESS", address)) return 0;
  PostInt(MSGID_SERVERIP_CHANGED, 1);
  return 1;
}

// ---- Settings password ----

int32_t CParamSetter::CreatePasswordKey() { return CreateSettingsPasswordKey(); }

int32_t CParamSetter::CheckPassword(std::string_view password) { return CheckSettingsPassword(password); }

int32_t CParamSetter::ChangePassword(std::string_view oldPassword, std::string_view newPassword) {
  return ChangeSettingsPassword(oldPassword, newPassword);
}
