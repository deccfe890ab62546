// CParamMgr: the configuration store. On first use it reads "TKPQCfg.ini" from the program
// directory, the setting groups and the IED name from "device.icd", and then holds one record
// per section. Whole records are copied out and back in; every setter rewrites the files. A
// value of the file outside its range is held as the shipped one (config_ranges.h).
// One lock makes every record copy and every file rewrite whole with respect to other threads.
#pragma once
#include <string>
#include <string_view>

#include "foundation/ini_file.h"
#include "foundation/lock.h"
#include "foundation/param_records.h"
#include "foundation/unit_scale.h"

class CSettingGroupMgr;

class CParamMgr : protected CIniFile {
 public:
  CParamMgr();
  ~CParamMgr() override;

  // The process-wide store; null while InitSys fails (every such call tries again).
  static CParamMgr* GetInstance();

  // Start-up load from the program directory with the process-wide setting groups.
  int InitSys();
  // The same from `dir` (ends with '/') with the given setting-group store.
  int InitFrom(const std::string& dir, CSettingGroupMgr* groups);
  // Reads "TKPQCfg.ini" into the store once.
  void LoadIniFile(const std::string& path);
  // Re-reads the setting-group fields of SysInfor, FixedInfor, Alarminfo and both harmonic
  // limit tables from the active group.
  int ReloadGroupValues();

  void GetSysParam(SYSPARAM* p) const;
  void GetTimeParam(TIMEPARAM* p) const;
  void GetFixParam(FIXPARAM* p) const;
  void GetSysCfgParam(SYSCFGPARAM* p) const;
  void GetAlarmParam(ALARM_PARAM* p) const;
  void GetHarmCurLimit(HARMLIMIT* p) const;
  void GetHarmVoltLimit(HARMLIMIT* p) const;
  void GetQWNewParam(QWNEWPARAM* p) const;
  void GetDspParam(DSPPARAM* p) const;
  void GetTouchWaveParam(TOUCHWAVEPARAM* p) const;
  void GetRelayWaveParam(RELAYWAVEPARAM* p) const;
  void GetRelayParam(RELAYPARAM* p) const;
  void GetWireConnParam(WIRECONNPARAM* p) const;
  void GetModbusParam(MODBUSPARAM* p) const;

  // Each setter keeps the record and writes it; 1 when every file write succeeded (the record
  // is kept in memory even when a write failed).
  int SetSysParam(const SYSPARAM& p);
  int SetTimeParam(const TIMEPARAM& p);
  int SetWireConnParam(const WIRECONNPARAM& p);
  int SetModbusParam(const MODBUSPARAM& p);
  int SetFixParam(const FIXPARAM& p);
  int SetSysCfgParam(const SYSCFGPARAM& p);
  int SetAlarmParam(const ALARM_PARAM& p);
  int SetHarmCurLimit(const HARMLIMIT& p);
  int SetHarmVoltLimit(const HARMLIMIT& p);
  int SetDspParam(const DSPPARAM& p);
  int SetTouchWaveParam(const TOUCHWAVEPARAM& p);
  int SetRelayWaveParam(const RELAYWAVEPARAM& p);
  int SetRelayParam(const RELAYPARAM& p);

  // Kilo-volt and kilo-amp display flags of the primary nominal values.
  CUnitScale* GetUnitScale() { return &m_UnitScale; }
  void UpdateUnitScale(const SYSPARAM& p);

  // Keys outside the records: 1 and the value when the key exists (a value that does not
  // parse reads 0); 0 with `out` untouched when it is missing.
  int GetLong(std::string_view section, std::string_view key, long* out) const;
  int GetDouble(std::string_view section, std::string_view key, double* out) const;
  int GetString(std::string_view section, std::string_view key, std::string* out) const;
  int SetLong(std::string_view section, std::string_view key, int value);
  int SetDouble(std::string_view section, std::string_view key, double value);
  int SetString(std::string_view section, std::string_view key, std::string_view value);

  // The 15 identity strings of LLN0INFO; 1 when all exist (missing ones stay untouched).
  int GetLln0Param(LLN0PARAM* p) const;
  int SetFltNumber(int n);
  int GetFltNumber() const;  // 0 when missing or not a number

  // Single fields of the SysInfor record.
  double GetPT() const;
  double GetCT() const;
  int GetSerialBand() const;
  int GetSerialBand2() const;
  double GetStandVol() const;
  double GetI() const;
  int GetST() const;
  int SetSerialBand(int v);   // SysInfor SerialBand
  int SetSerialBand2(int v);  // SysInfor SerialBand2
  int SetStandVol(double v);  // active setting group StandVol
  int SetI(double v);         // SysInfor I
  int SetST(int v);           // SysInfor ST

 private:
  // Start-up steps after the file load: setting groups, IED name, every record loader.
  int InitRecords(const std::string& dir, CSettingGroupMgr* groups);
  int ReadIedName(const std::string& dir, std::string* name) const;
  // One field of the SysInfor record, read under the lock.
  template <typename T>
  T SysField(T SYSPARAM::*field) const {
    CAutoLock guard(&m_Lock);
    return m_SysParam.*field;
  }

  mutable CLock m_Lock;
  int m_Loaded = 0;
  SYSPARAM m_SysParam{};
  TIMEPARAM m_TimeParam{};
  FIXPARAM m_FixParam{};
  SYSCFGPARAM m_SysCfgParam{};
  ALARM_PARAM m_AlarmParam{};
  HARMLIMIT m_HarmCurLimit{};
  HARMLIMIT m_HarmVoltLimit{};
  QWNEWPARAM m_QWNewParam{};
  DSPPARAM m_DspParam{};
  TOUCHWAVEPARAM m_TouchWaveParam{};
  RELAYWAVEPARAM m_RelayWaveParam{};
  RELAYPARAM m_RelayParam{};
  WIRECONNPARAM m_WireConnParam{};
  MODBUSPARAM m_ModbusParam{};
  CUnitScale m_UnitScale;
  CSettingGroupMgr* m_Groups = nullptr;
};
