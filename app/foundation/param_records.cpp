#include "foundation/param_records.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>

#include "foundation/config_ranges.h"
#include "foundation/ini_file.h"
#include "foundation/setting_group_mgr.h"

namespace {

// Integer at the start of a text: leading blanks skipped, optional sign, digits up to the first
// other character; 0 when there are none. Saturates instead of overflowing.
int32_t LeadingInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > int64_t{INT32_MAX} + 1) v = int64_t{INT32_MAX} + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

// Truncation toward zero that saturates where the value has no i32 (a cast would be undefined).
int32_t TruncToI32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Reads the keys of one section, remembering whether every key was present. A number outside
// its range (config_ranges.h) is replaced by the shipped one.
class SectionReader {
 public:
  SectionReader(const CIniFile& ini, std::string_view section) : m_Ini(ini), m_Section(section) {}
  void Read(std::string_view key, int32_t* out) {
    long v = 0;
    const int found = m_Ini.GetLong(m_Section, key, &v, 0);
    m_Ok &= found;
    *out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
    if (found) KeepInRange(key, out);
  }
  void Read(std::string_view key, double* out) {
    const int found = m_Ini.GetDouble(m_Section, key, out, 0);
    m_Ok &= found;
    if (found) KeepInRange(key, out);
  }
  void Read(std::string_view key, std::string* out) { m_Ok &= m_Ini.GetString(m_Section, key, out, {}); }
  int Result() const { return m_Ok; }

 private:
  template <typename T>
  void KeepInRange(std::string_view key, T* value) const {
    const ConfigRange* range = FindIniRange(m_Section, key);
    if (!range || InConfigRange(*range, static_cast<double>(*value))) return;
    LogValueNotUsed("TKPQCfg.ini", m_Ini, m_Section, key, range->shipped);
    *value = static_cast<T>(range->shipped);
  }

  const CIniFile& m_Ini;
  std::string_view m_Section;
  int m_Ok = 1;
};

// Writes the keys of one section, remembering whether every write succeeded.
class SectionWriter {
 public:
  SectionWriter(CIniFile& ini, std::string_view section) : m_Ini(ini), m_Section(section) {}
  void Write(std::string_view key, int32_t v) { m_Ok &= m_Ini.SetLong(m_Section, key, v); }
  void Write(std::string_view key, double v) { m_Ok &= m_Ini.SetDouble(m_Section, key, v); }
  void Write(std::string_view key, std::string_view v) { m_Ok &= m_Ini.SetString(m_Section, key, v); }
  void Group(CSettingGroupMgr& groups, std::string_view key, float v) { m_Ok &= groups.SetValue(key, v) != 0; }
  int Result() const { return m_Ok; }

 private:
  CIniFile& m_Ini;
  std::string_view m_Section;
  int m_Ok = 1;
};

double GroupDouble(const CSettingGroupMgr& g, std::string_view key) { return g.GetValue(key); }

std::string JoinList(const int32_t* values, int count) {
  std::string text;
  JoinIntList(values, count, &text, ',');
  return text;
}

// Fills entries from the first, one per comma-separated piece; pieces beyond `count` are cut.
void ReadEventIdList(std::string_view text, int32_t* values, int count) {
  std::vector<std::string> pieces;
  if (!SplitString(text, &pieces, ',')) return;
  for (size_t i = 0; i < pieces.size() && i < static_cast<size_t>(count); ++i) {
    values[i] = LeadingInt(pieces[i]);
  }
}

std::string HarmKey(int order, char kind) { return "H" + std::to_string(order) + kind + "Lmt"; }

int LoadHarmLimit(const CSettingGroupMgr& groups, char kind, HARMLIMIT* p) {
  for (int k = 0; k < kHarmLimitCount; ++k) p->Limit[k] = groups.GetValue(HarmKey(k + 2, kind));
  return 1;
}

int SaveHarmLimit(CSettingGroupMgr& groups, char kind, const HARMLIMIT& p) {
  int ok = 1;
  for (int k = 0; k < kHarmLimitCount; ++k) {
    ok &= groups.SetValue(HarmKey(k + 2, kind), p.Limit[k]) != 0;
  }
  return ok;
}

}  // namespace

int SplitString(std::string_view text, std::vector<std::string>* fields, char separator) {
  if (text.empty()) return 0;
  size_t start = 0;
  for (;;) {
    size_t sep = text.find(separator, start);
    fields->emplace_back(text.substr(start, sep == std::string_view::npos ? sep : sep - start));
    if (sep == std::string_view::npos) return 1;
    start = sep + 1;
  }
}

int ParseIntList(std::string_view text, int32_t* values, int count, char separator) {
  for (int i = 0; i < count; ++i) values[i] = 0;
  size_t pos = 0;
  for (int i = 0; i < count && pos != std::string_view::npos; ++i) {
    values[i] = LeadingInt(text.substr(pos));
    size_t sep = text.find(separator, pos);
    pos = sep == std::string_view::npos ? sep : sep + 1;
  }
  return count;
}

int JoinIntList(const int32_t* values, int count, std::string* out, char separator) {
  out->clear();
  char buf[16];
  for (int i = 0; i < count; ++i) {
    if (i == 0) {
      std::snprintf(buf, sizeof buf, "%d", values[i]);
    } else {
      std::snprintf(buf, sizeof buf, "%c%d", separator, values[i]);
    }
    out->append(buf);
  }
  return count;
}

int LoadSysParam(const CIniFile& ini, const CSettingGroupMgr& groups, SYSPARAM* p, bool groupOnly) {
  SectionReader r(ini, "SysInfor");
  if (!groupOnly) {
    r.Read("PT", &p->PT);
    r.Read("CT", &p->CT);
    r.Read("SerialBand", &p->SerialBand);
    r.Read("SerialBand2", &p->SerialBand2);
    r.Read("ST", &p->ST);
    r.Read("I", &p->I);
    r.Read("minVA", &p->minVA);
    r.Read("StoreT", &p->StoreT);
    r.Read("pt_n", &p->pt_n);
    r.Read("ct_n", &p->ct_n);
    r.Read("enableExtZeroComponent", &p->enableExtZeroComponent);
    r.Read("pwrUpTime", &p->pwrUpTime);
  }
  p->PtRatio = GroupDouble(groups, "PtRatio");
  p->CtRatio = GroupDouble(groups, "CtRatio");
  p->StandVol = GroupDouble(groups, "StandVol");
  p->VolClass = TruncToI32(groups.GetValue("VolClass"));
  p->PstTmms = TruncToI32(groups.GetValue("PstTmms") / 10.0f);
  p->PreTmms = TruncToI32(groups.GetValue("PreTmms") / 10.0f);
  return r.Result();
}

int LoadFixParam(const CIniFile& ini, const CSettingGroupMgr& groups, FIXPARAM* p, bool groupOnly) {
  SectionReader r(ini, "FixedInfor");
  if (!groupOnly) {
    r.Read("eleOver", &p->eleOver);
    r.Read("eleSecRate", &p->eleSecRate);
  }
  p->SwlStrVal = GroupDouble(groups, "SwlStrVal");
  p->DipStrVal = GroupDouble(groups, "DipStrVal");
  p->IntrStrVal = GroupDouble(groups, "IntrStrVal");
  p->PstLmt = GroupDouble(groups, "PstLmt");
  p->PltLmt = GroupDouble(groups, "PltLmt");
  p->HzDevUpLmt = GroupDouble(groups, "HzDevUpLmt") + 50.0;
  p->HzDevLoLmt = GroupDouble(groups, "HzDevLoLmt") + 50.0;
  return r.Result();
}

int LoadAlarmParam(const CIniFile& ini, const CSettingGroupMgr& groups, ALARM_PARAM* p, bool groupOnly) {
  SectionReader r(ini, "Alarminfo");
  if (!groupOnly) {
    r.Read("curThdOffLimitThreshold", &p->curThdOffLimitThreshold);
    r.Read("curNgUnbalanceThreshold", &p->curNgUnbalanceThreshold);
    r.Read("longInterruptTime", &p->longInterruptTime);
    r.Read("volOddHarmRatioThreshold", &p->volOddHarmRatioThreshold);
    r.Read("volEvenHarmRatioThreshold", &p->volEvenHarmRatioThreshold);
    r.Read("overCurThreshold", &p->overCurThreshold);
    r.Read("deviationThreshold", &p->deviationThreshold);
  }
  p->ThdVLmt = GroupDouble(groups, "ThdVLmt");
  p->ImbNgVLmt = GroupDouble(groups, "ImbNgVLmt");
  p->VDevUpLmt = GroupDouble(groups, "VDevUpLmt") + 100.0;
  p->VDevLoLmt = GroupDouble(groups, "VDevLoLmt") + 100.0;
  p->PstLmt = GroupDouble(groups, "PstLmt");
  p->PltLmt = GroupDouble(groups, "PltLmt");
  p->RmsVUpLmt = GroupDouble(groups, "RmsVUpLmt");
  p->RmsVLoLmt = GroupDouble(groups, "RmsVLoLmt");
  p->RmsAUpLmt = GroupDouble(groups, "RmsAUpLmt");
  p->RmsALoLmt = GroupDouble(groups, "RmsALoLmt");
  p->RmsVDifLmt = GroupDouble(groups, "RmsVDifLmt");
  p->RmsADifLmt = GroupDouble(groups, "RmsADifLmt");
  p->FlucLmt = GroupDouble(groups, "FlucLmt");
  return r.Result();
}

int LoadTimeParam(const CIniFile& ini, TIMEPARAM* p) {
  SectionReader r(ini, "Time");
  r.Read("RmsTime", &p->RmsTime);
  r.Read("HarmTime", &p->HarmTime);
  r.Read("PowerTime", &p->PowerTime);
  r.Read("SeqTime", &p->SeqTime);
  r.Read("FreqTime", &p->FreqTime);
  r.Read("PstTime", &p->PstTime);
  r.Read("PltTime", &p->PltTime);
  return r.Result();
}

int LoadSysCfgParam(const CIniFile& ini, SYSCFGPARAM* p) {
  SectionReader r(ini, "SysCfgParam");
  r.Read("recordCycle", &p->recordCycle);
  r.Read("volRmsLimitOfIgnoredEvent", &p->volRmsLimitOfIgnoredEvent);
  r.Read("curRmsLimitOfIgnoredEvent", &p->curRmsLimitOfIgnoredEvent);
  r.Read("whereRMSParam", &p->whereRMSParam);
  return r.Result();
}

int LoadQWNewParam(const CIniFile& ini, QWNEWPARAM* p) {
  SectionReader r(ini, "QWNewPARAM");
  r.Read("isOpenDataChange", &p->isOpenDataChange);
  r.Read("mDataChangerate", &p->mDataChangerate);
  r.Read("mMaxNumRcd", &p->mMaxNumRcd);
  r.Read("mExclTmms", &p->mExclTmms);
  r.Read("mStoRte", &p->mStoRte);
  r.Read("RcdMod", &p->RcdMod);
  return r.Result();
}

int LoadDspParam(const CIniFile& ini, DSPPARAM* p) {
  SectionReader r(ini, "Dsp");
  r.Read("DataType", &p->DataType);
  r.Read("ConnectType", &p->ConnectType);
  r.Read("ReturnTime", &p->ReturnTime);
  r.Read("frequency", &p->frequency);
  return r.Result();
}

int LoadWireConnParam(const CIniFile& ini, WIRECONNPARAM* p) {
  SectionReader r(ini, "WireConnectType");
  r.Read("Category", &p->Category);
  r.Read("SubConnectType", &p->SubConnectType);
  r.Read("PhyConnect", &p->PhyConnect);
  return r.Result();
}

int LoadModbusParam(const CIniFile& ini, MODBUSPARAM* p) {
  SectionReader r(ini, "ModbusConfig");
  r.Read("Enable", &p->Enable);
  r.Read("ComPort", &p->ComPort);
  r.Read("PellanAdress", &p->PellanAdress);
  return r.Result();
}

int LoadTouchWaveParam(const CIniFile& ini, TOUCHWAVEPARAM* p) {
  SectionReader r(ini, "RecordWaveInfor");
  r.Read("TouchEnable", &p->TouchEnable);
  std::string list;
  r.Read("TouchEventId", &list);
  ReadEventIdList(list, p->TouchEventId, kTouchEventIdCount);
  return r.Result();
}

int LoadRelayWaveParam(const CIniFile& ini, RELAYWAVEPARAM* p) {
  SectionReader r(ini, "RecordWaveInfor");
  r.Read("RelayEnable", &p->RelayEnable);
  std::string list;
  r.Read("RelayEventId", &list);
  ReadEventIdList(list, p->RelayEventId, kRelayEventIdCount);
  return r.Result();
}

int LoadRelayParam(const CIniFile& ini, RELAYPARAM* p) {
  SectionReader r(ini, "relayParam");
  std::string list;
  r.Read("steadyEventList1", &list);
  ParseIntList(list, p->relay[0].steadyEventList, kSteadyEventCount, ',');
  r.Read("actionType1", &p->relay[0].actionType);
  r.Read("steadyEventList2", &list);
  ParseIntList(list, p->relay[1].steadyEventList, kSteadyEventCount, ',');
  r.Read("actionType2", &p->relay[1].actionType);
  return r.Result();
}

int LoadHarmCurLimit(const CSettingGroupMgr& groups, HARMLIMIT* p) { return LoadHarmLimit(groups, 'A', p); }

int LoadHarmVoltLimit(const CSettingGroupMgr& groups, HARMLIMIT* p) { return LoadHarmLimit(groups, 'V', p); }

int SaveSysParam(CIniFile& ini, CSettingGroupMgr& groups, const SYSPARAM& p) {
  SectionWriter w(ini, "SysInfor");
  w.Write("SerialBand", p.SerialBand);
  w.Write("SerialBand2", p.SerialBand2);
  w.Write("I", p.I);
  w.Write("ST", p.ST);
  w.Write("minVA", p.minVA);
  w.Write("StoreT", p.StoreT);
  w.Write("pt_n", p.pt_n);
  w.Write("ct_n", p.ct_n);
  w.Write("enableExtZeroComponent", p.enableExtZeroComponent);
  w.Group(groups, "StandVol", static_cast<float>(p.StandVol));
  w.Group(groups, "PtRatio", static_cast<float>(p.PtRatio));
  w.Group(groups, "CtRatio", static_cast<float>(p.CtRatio));
  w.Group(groups, "VolClass", static_cast<float>(p.VolClass));
  w.Group(groups, "PreTmms", static_cast<float>(p.PreTmms) * 10.0f);
  w.Group(groups, "PstTmms", static_cast<float>(p.PstTmms) * 10.0f);
  return w.Result();
}

int SaveFixParam(CIniFile& ini, CSettingGroupMgr& groups, const FIXPARAM& p) {
  SectionWriter w(ini, "FixedInfor");
  w.Write("eleOver", p.eleOver);
  w.Write("eleSecRate", p.eleSecRate);
  w.Group(groups, "SwlStrVal", static_cast<float>(p.SwlStrVal));
  w.Group(groups, "DipStrVal", static_cast<float>(p.DipStrVal));
  w.Group(groups, "IntrStrVal", static_cast<float>(p.IntrStrVal));
  w.Group(groups, "PstLmt", static_cast<float>(p.PstLmt));
  w.Group(groups, "PltLmt", static_cast<float>(p.PltLmt));
  w.Group(groups, "HzDevUpLmt", static_cast<float>(p.HzDevUpLmt) - 50.0f);
  w.Group(groups, "HzDevLoLmt", static_cast<float>(p.HzDevLoLmt) - 50.0f);
  return w.Result();
}

int SaveAlarmParam(CIniFile& ini, CSettingGroupMgr& groups, const ALARM_PARAM& p) {
  SectionWriter w(ini, "Alarminfo");
  w.Write("curThdOffLimitThreshold", p.curThdOffLimitThreshold);
  w.Write("curNgUnbalanceThreshold", p.curNgUnbalanceThreshold);
  w.Write("longInterruptTime", p.longInterruptTime);
  w.Write("volOddHarmRatioThreshold", p.volOddHarmRatioThreshold);
  w.Write("volEvenHarmRatioThreshold", p.volEvenHarmRatioThreshold);
  w.Write("overCurThreshold", p.overCurThreshold);
  w.Write("deviationThreshold", p.deviationThreshold);
  w.Group(groups, "ThdVLmt", static_cast<float>(p.ThdVLmt));
  w.Group(groups, "ImbNgVLmt", static_cast<float>(p.ImbNgVLmt));
  w.Group(groups, "VDevUpLmt", static_cast<float>(p.VDevUpLmt) - 100.0f);
  w.Group(groups, "VDevLoLmt", static_cast<float>(p.VDevLoLmt) - 100.0f);
  w.Group(groups, "PstLmt", static_cast<float>(p.PstLmt));
  w.Group(groups, "PltLmt", static_cast<float>(p.PltLmt));
  w.Group(groups, "RmsVUpLmt", static_cast<float>(p.RmsVUpLmt));
  w.Group(groups, "RmsVLoLmt", static_cast<float>(p.RmsVLoLmt));
  w.Group(groups, "RmsAUpLmt", static_cast<float>(p.RmsAUpLmt));
  w.Group(groups, "RmsALoLmt", static_cast<float>(p.RmsALoLmt));
  w.Group(groups, "RmsVDifLmt", static_cast<float>(p.RmsVDifLmt));
  w.Group(groups, "RmsADifLmt", static_cast<float>(p.RmsADifLmt));
  w.Group(groups, "FlucLmt", static_cast<float>(p.FlucLmt));
  return w.Result();
}

int SaveTimeParam(CIniFile& ini, const TIMEPARAM& p) {
  SectionWriter w(ini, "Time");
  w.Write("RmsTime", p.RmsTime);
  w.Write("HarmTime", p.HarmTime);
  w.Write("PowerTime", p.PowerTime);
  w.Write("SeqTime", p.SeqTime);
  w.Write("FreqTime", p.FreqTime);
  w.Write("PstTime", p.PstTime);
  w.Write("PltTime", p.PltTime);
  return w.Result();
}

int SaveSysCfgParam(CIniFile& ini, const SYSCFGPARAM& p) {
  SectionWriter w(ini, "SysCfgParam");
  w.Write("recordCycle", p.recordCycle);
  w.Write("volRmsLimitOfIgnoredEvent", p.volRmsLimitOfIgnoredEvent);
  w.Write("curRmsLimitOfIgnoredEvent", p.curRmsLimitOfIgnoredEvent);
  w.Write("whereRMSParam", p.whereRMSParam);
  return w.Result();
}

int SaveDspParam(CIniFile& ini, const DSPPARAM& p) {
  SectionWriter w(ini, "Dsp");
  w.Write("DataType", p.DataType);
  w.Write("ConnectType", p.ConnectType);
  w.Write("ReturnTime", p.ReturnTime);
  w.Write("frequency", p.frequency);
  return w.Result();
}

int SaveWireConnParam(CIniFile& ini, const WIRECONNPARAM& p) {
  SectionWriter w(ini, "WireConnectType");
  w.Write("Category", p.Category);
  w.Write("SubConnectType", p.SubConnectType);
  w.Write("PhyConnect", int32_t{p.Category == 3 && p.SubConnectType == 3});
  return w.Result();
}

int SaveModbusParam(CIniFile& ini, const MODBUSPARAM& p) {
  SectionWriter w(ini, "ModbusConfig");
  w.Write("Enable", p.Enable);
  w.Write("ComPort", p.ComPort);
  w.Write("PellanAdress", p.PellanAdress);
  return w.Result();
}

int SaveTouchWaveParam(CIniFile& ini, const TOUCHWAVEPARAM& p) {
  SectionWriter w(ini, "RecordWaveInfor");
  w.Write("TouchEnable", p.TouchEnable);
  w.Write("TouchEventId", JoinList(p.TouchEventId, kTouchEventIdSaved));
  return w.Result();
}

int SaveRelayWaveParam(CIniFile& ini, const RELAYWAVEPARAM& p) {
  SectionWriter w(ini, "RecordWaveInfor");
  w.Write("RelayEnable", p.RelayEnable);
  w.Write("RelayEventId", JoinList(p.RelayEventId, kRelayEventIdCount));
  return w.Result();
}

int SaveRelayParam(CIniFile& ini, const RELAYPARAM& p) {
  SectionWriter w(ini, "relayParam");
  w.Write("steadyEventList1", JoinList(p.relay[0].steadyEventList, kSteadyEventCount));
  w.Write("actionType1", p.relay[0].actionType);
  w.Write("steadyEventList2", JoinList(p.relay[1].steadyEventList, kSteadyEventCount));
  w.Write("actionType2", p.relay[1].actionType);
  return w.Result();
}

int SaveHarmCurLimit(CSettingGroupMgr& groups, const HARMLIMIT& p) { return SaveHarmLimit(groups, 'A', p); }

int SaveHarmVoltLimit(CSettingGroupMgr& groups, const HARMLIMIT& p) { return SaveHarmLimit(groups, 'V', p); }
