// The configuration records of "TKPQCfg.ini": one record per section, with some fields taken
// from the active setting group of "settingroup.ini". The layouts of SYSPARAM, FIXPARAM,
// ALARM_PARAM and HARMLIMIT are read by byte offset by the remote parameter map and are
// asserted below.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CIniFile;
class CSettingGroupMgr;

struct SYSPARAM {
  int32_t SerialBand;
  int32_t SerialBand2;
  double PT;
  double CT;
  double PtRatio;
  double CtRatio;
  double StandVol;
  double I;
  int32_t ST;
  int32_t PstTmms;
  int32_t PreTmms;
  int32_t VolClass;
  double minVA;
  int32_t StoreT;
  double pt_n;
  double ct_n;
  int32_t enableExtZeroComponent;
  int32_t pwrUpTime;
};

struct FIXPARAM {
  double PstLmt;
  double PltLmt;
  double SwlStrVal;
  double DipStrVal;
  double IntrStrVal;
  double HzDevLoLmt;
  double HzDevUpLmt;
  double eleOver;
  double eleSecRate;
};

struct ALARM_PARAM {
  double ThdVLmt;
  double curThdOffLimitThreshold;
  double ImbNgVLmt;
  double curNgUnbalanceThreshold;
  int32_t longInterruptTime;
  double volOddHarmRatioThreshold;
  double volEvenHarmRatioThreshold;
  double PstLmt;
  double PltLmt;
  double overCurThreshold;
  double VDevUpLmt;
  double VDevLoLmt;
  double deviationThreshold;
  double RmsVUpLmt;
  double RmsVLoLmt;
  double RmsAUpLmt;
  double RmsALoLmt;
  double RmsVDifLmt;
  double RmsADifLmt;
  double FlucLmt;
};

struct TIMEPARAM {
  int32_t RmsTime;
  int32_t HarmTime;
  int32_t PowerTime;
  int32_t SeqTime;
  int32_t FreqTime;
  int32_t PstTime;
  int32_t PltTime;
};

struct SYSCFGPARAM {
  int32_t recordCycle;
  double volRmsLimitOfIgnoredEvent;
  double curRmsLimitOfIgnoredEvent;
  int32_t whereRMSParam;
};

struct QWNEWPARAM {
  int32_t isOpenDataChange;
  double mDataChangerate;
  int32_t mMaxNumRcd;
  int32_t mExclTmms;
  int32_t mStoRte;
  int32_t RcdMod;
};

struct DSPPARAM {
  int32_t DataType;
  int32_t ConnectType;
  int32_t ReturnTime;
  int32_t frequency;
};

struct WIRECONNPARAM {
  int32_t Category;
  int32_t SubConnectType;
  int32_t PhyConnect;
};

struct MODBUSPARAM {
  int32_t Enable;
  int32_t ComPort;
  int32_t PellanAdress;
};

inline constexpr int kTouchEventIdCount = 13;  // the first nine are used
inline constexpr int kTouchEventIdSaved = 9;
inline constexpr int kRelayEventIdCount = 4;
inline constexpr int kSteadyEventCount = 11;
inline constexpr int kHarmLimitCount = 49;  // orders 2 to 50

struct TOUCHWAVEPARAM {
  int32_t TouchEnable;
  int32_t TouchEventId[kTouchEventIdCount];
};

struct RELAYWAVEPARAM {
  int32_t RelayEnable;
  int32_t RelayEventId[kRelayEventIdCount];
};

struct RELAYITEM {
  int32_t steadyEventList[kSteadyEventCount];
  int32_t actionType;
};

struct RELAYPARAM {
  RELAYITEM relay[2];
};

struct HARMLIMIT {
  float Limit[kHarmLimitCount];  // entry k: order k + 2
};

// Identity that the IEC 61850 side publishes (section LLN0INFO); read only.
struct LLN0PARAM {
  std::string corpName, subCorpName, stationName, stationV, busName, pointName, pointV, sapID, monitorID, dateInstall,
      ipAddress1, macAddress1, ipAddress2, macAddress2, portNo;
};

static_assert(offsetof(SYSPARAM, PtRatio) == 24 && offsetof(SYSPARAM, CtRatio) == 32 &&
              offsetof(SYSPARAM, StandVol) == 40 && offsetof(SYSPARAM, PstTmms) == 60 &&
              offsetof(SYSPARAM, PreTmms) == 64 && sizeof(SYSPARAM) == 112);
static_assert(offsetof(FIXPARAM, SwlStrVal) == 16 && offsetof(FIXPARAM, DipStrVal) == 24 &&
              offsetof(FIXPARAM, IntrStrVal) == 32 && offsetof(FIXPARAM, HzDevLoLmt) == 40 &&
              offsetof(FIXPARAM, HzDevUpLmt) == 48 && sizeof(FIXPARAM) == 72);
static_assert(offsetof(ALARM_PARAM, ThdVLmt) == 0 && offsetof(ALARM_PARAM, ImbNgVLmt) == 16 &&
              offsetof(ALARM_PARAM, PstLmt) == 56 && offsetof(ALARM_PARAM, PltLmt) == 64 &&
              offsetof(ALARM_PARAM, VDevUpLmt) == 80 && offsetof(ALARM_PARAM, VDevLoLmt) == 88 &&
              offsetof(ALARM_PARAM, RmsVUpLmt) == 104 && offsetof(ALARM_PARAM, RmsVLoLmt) == 112 &&
              offsetof(ALARM_PARAM, RmsAUpLmt) == 120 && offsetof(ALARM_PARAM, RmsALoLmt) == 128 &&
              offsetof(ALARM_PARAM, RmsVDifLmt) == 136 && offsetof(ALARM_PARAM, RmsADifLmt) == 144 &&
              offsetof(ALARM_PARAM, FlucLmt) == 152 && sizeof(ALARM_PARAM) == 160);
static_assert(sizeof(HARMLIMIT) == 4 * kHarmLimitCount);

// List helpers.
// Appends every field between separators (empty ones included); 0 for an empty text.
int SplitString(std::string_view text, std::vector<std::string>* fields, char separator);
// Zeroes the array, then reads up to `count` integers, one after each separator; returns count.
int ParseIntList(std::string_view text, int32_t* values, int count, char separator);
// "%d" for the first value, "%c%d" for each further one; returns the number written.
int JoinIntList(const int32_t* values, int count, std::string* out, char separator);

// Loaders: 1 when every ini key of the record was found (group values cannot fail). With
// `groupOnly` only the fields of the setting group are read.
int LoadSysParam(const CIniFile& ini, const CSettingGroupMgr& groups, SYSPARAM* p, bool groupOnly);
int LoadFixParam(const CIniFile& ini, const CSettingGroupMgr& groups, FIXPARAM* p, bool groupOnly);
int LoadAlarmParam(const CIniFile& ini, const CSettingGroupMgr& groups, ALARM_PARAM* p, bool groupOnly);
int LoadTimeParam(const CIniFile& ini, TIMEPARAM* p);
int LoadSysCfgParam(const CIniFile& ini, SYSCFGPARAM* p);
int LoadQWNewParam(const CIniFile& ini, QWNEWPARAM* p);
int LoadDspParam(const CIniFile& ini, DSPPARAM* p);
int LoadWireConnParam(const CIniFile& ini, WIRECONNPARAM* p);
int LoadModbusParam(const CIniFile& ini, MODBUSPARAM* p);
int LoadTouchWaveParam(const CIniFile& ini, TOUCHWAVEPARAM* p);
int LoadRelayWaveParam(const CIniFile& ini, RELAYWAVEPARAM* p);
int LoadRelayParam(const CIniFile& ini, RELAYPARAM* p);
int LoadHarmCurLimit(const CSettingGroupMgr& groups, HARMLIMIT* p);
int LoadHarmVoltLimit(const CSettingGroupMgr& groups, HARMLIMIT* p);

// Savers: every key of the record, ini keys first, then group keys; 1 when every write
// succeeded (a failing write does not stop the following ones).
int SaveSysParam(CIniFile& ini, CSettingGroupMgr& groups, const SYSPARAM& p);
int SaveFixParam(CIniFile& ini, CSettingGroupMgr& groups, const FIXPARAM& p);
int SaveAlarmParam(CIniFile& ini, CSettingGroupMgr& groups, const ALARM_PARAM& p);
int SaveTimeParam(CIniFile& ini, const TIMEPARAM& p);
int SaveSysCfgParam(CIniFile& ini, const SYSCFGPARAM& p);
int SaveDspParam(CIniFile& ini, const DSPPARAM& p);
int SaveWireConnParam(CIniFile& ini, const WIRECONNPARAM& p);
int SaveModbusParam(CIniFile& ini, const MODBUSPARAM& p);
int SaveTouchWaveParam(CIniFile& ini, const TOUCHWAVEPARAM& p);
int SaveRelayWaveParam(CIniFile& ini, const RELAYWAVEPARAM& p);
int SaveRelayParam(CIniFile& ini, const RELAYPARAM& p);
int SaveHarmCurLimit(CSettingGroupMgr& groups, const HARMLIMIT& p);
int SaveHarmVoltLimit(CSettingGroupMgr& groups, const HARMLIMIT& p);
