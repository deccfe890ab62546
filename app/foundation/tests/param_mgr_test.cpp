#include "foundation/param_mgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <sstream>
#include <thread>

#include "ce/debug.h"
#include "config_test_util.h"
#include "foundation/config_ranges.h"
#include "foundation/ini_file.h"
#include "foundation/setting_group_mgr.h"
#include "foundation/sys_log.h"
#include "foundation/wire_conn_mgr.h"
#include "program_dir.h"
#include "temp_device_dir.h"

using kxtest::ReadBytes;
using kxtest::ReadIniText;
using kxtest::ShippedConfigDir;
using kxtest::WriteIniText;

namespace {

// A store over a folder, with its own setting groups.
struct Store {
  explicit Store(const std::string& dir) {
    groupsLoaded = groups.LoadFrom(dir + "settingroup.ini");
    result = mgr.InitFrom(dir, groupsLoaded ? &groups : nullptr);
  }
  CSettingGroupMgr groups;
  CParamMgr mgr;
  int groupsLoaded = 0;
  int result = 0;
};

// Replaces the first line "key=..." (after "[section]") of an INI file.
void EditIni(const std::string& path, const std::string& section, const std::string& key, const std::string* value) {
  std::string text = ReadIniText(path);
  size_t sec = text.find("[" + section + "]\r\n");
  ASSERT_NE(sec, std::string::npos);
  size_t line = text.find("\r\n" + key + "=", sec);
  ASSERT_NE(line, std::string::npos);
  size_t end = text.find("\r\n", line + 2);
  std::string replacement = value ? "\r\n" + key + "=" + *value : "";
  text.replace(line, end - line, replacement);
  WriteIniText(path, text);
}

void SetIni(const std::string& path, const std::string& section, const std::string& key, const std::string& value) {
  EditIni(path, section, key, &value);
}

// Captures the debug output while it lives.
struct DebugCapture {
  DebugCapture() {
    old = ce::SetDebugSink([this](std::string_view s) { lines.append(s); });
  }
  ~DebugCapture() { ce::SetDebugSink(old); }
  std::string lines;
  ce::DebugSink old;
};

TEST(ParamMgrTest, ShippedSetLoads) {
  ShippedConfigDir dir;
  Store s(dir.Path());
  ASSERT_EQ(s.result, 1);
  SYSPARAM sys;
  s.mgr.GetSysParam(&sys);
  EXPECT_DOUBLE_EQ(sys.PtRatio, 100.0);
  EXPECT_DOUBLE_EQ(sys.CtRatio, 120.0);
  EXPECT_DOUBLE_EQ(sys.StandVol, static_cast<double>(57.74f));
  EXPECT_DOUBLE_EQ(sys.I, 5.0);
  EXPECT_EQ(sys.PreTmms, 4);
  EXPECT_EQ(sys.PstTmms, 4);
  EXPECT_EQ(sys.VolClass, 2);
  FIXPARAM fix;
  s.mgr.GetFixParam(&fix);
  EXPECT_NEAR(fix.HzDevUpLmt, 50.2, 1e-6);
  EXPECT_NEAR(fix.HzDevLoLmt, 49.8, 1e-6);
  EXPECT_DOUBLE_EQ(fix.DipStrVal, 90.0);
  ALARM_PARAM alarm;
  s.mgr.GetAlarmParam(&alarm);
  EXPECT_DOUBLE_EQ(alarm.VDevUpLmt, 107.0);
  EXPECT_DOUBLE_EQ(alarm.VDevLoLmt, 90.0);
  HARMLIMIT volt;
  s.mgr.GetHarmVoltLimit(&volt);
  EXPECT_FLOAT_EQ(volt.Limit[0], 2.0f);  // order 2
  EXPECT_FLOAT_EQ(volt.Limit[1], 4.0f);  // order 3
  DSPPARAM dsp;
  s.mgr.GetDspParam(&dsp);
  EXPECT_EQ(dsp.ConnectType, 0x32);
  EXPECT_EQ(dsp.frequency, 50);
  WIRECONNPARAM wire;
  s.mgr.GetWireConnParam(&wire);
  EXPECT_EQ(wire.Category, 4);
  EXPECT_EQ(wire.SubConnectType, 1);
  LLN0PARAM lln0;
  EXPECT_EQ(s.mgr.GetLln0Param(&lln0), 1);
  EXPECT_EQ(lln0.portNo, "102");
  long rate = 0, channels = 0;
  EXPECT_EQ(s.mgr.GetLong("Comtrade", "sampleRates", &rate), 1);
  EXPECT_EQ(rate, 6400);
  EXPECT_EQ(s.mgr.GetLong("Comtrade", "analogChannelsNum", &channels), 1);
  EXPECT_EQ(channels, 6);
  std::string name;
  EXPECT_EQ(s.mgr.GetString("LAN2", "DriverDirectory", &name), 1);
  EXPECT_EQ(name, "DM9CE2");
}

// The keys that the store's loaders read; every other key of TKPQCfg.ini is optional for it.
const std::set<std::string> kRequired = {
    "SysInfor/SerialBand",
    "SysInfor/SerialBand2",
    "SysInfor/PT",
    "SysInfor/CT",
    "SysInfor/I",
    "SysInfor/ST",
    "SysInfor/minVA",
    "SysInfor/StoreT",
    "SysInfor/pt_n",
    "SysInfor/ct_n",
    "SysInfor/enableExtZeroComponent",
    "SysInfor/pwrUpTime",
    "RecordWaveInfor/TouchEnable",
    "RecordWaveInfor/TouchEventId",
    "RecordWaveInfor/RelayEnable",
    "RecordWaveInfor/RelayEventId",
    "relayParam/steadyEventList1",
    "relayParam/actionType1",
    "relayParam/steadyEventList2",
    "relayParam/actionType2",
    "FixedInfor/eleOver",
    "FixedInfor/eleSecRate",
    "SysCfgParam/recordCycle",
    "SysCfgParam/volRmsLimitOfIgnoredEvent",
    "SysCfgParam/curRmsLimitOfIgnoredEvent",
    "SysCfgParam/whereRMSParam",
    "Alarminfo/curThdOffLimitThreshold",
    "Alarminfo/curNgUnbalanceThreshold",
    "Alarminfo/longInterruptTime",
    "Alarminfo/volOddHarmRatioThreshold",
    "Alarminfo/volEvenHarmRatioThreshold",
    "Alarminfo/overCurThreshold",
    "Alarminfo/deviationThreshold",
    "Time/RmsTime",
    "Time/HarmTime",
    "Time/PowerTime",
    "Time/SeqTime",
    "Time/FreqTime",
    "Time/PstTime",
    "Time/PltTime",
    "QWNewPARAM/isOpenDataChange",
    "QWNewPARAM/mDataChangerate",
    "QWNewPARAM/mMaxNumRcd",
    "QWNewPARAM/mExclTmms",
    "QWNewPARAM/mStoRte",
    "QWNewPARAM/RcdMod",
    "Dsp/DataType",
    "Dsp/ConnectType",
    "Dsp/ReturnTime",
    "Dsp/frequency",
    "WireConnectType/Category",
    "WireConnectType/SubConnectType",
    "WireConnectType/PhyConnect",
    "ModbusConfig/Enable",
    "ModbusConfig/ComPort",
    "ModbusConfig/PellanAdress",
};

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

struct KeyLine {
  std::string section, key;
};

std::vector<KeyLine> KeyLines(const std::string& path) {
  std::vector<KeyLine> keys;
  std::istringstream in(ReadIniText(path));
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
    } else if (line.find('=') != std::string::npos) {
      keys.push_back({section, line.substr(0, line.find('='))});
    }
  }
  return keys;
}

TEST(ParamMgrTest, EveryRequiredKeyOfTheMainFileIsNeeded) {
  const std::vector<KeyLine> keys = KeyLines(std::string(KX_CONFIG_DIR) + "/TKPQCfg.ini");
  size_t required = 0;
  for (const KeyLine& k : keys) {
    const bool needed = kRequired.count(k.section + "/" + k.key) != 0;
    required += needed;
    SCOPED_TRACE(k.section + "/" + k.key);
    ShippedConfigDir dir;
    EditIni(dir / "TKPQCfg.ini", k.section, k.key, nullptr);
    Store s(dir.Path());
    EXPECT_EQ(s.result, needed ? 0 : 1);
    // No default is written for the missing key (IEDName is written at every start).
    const std::string line = "\r\n" + k.key + "=";
    size_t expected = Count(ReadIniText(std::string(KX_CONFIG_DIR) + "/TKPQCfg.ini"), line);
    if (k.key != "IEDName") --expected;
    EXPECT_EQ(Count(ReadIniText(dir / "TKPQCfg.ini"), line), expected);
  }
  EXPECT_EQ(required, kRequired.size());  // the shipped file holds every required key
}

TEST(ParamMgrTest, EveryKeyOfTheSettingGroupsIsNeeded) {
  const std::vector<KeyLine> keys = KeyLines(std::string(KX_CONFIG_DIR) + "/settingroup.ini");
  ASSERT_EQ(keys.size(), 3u + 4u * 127u);
  ShippedConfigDir dir;
  const std::string original = ReadBytes(dir / "settingroup.ini");
  for (const KeyLine& k : keys) {
    SCOPED_TRACE(k.section + "/" + k.key);
    kxtest::WriteBytes(dir / "settingroup.ini", original);
    EditIni(dir / "settingroup.ini", k.section, k.key, nullptr);
    CSettingGroupMgr groups;
    EXPECT_EQ(groups.LoadFrom(dir / "settingroup.ini"), 0);
  }
  CParamMgr mgr;
  EXPECT_EQ(mgr.InitFrom(dir.Path(), nullptr), 0);
}

struct IcdCase {
  const char* name;
  const char* text;  // null: no file
  const char* line;  // expected debug text, or empty for none
};

TEST(ParamMgrTest, IedNameComesFromDeviceIcd) {
  const IcdCase cases[] = {
      {"empty name", "<SCL><IED name=\"\"/></SCL>", "CParamMgr::InitSys() IEDName NULL!\r\n"},
      {"no name attribute", "<SCL><IED type=\"x\"/></SCL>", "CParamMgr::InitSys() IEDName NULL!\r\n"},
      {"no SCL element", "<Root><IED name=\"A\"/></Root>", ""},
      {"no IED element", "<SCL><Header/></SCL>", ""},
      {"not well-formed", "<SCL><IED name=\"A\"/>", "CParamMgr::InitSys() Open icd file failed!\r\n"},
      {"missing file", nullptr, "CParamMgr::InitSys() Open icd file failed!\r\n"},
  };
  for (const IcdCase& c : cases) {
    SCOPED_TRACE(c.name);
    ShippedConfigDir dir;
    std::filesystem::remove(dir / "device.icd");
    if (c.text) kxtest::WriteBytes(dir / "device.icd", c.text);
    DebugCapture capture;
    Store s(dir.Path());
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(capture.lines, c.line);
  }
  ShippedConfigDir dir;
  SetIni(dir / "TKPQCfg.ini", "Comtrade", "IEDName", "OLD");
  kxtest::WriteBytes(dir / "device.icd", "<?xml version=\"1.0\"?>\n<SCL><IED name=\"Feeder&amp;7\"/></SCL>\n");
  Store s(dir.Path());
  ASSERT_EQ(s.result, 1);
  std::string name;
  EXPECT_EQ(s.mgr.GetString("Comtrade", "IEDName", &name), 1);
  EXPECT_EQ(name, "Feeder&7");
  EXPECT_NE(ReadIniText(dir / "TKPQCfg.ini").find("\r\nIEDName=Feeder&7\r\n"), std::string::npos);
}

// Writes a truncated temporary file and fails, as a save cut short before its rename would.
bool InterruptedWriter(const std::string& path, const void* data, size_t size) {
  kxtest::WriteBytes(path + ".tmp", std::string(static_cast<const char*>(data), size / 2));
  return false;
}

TEST(ParamMgrTest, InterruptedSaveKeepsTheOldFile) {
  ShippedConfigDir dir;
  Store s(dir.Path());
  ASSERT_EQ(s.result, 1);
  const std::string cfg = ReadBytes(dir / "TKPQCfg.ini");
  const std::string groups = ReadBytes(dir / "settingroup.ini");
  SYSPARAM sys;
  s.mgr.GetSysParam(&sys);
  sys.ST = 10;
  sys.PtRatio = 200.0;
  FIXPARAM fix;
  s.mgr.GetFixParam(&fix);
  fix.eleOver = 150.0;
  CIniFile::FileWriter old = CIniFile::SetFileWriter(&InterruptedWriter);
  EXPECT_EQ(s.mgr.SetSysParam(sys), 0);
  EXPECT_EQ(s.mgr.SetFixParam(fix), 0);
  EXPECT_EQ(s.mgr.SetFltNumber(12), 0);
  CIniFile::SetFileWriter(old);
  EXPECT_EQ(ReadBytes(dir / "TKPQCfg.ini"), cfg);
  EXPECT_EQ(ReadBytes(dir / "settingroup.ini"), groups);
  // The record is kept in memory; the text is still readable and writable.
  SYSPARAM kept;
  s.mgr.GetSysParam(&kept);
  EXPECT_EQ(kept.ST, 10);
  long st = 0;
  EXPECT_EQ(s.mgr.GetLong("SysInfor", "ST", &st), 1);
  EXPECT_EQ(st, 3);
  EXPECT_EQ(s.mgr.SetSysParam(sys), 1);
  EXPECT_EQ(s.mgr.GetUnitScale()->IsKiloVolt(), 1);  // 57.74 V x 200
  Store reread(dir.Path());
  ASSERT_EQ(reread.result, 1);
  reread.mgr.GetSysParam(&kept);
  EXPECT_EQ(kept.ST, 10);
  EXPECT_DOUBLE_EQ(kept.PtRatio, 200.0);
}

TEST(ParamMgrTest, RecordConversions) {
  ShippedConfigDir dir;
  // Event times in tenths, truncated (values within the pages' ranges).
  SetIni(dir / "settingroup.ini", "SettingGroup1", "PreTmms", "99");
  SetIni(dir / "settingroup.ini", "SettingGroup1", "PstTmms", "25");
  SetIni(dir / "TKPQCfg.ini", "RecordWaveInfor", "TouchEventId", "1,-2, 3");
  SetIni(dir / "TKPQCfg.ini", "RecordWaveInfor", "RelayEventId", "1,1,1,1,1,1,1");
  SetIni(dir / "TKPQCfg.ini", "relayParam", "steadyEventList1", "1,2,3,4,5");
  SetIni(dir / "TKPQCfg.ini", "relayParam", "steadyEventList2", "1,2,3,4,5,6,7,8,9,10,11,12");
  Store s(dir.Path());
  ASSERT_EQ(s.result, 1);
  SYSPARAM sys;
  s.mgr.GetSysParam(&sys);
  EXPECT_EQ(sys.PreTmms, 9);
  EXPECT_EQ(sys.PstTmms, 2);
  TOUCHWAVEPARAM touch;
  s.mgr.GetTouchWaveParam(&touch);
  EXPECT_EQ(touch.TouchEventId[0], 1);
  EXPECT_EQ(touch.TouchEventId[1], -2);
  EXPECT_EQ(touch.TouchEventId[2], 3);
  EXPECT_EQ(touch.TouchEventId[3], 0);
  RELAYWAVEPARAM relayWave;
  s.mgr.GetRelayWaveParam(&relayWave);
  EXPECT_EQ(relayWave.RelayEventId[3], 1);
  RELAYPARAM relay;
  s.mgr.GetRelayParam(&relay);
  EXPECT_EQ(relay.relay[0].steadyEventList[4], 5);
  EXPECT_EQ(relay.relay[0].steadyEventList[5], 0);
  EXPECT_EQ(relay.relay[1].steadyEventList[10], 11);

  // Saving: x10, frequency deviations in the group, PhyConnect computed, lists in full.
  sys.PreTmms = 30;
  sys.PT = 99.0;
  EXPECT_EQ(s.mgr.SetSysParam(sys), 1);
  FIXPARAM fix;
  s.mgr.GetFixParam(&fix);
  fix.HzDevUpLmt = 50.2;
  fix.HzDevLoLmt = 49.5;
  EXPECT_EQ(s.mgr.SetFixParam(fix), 1);
  WIRECONNPARAM wire = {3, 3, 0};
  EXPECT_EQ(s.mgr.SetWireConnParam(wire), 1);
  EXPECT_EQ(s.mgr.SetTouchWaveParam(touch), 1);
  EXPECT_EQ(s.mgr.SetRelayParam(relay), 1);
  const std::string groups = ReadIniText(dir / "settingroup.ini");
  EXPECT_NE(groups.find("\r\nPreTmms=300.00\r\n"), std::string::npos);
  EXPECT_NE(groups.find("\r\nHzDevUpLmt=0.20\r\n"), std::string::npos);
  EXPECT_NE(groups.find("\r\nHzDevLoLmt=-0.50\r\n"), std::string::npos);
  const std::string cfg = ReadIniText(dir / "TKPQCfg.ini");
  EXPECT_NE(cfg.find("\r\nPT=20.00\r\n"), std::string::npos);  // PT is never written
  EXPECT_NE(cfg.find("\r\nPhyConnect=1\r\n"), std::string::npos);
  EXPECT_NE(cfg.find("\r\nTouchEventId=1,-2,3,0,0,0,0,0,0\r\n"), std::string::npos);
  EXPECT_NE(cfg.find("\r\nsteadyEventList1=1,2,3,4,5,0,0,0,0,0,0\r\n"), std::string::npos);
  wire = {4, 1, 1};
  EXPECT_EQ(s.mgr.SetWireConnParam(wire), 1);
  EXPECT_NE(ReadIniText(dir / "TKPQCfg.ini").find("\r\nPhyConnect=0\r\n"), std::string::npos);
}

TEST(ParamMgrTest, GroupReloadFollowsTheActiveGroup) {
  ShippedConfigDir dir;
  SetIni(dir / "settingroup.ini", "SettingGroup2", "PtRatio", "350");
  SetIni(dir / "settingroup.ini", "SettingGroup2", "H5ALmt", "1.5");
  Store s(dir.Path());
  ASSERT_EQ(s.result, 1);
  EXPECT_EQ(s.mgr.GetUnitScale()->IsKiloVolt(), 0);  // 57.74 V x 100
  ASSERT_EQ(s.groups.SetActiveGroup(2), 1);
  EXPECT_EQ(s.mgr.ReloadGroupValues(), 1);
  EXPECT_EQ(s.mgr.GetUnitScale()->IsKiloVolt(), 1);  // 57.74 V x 350
  EXPECT_EQ(s.mgr.GetUnitScale()->IsKiloAmp(), 0);
  SYSPARAM sys;
  s.mgr.GetSysParam(&sys);
  EXPECT_DOUBLE_EQ(sys.PtRatio, 350.0);
  EXPECT_DOUBLE_EQ(sys.PT, 20.0);
  HARMLIMIT cur;
  s.mgr.GetHarmCurLimit(&cur);
  EXPECT_FLOAT_EQ(cur.Limit[3], 1.5f);
}

TEST(ParamMgrTest, AccessByKey) {
  ShippedConfigDir dir;
  EditIni(dir / "TKPQCfg.ini", "QWNewPARAM", "FltNumber", nullptr);
  Store s(dir.Path());
  ASSERT_EQ(s.result, 1);
  long v = 42;
  EXPECT_EQ(s.mgr.GetLong("SysInfor", "NoSuchKey", &v), 0);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(s.mgr.GetLong("Comtrade", "dataFileType", &v), 1);  // text: reads 0
  EXPECT_EQ(v, 0);
  EXPECT_EQ(s.mgr.GetFltNumber(), 0);
  EXPECT_EQ(s.mgr.SetFltNumber(17), 1);
  EXPECT_EQ(s.mgr.GetFltNumber(), 17);
  EXPECT_EQ(s.mgr.SetString("SysInfor", "monitorName", "一号监测点"), 1);
  std::string name;
  EXPECT_EQ(s.mgr.GetString("SysInfor", "monitorName", &name), 1);
  EXPECT_EQ(name, "一号监测点");
}

bool MemoryWriter(const std::string&, const void*, size_t) { return true; }

TEST(ParamMgrTest, RecordsAndTextNeverTear) {
  ShippedConfigDir dir;
  Store s(dir.Path());
  ASSERT_EQ(s.result, 1);
  CIniFile::FileWriter old = CIniFile::SetFileWriter(&MemoryWriter);
  ALARM_PARAM a{}, b{};
  for (double* f : {&a.curThdOffLimitThreshold, &a.overCurThreshold, &a.deviationThreshold}) *f = 1;
  for (double* f : {&b.curThdOffLimitThreshold, &b.overCurThreshold, &b.deviationThreshold}) *f = 2;
  s.mgr.SetAlarmParam(a);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) s.mgr.SetAlarmParam(i % 2 ? a : b);
    // Texts of changing length: every write reallocates the text that the reader scans.
    for (int i = 0; i < 2000; ++i) s.mgr.SetString("SysInfor", "monitorName", std::string(i % 97, 'x'));
    done = true;
  });
  std::thread reader([&] {
    while (!done) {
      ALARM_PARAM r;
      s.mgr.GetAlarmParam(&r);
      if (r.curThdOffLimitThreshold != r.overCurThreshold || r.overCurThreshold != r.deviationThreshold) {
        ++torn;
      }
      std::string name;
      s.mgr.GetString("SysInfor", "monitorName", &name);
      if (name.find_first_not_of('x') != std::string::npos && name != "KX420") ++torn;
    }
  });
  writer.join();
  reader.join();
  CIniFile::SetFileWriter(old);
  EXPECT_EQ(torn, 0);
}

// Values outside their ranges: the store keeps the shipped value and the system log names the
// file, the key and the value; values at the bounds are taken as they are.
class ConfigRangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CSysLog::ReleaseInstance();
    m_Card = m_Device.StorageCard();
  }
  void TearDown() override { CSysLog::ReleaseInstance(); }
  // The system log's lines of one store start, from their level on.
  std::string LoadLog(const std::string& dir, Store** store) {
    m_Store = std::make_unique<Store>(dir);
    *store = m_Store.get();
    const std::string log = ReadBytes(m_Card + CSysLog::kFileName);
    CSysLog::ReleaseInstance();
    std::filesystem::remove(m_Card + CSysLog::kFileName);
    std::string lines;
    for (size_t at = log.find(']'); at != std::string::npos; at = log.find(']', log.find('\n', at)))
      lines += log.substr(at + 1, log.find('\n', at) - at);
    return lines;
  }
  TempDeviceDir m_Device;
  std::string m_Card;
  std::unique_ptr<Store> m_Store;
};

template <typename Record, typename T>
Record RecordOf(T Record::*);

// One field of a record the store keeps.
template <auto Get, auto Field>
double FieldOf(const CParamMgr& m) {
  decltype(RecordOf(Field)) record{};
  (m.*Get)(&record);
  return static_cast<double>(record.*Field);
}

TEST_F(ConfigRangeTest, ValuesThatScaleOrSelectAreTakenOnlyWithinTheirRanges) {
  struct Case {
    const char* file;
    const char* section;
    const char* key;
    const char* text;
    double (*field)(const CParamMgr&);
    double kept;
    const char* used;  // the log line's value used; null: taken, no line
  } cases[] = {
      // Converter scales and transformer ratios.
      {"TKPQCfg.ini", "SysInfor", "PT", "0", FieldOf<&CParamMgr::GetSysParam, &SYSPARAM::PT>, 20, "20"},
      {"TKPQCfg.ini", "SysInfor", "PT", "9999", FieldOf<&CParamMgr::GetSysParam, &SYSPARAM::PT>, 9999, nullptr},
      {"TKPQCfg.ini", "SysInfor", "CT", "1e30", FieldOf<&CParamMgr::GetSysParam, &SYSPARAM::CT>, 2, "2"},
      {"TKPQCfg.ini", "SysInfor", "pt_n", "0.5", FieldOf<&CParamMgr::GetSysParam, &SYSPARAM::pt_n>, 100, "100"},
      {"TKPQCfg.ini", "SysInfor", "ct_n", "10000", FieldOf<&CParamMgr::GetSysParam, &SYSPARAM::ct_n>, 120, "120"},
      {"settingroup.ini", "SettingGroup1", "PtRatio", "-100", FieldOf<&CParamMgr::GetSysParam, &SYSPARAM::PtRatio>, 100,
       "100"},
      {"settingroup.ini", "SettingGroup1", "PtRatio", "1", FieldOf<&CParamMgr::GetSysParam, &SYSPARAM::PtRatio>, 1,
       nullptr},
      {"settingroup.ini", "SettingGroup1", "CtRatio", "1e30", FieldOf<&CParamMgr::GetSysParam, &SYSPARAM::CtRatio>, 120,
       "120"},
      // Nominal values; a line value of the three-wire modes goes beyond the phase values.
      {"settingroup.ini", "SettingGroup1", "StandVol", "0", FieldOf<&CParamMgr::GetSysParam, &SYSPARAM::StandVol>,
       57.74, "57.74"},
      {"settingroup.ini", "SettingGroup1", "StandVol", "398", FieldOf<&CParamMgr::GetSysParam, &SYSPARAM::StandVol>,
       398, nullptr},
      {"TKPQCfg.ini", "SysInfor", "I", "-5", FieldOf<&CParamMgr::GetSysParam, &SYSPARAM::I>, 5, "5"},
      {"TKPQCfg.ini", "Dsp", "frequency", "1000", FieldOf<&CParamMgr::GetDspParam, &DSPPARAM::frequency>, 50, "50"},
      {"TKPQCfg.ini", "Dsp", "frequency", "60", FieldOf<&CParamMgr::GetDspParam, &DSPPARAM::frequency>, 60, nullptr},
      {"settingroup.ini", "SettingGroup1", "VolClass", "9", FieldOf<&CParamMgr::GetSysParam, &SYSPARAM::VolClass>, 2,
       "2"},
      // Intervals: statistics and storage periods, cycles recorded around an event.
      {"TKPQCfg.ini", "SysInfor", "ST", "0", FieldOf<&CParamMgr::GetSysParam, &SYSPARAM::ST>, 3, "3"},
      {"TKPQCfg.ini", "SysInfor", "ST", "10", FieldOf<&CParamMgr::GetSysParam, &SYSPARAM::ST>, 10, nullptr},
      {"TKPQCfg.ini", "SysInfor", "StoreT", "11", FieldOf<&CParamMgr::GetSysParam, &SYSPARAM::StoreT>, 1, "1"},
      {"settingroup.ini", "SettingGroup1", "PreTmms", "2000", FieldOf<&CParamMgr::GetSysParam, &SYSPARAM::PreTmms>, 4,
       "40"},
      {"settingroup.ini", "SettingGroup1", "PstTmms", "15", FieldOf<&CParamMgr::GetSysParam, &SYSPARAM::PstTmms>, 4,
       "40"},
      // Selections.
      {"TKPQCfg.ini", "SysInfor", "enableExtZeroComponent", "2",
       FieldOf<&CParamMgr::GetSysParam, &SYSPARAM::enableExtZeroComponent>, 0, "0"},
      {"TKPQCfg.ini", "SysCfgParam", "whereRMSParam", "-1",
       FieldOf<&CParamMgr::GetSysCfgParam, &SYSCFGPARAM::whereRMSParam>, 1, "1"},
      // Limits the pages edit, in the group relative to 50 Hz; a number that is none.
      {"settingroup.ini", "SettingGroup1", "HzDevUpLmt", "1", FieldOf<&CParamMgr::GetFixParam, &FIXPARAM::HzDevUpLmt>,
       50.2, "0.2"},
      {"TKPQCfg.ini", "Alarminfo", "overCurThreshold", "nan",
       FieldOf<&CParamMgr::GetAlarmParam, &ALARM_PARAM::overCurThreshold>, 120, "120"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    ShippedConfigDir dir;
    SetIni(dir / c.file, c.section, c.key, c.text);
    const std::string before = ReadBytes(dir / c.file);
    Store* s = nullptr;
    const std::string log = LoadLog(dir.Path(), &s);
    ASSERT_EQ(s->result, 1);
    EXPECT_NEAR(c.field(s->mgr), c.kept, 1e-4);
    const std::string line = std::string(c.file) + " [" + c.section + "] " + c.key + "=" + c.text;
    EXPECT_EQ(log, c.used ? "WARN: " + line + ": out of range, " + c.used + " used\n" : "");
    EXPECT_EQ(ReadBytes(dir / c.file), before) << "the file keeps its value";
  }
}

// The shipped files lie within every range, and each range's shipped value is theirs.
TEST_F(ConfigRangeTest, TheShippedValuesAreWithinTheRanges) {
  ShippedConfigDir dir;
  Store* s = nullptr;
  EXPECT_EQ(LoadLog(dir.Path(), &s), "");
  for (const char* file : {"TKPQCfg.ini", "settingroup.ini"}) {
    CIniFile ini;
    ASSERT_EQ(ini.Load(dir / file, 0), 1);
    for (const KeyLine& k : KeyLines(dir / file)) {
      const bool group = k.section.rfind("SettingGroup", 0) == 0;
      const ConfigRange* range = group ? FindGroupRange(k.key) : FindIniRange(k.section, k.key);
      if (!range) continue;
      double value = 0;
      ASSERT_EQ(ini.GetDouble(k.section, k.key, &value, 0), 1);
      EXPECT_EQ(value, range->shipped) << k.section << " " << k.key;
    }
  }
}

// Every group is checked as it is read, not only the active one.
TEST_F(ConfigRangeTest, EveryGroupIsChecked) {
  ShippedConfigDir dir;
  SetIni(dir / "settingroup.ini", "SettingGroup3", "CtRatio", "0");
  Store* s = nullptr;
  EXPECT_EQ(LoadLog(dir.Path(), &s), "WARN: settingroup.ini [SettingGroup3] CtRatio=0: out of range, 120 used\n");
  ASSERT_EQ(s->groups.SetActiveGroup(3), 1);
  EXPECT_FLOAT_EQ(s->groups.GetValue("CtRatio"), 120.0f);
}

// The wiring: one of the modes of the wiring page, and the DSP told that mode's code.
TEST_F(ConfigRangeTest, TheWiringIsAModeOfTheWiringPageWithItsCode) {
  struct Case {
    int32_t category, subType, code;  // as written
    int32_t keptCategory, keptSubType, keptCode;
    const char* lines;
  } cases[] = {
      {3, 3, 0x23, 3, 3, 0x23, ""},
      {3, 1, 0x21, 3, 1, 0x21, ""},
      {99, 1, 0x32, 4, 1, 0x32, "WARN: TKPQCfg.ini [WireConnectType] Category=99: out of range, 4 used\n"},
      {4, 2, 0x00, 4, 1, 0x32,
       "WARN: TKPQCfg.ini [WireConnectType] SubConnectType=2: out of range, 1 used\n"
       "WARN: TKPQCfg.ini [Dsp] ConnectType=0: out of range, 50 used\n"},
      {3, 3, 0x32, 3, 3, 0x23, "WARN: TKPQCfg.ini [Dsp] ConnectType=50: out of range, 35 used\n"},
      {1, 1, 0x01, 4, 1, 0x32,
       "WARN: TKPQCfg.ini [WireConnectType] Category=1: out of range, 4 used\n"
       "WARN: TKPQCfg.ini [Dsp] ConnectType=1: out of range, 50 used\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.subType) + " " + std::to_string(c.code));
    ShippedConfigDir dir;
    SetIni(dir / "TKPQCfg.ini", "WireConnectType", "Category", std::to_string(c.category));
    SetIni(dir / "TKPQCfg.ini", "WireConnectType", "SubConnectType", std::to_string(c.subType));
    SetIni(dir / "TKPQCfg.ini", "Dsp", "ConnectType", std::to_string(c.code));
    Store* s = nullptr;
    EXPECT_EQ(LoadLog(dir.Path(), &s), c.lines);
    WIRECONNPARAM wiring;
    s->mgr.GetWireConnParam(&wiring);
    DSPPARAM dsp;
    s->mgr.GetDspParam(&dsp);
    EXPECT_EQ(wiring.Category, c.keptCategory);
    EXPECT_EQ(wiring.SubConnectType, c.keptSubType);
    EXPECT_EQ(dsp.ConnectType, c.keptCode);
    // The codes are those the wiring manager gives the DSP.
    EXPECT_EQ(dsp.ConnectType, CWireConnMgr::GetWiringCode(wiring.Category, wiring.SubConnectType));
  }
}

}  // namespace

namespace {

// The process-wide store: a failed start returns null and every later call tries again.
TEST(ParamMgrTest, ProcessWideStoreRetriesUntilTheFilesAreComplete) {
  const kxtest::ScopedProgramDir dir("kx-params-");
  kxtest::CopyShippedConfig(dir.Path());
  const std::string cfg = kxtest::ReadBytes(dir / "TKPQCfg.ini");
  EditIni(dir / "TKPQCfg.ini", "SysInfor", "pwrUpTime", nullptr);
  const std::string broken = kxtest::ReadBytes(dir / "TKPQCfg.ini");
  EXPECT_EQ(CParamMgr::GetInstance(), nullptr);
  EXPECT_EQ(CParamMgr::GetInstance(), nullptr);
  // No default was written, only the IED name (rewritten at every start).
  EXPECT_EQ(ReadIniText(dir / "TKPQCfg.ini").find("pwrUpTime="), std::string::npos);
  EXPECT_EQ(kxtest::ReadBytes(dir / "TKPQCfg.ini"), broken);
  // The file is read once; the store's text keeps lacking the key until the program restarts.
  kxtest::WriteBytes(dir / "TKPQCfg.ini", cfg);
  EXPECT_EQ(CParamMgr::GetInstance(), nullptr);
}

}  // namespace
