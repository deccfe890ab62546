#include "foundation/param_mgr.h"

#include "ce/debug.h"
#include "foundation/config_ranges.h"
#include "foundation/module_paths.h"
#include "foundation/setting_group_mgr.h"
#include "foundation/xml_doc.h"

CParamMgr::CParamMgr() = default;
CParamMgr::~CParamMgr() = default;

CParamMgr* CParamMgr::GetInstance() {
  static CParamMgr instance;
  static CLock initLock;
  static bool initialised = false;
  CAutoLock guard(&initLock);
  if (!initialised) initialised = instance.InitSys() != 0;
  return initialised ? &instance : nullptr;
}

int CParamMgr::InitSys() {
  const std::string dir = GetModuleDir();
  LoadIniFile(dir + "TKPQCfg.ini");
  return InitRecords(dir, CSettingGroupMgr::GetInstance());
}

int CParamMgr::InitFrom(const std::string& dir, CSettingGroupMgr* groups) {
  LoadIniFile(dir + "TKPQCfg.ini");
  return InitRecords(dir, groups);
}

void CParamMgr::LoadIniFile(const std::string& path) {
  CAutoLock guard(&m_Lock);
  if (m_Loaded) return;
  if (!CIniFile::Load(path, 0)) {
    ce::DebugOutput("load tkpqcfg ini cfg file failed \r\n");
    return;
  }
  m_Loaded = 1;
}

int CParamMgr::ReadIedName(const std::string& dir, std::string* name) const {
  CXmlDoc doc;
  if (!doc.LoadFile(dir + "device.icd")) {
    ce::DebugOutput("CParamMgr::InitSys() Open icd file failed!\r\n");
    return 0;
  }
  if (!doc.FindElement("SCL") || !doc.FindChildElement("IED")) return 0;
  *name = doc.GetChildAttribute("name");
  if (name->empty()) {
    ce::DebugOutput("CParamMgr::InitSys() IEDName NULL!\r\n");
    return 0;
  }
  return 1;
}

int CParamMgr::InitRecords(const std::string& dir, CSettingGroupMgr* groups) {
  CAutoLock guard(&m_Lock);
  if (!groups) return 0;
  m_Groups = groups;

  std::string iedName;
  if (!ReadIedName(dir, &iedName)) return 0;
  CIniFile::SetString("Comtrade", "IEDName", iedName);

  const CSettingGroupMgr& g = *m_Groups;
  int ok = LoadSysParam(*this, g, &m_SysParam, false);
  ok &= LoadFixParam(*this, g, &m_FixParam, false);
  ok &= LoadTimeParam(*this, &m_TimeParam);
  ok &= LoadSysCfgParam(*this, &m_SysCfgParam);
  ok &= LoadAlarmParam(*this, g, &m_AlarmParam, false);
  ok &= LoadHarmCurLimit(g, &m_HarmCurLimit);
  ok &= LoadHarmVoltLimit(g, &m_HarmVoltLimit);
  ok &= LoadQWNewParam(*this, &m_QWNewParam);
  ok &= LoadDspParam(*this, &m_DspParam);
  ok &= LoadWireConnParam(*this, &m_WireConnParam);
  ok &= LoadModbusParam(*this, &m_ModbusParam);
  ok &= LoadTouchWaveParam(*this, &m_TouchWaveParam);
  ok &= LoadRelayWaveParam(*this, &m_RelayWaveParam);
  ok &= LoadRelayParam(*this, &m_RelayParam);
  KeepWiringInRange(*this, &m_WireConnParam, &m_DspParam);
  UpdateUnitScale(m_SysParam);
  return ok;
}

int CParamMgr::ReloadGroupValues() {
  CAutoLock guard(&m_Lock);
  if (!m_Groups) return 0;
  const CSettingGroupMgr& g = *m_Groups;
  int ok = LoadSysParam(*this, g, &m_SysParam, true);
  ok &= LoadFixParam(*this, g, &m_FixParam, true);
  ok &= LoadAlarmParam(*this, g, &m_AlarmParam, true);
  ok &= LoadHarmCurLimit(g, &m_HarmCurLimit);
  ok &= LoadHarmVoltLimit(g, &m_HarmVoltLimit);
  UpdateUnitScale(m_SysParam);
  return ok;
}

void CParamMgr::UpdateUnitScale(const SYSPARAM& p) {
  CAutoLock guard(&m_Lock);
  m_UnitScale.UpdateVolt(static_cast<float>(p.StandVol), static_cast<float>(p.PtRatio));
  m_UnitScale.UpdateCur(static_cast<float>(p.I), static_cast<float>(p.CtRatio));
}

#define KX_RECORD_GETTER(Name, Type, member) \
  void CParamMgr::Get##Name(Type* p) const { \
    CAutoLock guard(&m_Lock);                \
    *p = member;                             \
  }
KX_RECORD_GETTER(SysParam, SYSPARAM, m_SysParam)
KX_RECORD_GETTER(TimeParam, TIMEPARAM, m_TimeParam)
KX_RECORD_GETTER(FixParam, FIXPARAM, m_FixParam)
KX_RECORD_GETTER(SysCfgParam, SYSCFGPARAM, m_SysCfgParam)
KX_RECORD_GETTER(AlarmParam, ALARM_PARAM, m_AlarmParam)
KX_RECORD_GETTER(HarmCurLimit, HARMLIMIT, m_HarmCurLimit)
KX_RECORD_GETTER(HarmVoltLimit, HARMLIMIT, m_HarmVoltLimit)
KX_RECORD_GETTER(QWNewParam, QWNEWPARAM, m_QWNewParam)
KX_RECORD_GETTER(DspParam, DSPPARAM, m_DspParam)
KX_RECORD_GETTER(TouchWaveParam, TOUCHWAVEPARAM, m_TouchWaveParam)
KX_RECORD_GETTER(RelayWaveParam, RELAYWAVEPARAM, m_RelayWaveParam)
KX_RECORD_GETTER(RelayParam, RELAYPARAM, m_RelayParam)
KX_RECORD_GETTER(WireConnParam, WIRECONNPARAM, m_WireConnParam)
KX_RECORD_GETTER(ModbusParam, MODBUSPARAM, m_ModbusParam)
#undef KX_RECORD_GETTER

// The first four setters write before they keep the record, the others keep it first; the
// order is visible only to a reader that runs between the two, which the lock excludes.
int CParamMgr::SetSysParam(const SYSPARAM& p) {
  CAutoLock guard(&m_Lock);
  int ok = m_Groups ? SaveSysParam(*this, *m_Groups, p) : 0;
  m_SysParam = p;
  UpdateUnitScale(p);
  return ok;
}

int CParamMgr::SetTimeParam(const TIMEPARAM& p) {
  CAutoLock guard(&m_Lock);
  int ok = SaveTimeParam(*this, p);
  m_TimeParam = p;
  return ok;
}

int CParamMgr::SetWireConnParam(const WIRECONNPARAM& p) {
  CAutoLock guard(&m_Lock);
  int ok = SaveWireConnParam(*this, p);
  m_WireConnParam = p;
  return ok;
}

int CParamMgr::SetModbusParam(const MODBUSPARAM& p) {
  CAutoLock guard(&m_Lock);
  int ok = SaveModbusParam(*this, p);
  m_ModbusParam = p;
  return ok;
}

int CParamMgr::SetFixParam(const FIXPARAM& p) {
  CAutoLock guard(&m_Lock);
  m_FixParam = p;
  return m_Groups ? SaveFixParam(*this, *m_Groups, p) : 0;
}

int CParamMgr::SetSysCfgParam(const SYSCFGPARAM& p) {
  CAutoLock guard(&m_Lock);
  m_SysCfgParam = p;
  return SaveSysCfgParam(*this, p);
}

int CParamMgr::SetAlarmParam(const ALARM_PARAM& p) {
  CAutoLock guard(&m_Lock);
  m_AlarmParam = p;
  return m_Groups ? SaveAlarmParam(*this, *m_Groups, p) : 0;
}

int CParamMgr::SetHarmCurLimit(const HARMLIMIT& p) {
  CAutoLock guard(&m_Lock);
  m_HarmCurLimit = p;
  return m_Groups ? SaveHarmCurLimit(*m_Groups, p) : 0;
}

int CParamMgr::SetHarmVoltLimit(const HARMLIMIT& p) {
  CAutoLock guard(&m_Lock);
  m_HarmVoltLimit = p;
  return m_Groups ? SaveHarmVoltLimit(*m_Groups, p) : 0;
}

int CParamMgr::SetDspParam(const DSPPARAM& p) {
  CAutoLock guard(&m_Lock);
  m_DspParam = p;
  return SaveDspParam(*this, p);
}

int CParamMgr::SetTouchWaveParam(const TOUCHWAVEPARAM& p) {
  CAutoLock guard(&m_Lock);
  m_TouchWaveParam = p;
  return SaveTouchWaveParam(*this, p);
}

int CParamMgr::SetRelayWaveParam(const RELAYWAVEPARAM& p) {
  CAutoLock guard(&m_Lock);
  m_RelayWaveParam = p;
  return SaveRelayWaveParam(*this, p);
}

int CParamMgr::SetRelayParam(const RELAYPARAM& p) {
  CAutoLock guard(&m_Lock);
  m_RelayParam = p;
  return SaveRelayParam(*this, p);
}

int CParamMgr::GetLong(std::string_view section, std::string_view key, long* out) const {
  CAutoLock guard(&m_Lock);
  long v = 0;
  if (!CIniFile::GetLong(section, key, &v, 0)) return 0;
  *out = v;
  return 1;
}

int CParamMgr::GetDouble(std::string_view section, std::string_view key, double* out) const {
  CAutoLock guard(&m_Lock);
  double v = 0;
  if (!CIniFile::GetDouble(section, key, &v, 0)) return 0;
  *out = v;
  return 1;
}

int CParamMgr::GetString(std::string_view section, std::string_view key, std::string* out) const {
  CAutoLock guard(&m_Lock);
  std::string v;
  if (!CIniFile::GetString(section, key, &v, {})) return 0;
  *out = std::move(v);
  return 1;
}

int CParamMgr::SetLong(std::string_view section, std::string_view key, int value) {
  CAutoLock guard(&m_Lock);
  return CIniFile::SetLong(section, key, value);
}

int CParamMgr::SetDouble(std::string_view section, std::string_view key, double value) {
  CAutoLock guard(&m_Lock);
  return CIniFile::SetDouble(section, key, value);
}

int CParamMgr::SetString(std::string_view section, std::string_view key, std::string_view value) {
  CAutoLock guard(&m_Lock);
  return CIniFile::SetString(section, key, value);
}

int CParamMgr::GetLln0Param(LLN0PARAM* p) const {
  struct Field {
    const char* key;
    std::string LLN0PARAM::*member;
  };
  static const Field kFields[] = {
      {"corpName", &LLN0PARAM::corpName},       {"subCorpName", &LLN0PARAM::subCorpName},
      {"stationName", &LLN0PARAM::stationName}, {"stationV", &LLN0PARAM::stationV},
      {"busName", &LLN0PARAM::busName},         {"pointName", &LLN0PARAM::pointName},
      {"pointV", &LLN0PARAM::pointV},           {"sapID", &LLN0PARAM::sapID},
      {"monitorID", &LLN0PARAM::monitorID},     {"dateInstall", &LLN0PARAM::dateInstall},
      {"ipAddress1", &LLN0PARAM::ipAddress1},   {"macAddress1", &LLN0PARAM::macAddress1},
      {"ipAddress2", &LLN0PARAM::ipAddress2},   {"macAddress2", &LLN0PARAM::macAddress2},
      {"portNo", &LLN0PARAM::portNo},
  };
  CAutoLock guard(&m_Lock);
  int ok = 1;
  for (const Field& f : kFields) ok &= GetString("LLN0INFO", f.key, &(p->*f.member));
  return ok;
}

int CParamMgr::SetFltNumber(int n) { return SetLong("QWNewPARAM", "FltNumber", n); }

int CParamMgr::GetFltNumber() const {
  long v = 0;
  return GetLong("QWNewPARAM", "FltNumber", &v) ? static_cast<int>(v) : 0;
}

double CParamMgr::GetPT() const { return SysField(&SYSPARAM::PT); }
double CParamMgr::GetCT() const { return SysField(&SYSPARAM::CT); }
int CParamMgr::GetSerialBand() const { return SysField(&SYSPARAM::SerialBand); }
int CParamMgr::GetSerialBand2() const { return SysField(&SYSPARAM::SerialBand2); }
double CParamMgr::GetStandVol() const { return SysField(&SYSPARAM::StandVol); }
double CParamMgr::GetI() const { return SysField(&SYSPARAM::I); }
int CParamMgr::GetST() const { return SysField(&SYSPARAM::ST); }

int CParamMgr::SetSerialBand(int v) {
  CAutoLock guard(&m_Lock);
  m_SysParam.SerialBand = v;
  return CIniFile::SetLong("SysInfor", "SerialBand", v);
}

int CParamMgr::SetSerialBand2(int v) {
  CAutoLock guard(&m_Lock);
  m_SysParam.SerialBand2 = v;
  return CIniFile::SetLong("SysInfor", "SerialBand2", v);
}

int CParamMgr::SetStandVol(double v) {
  CAutoLock guard(&m_Lock);
  m_SysParam.StandVol = v;
  return m_Groups ? m_Groups->SetValue("StandVol", static_cast<float>(v)) : 0;
}

int CParamMgr::SetI(double v) {
  CAutoLock guard(&m_Lock);
  m_SysParam.I = v;
  return CIniFile::SetDouble("SysInfor", "I", v);
}

int CParamMgr::SetST(int v) {
  CAutoLock guard(&m_Lock);
  m_SysParam.ST = v;
  return CIniFile::SetLong("SysInfor", "ST", v);
}
