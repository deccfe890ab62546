#include "foundation/setting_group_mgr.h"

#include "ce/debug.h"
#include "foundation/config_ranges.h"
#include "foundation/module_paths.h"

const std::string g_SettingKeyNames[kSettingKeyCount] = {
    "PtRatio",    "CtRatio",   "NomVoltage", "StandVol",  "VolClass",   "PstLmt",     "PltLmt",     "FlucLmt",
    "ThdVLmt",    "H2VLmt",    "H3VLmt",     "H4VLmt",    "H5VLmt",     "H6VLmt",     "H7VLmt",     "H8VLmt",
    "H9VLmt",     "H10VLmt",   "H11VLmt",    "H12VLmt",   "H13VLmt",    "H14VLmt",    "H15VLmt",    "H16VLmt",
    "H17VLmt",    "H18VLmt",   "H19VLmt",    "H20VLmt",   "H21VLmt",    "H22VLmt",    "H23VLmt",    "H24VLmt",
    "H25VLmt",    "H26VLmt",   "H27VLmt",    "H28VLmt",   "H29VLmt",    "H30VLmt",    "H31VLmt",    "H32VLmt",
    "H33VLmt",    "H34VLmt",   "H35VLmt",    "H36VLmt",   "H37VLmt",    "H38VLmt",    "H39VLmt",    "H40VLmt",
    "H41VLmt",    "H42VLmt",   "H43VLmt",    "H44VLmt",   "H45VLmt",    "H46VLmt",    "H47VLmt",    "H48VLmt",
    "H49VLmt",    "H50VLmt",   "H2ALmt",     "H3ALmt",    "H4ALmt",     "H5ALmt",     "H6ALmt",     "H7ALmt",
    "H8ALmt",     "H9ALmt",    "H10ALmt",    "H11ALmt",   "H12ALmt",    "H13ALmt",    "H14ALmt",    "H15ALmt",
    "H16ALmt",    "H17ALmt",   "H18ALmt",    "H19ALmt",   "H20ALmt",    "H21ALmt",    "H22ALmt",    "H23ALmt",
    "H24ALmt",    "H25ALmt",   "H26ALmt",    "H27ALmt",   "H28ALmt",    "H29ALmt",    "H30ALmt",    "H31ALmt",
    "H32ALmt",    "H33ALmt",   "H34ALmt",    "H35ALmt",   "H36ALmt",    "H37ALmt",    "H38ALmt",    "H39ALmt",
    "H40ALmt",    "H41ALmt",   "H42ALmt",    "H43ALmt",   "H44ALmt",    "H45ALmt",    "H46ALmt",    "H47ALmt",
    "H48ALmt",    "H49ALmt",   "H50ALmt",    "VDevUpLmt", "VDevLoLmt",  "HzDevUpLmt", "HzDevLoLmt", "ImbNgVLmt",
    "RmsVUpLmt",  "RmsVLoLmt", "RmsAUpLmt",  "RmsALoLmt", "RmsVDifLmt", "RmsADifLmt", "DipStrVal",  "SwlStrVal",
    "IntrStrVal", "PreTmms",   "PstTmms",    "MaxNumRcd", "ExclTmms",   "RcdMod",     "StoRte",
};

namespace {
constexpr std::string_view kCommon = "commom";
}

CSettingGroupMgr::CSettingGroupMgr() = default;
CSettingGroupMgr::~CSettingGroupMgr() = default;

CSettingGroupMgr* CSettingGroupMgr::GetInstance() {
  static CSettingGroupMgr instance;
  static CLock loadLock;
  static bool loaded = false;
  CAutoLock guard(&loadLock);
  if (!loaded) loaded = instance.Load() != 0;
  return loaded ? &instance : nullptr;
}

int CSettingGroupMgr::Load() { return LoadFrom(GetModuleDir() + "settingroup.ini"); }

int CSettingGroupMgr::LoadFrom(const std::string& path) {
  CAutoLock guard(&m_Lock);
  if (!CIniFile::Load(path, 0)) {
    ce::DebugOutput("load settinggroup ini cfg file failed !\r\n");
    return 0;
  }
  long groupNum = 0, sgCount = 0, actNo = 0;
  int found = GetLong(kCommon, "GroupNum", &groupNum, 0);
  found &= GetLong(kCommon, "SGCount", &sgCount, 0);
  found &= GetLong(kCommon, "ActNo", &actNo, 0);
  if (!found) return 0;
  if (groupNum < 1 || sgCount < 1 || sgCount > kSettingKeyCount || actNo < 1 || actNo > groupNum) {
    ce::DebugOutput("settinggroup ini: GroupNum, SGCount or ActNo out of range\r\n");
    return 0;
  }

  std::vector<std::vector<float>> groups;
  for (long n = 1; n <= groupNum; ++n) {
    const std::string section = MakeGroupSection(static_cast<int>(n));
    std::vector<float> values(static_cast<size_t>(sgCount));
    for (long k = 0; k < sgCount; ++k) {
      double v = 0;
      // A missing value fails the load; nothing further needs reading.
      if (!GetDouble(section, g_SettingKeyNames[k], &v, 0)) return 0;
      KeepInRange(section, g_SettingKeyNames[k], &v);
      values[static_cast<size_t>(k)] = static_cast<float>(v);
    }
    groups.push_back(std::move(values));
  }
  m_GroupNum = static_cast<int32_t>(groupNum);
  m_SGCount = static_cast<int32_t>(sgCount);
  m_ActNo = static_cast<int32_t>(actNo);
  m_Groups = std::move(groups);
  return 1;
}

void CSettingGroupMgr::KeepInRange(const std::string& section, std::string_view key, double* value) const {
  const ConfigRange* range = FindGroupRange(key);
  if (!range || InConfigRange(*range, *value)) return;
  LogValueNotUsed("settingroup.ini", *this, section, key, range->shipped);
  *value = range->shipped;
}

std::string CSettingGroupMgr::MakeGroupSection(int n) { return "SettingGroup" + std::to_string(n); }

int CSettingGroupMgr::FindKey(std::string_view name) {
  for (int k = 0; k < kSettingKeyCount; ++k) {
    if (g_SettingKeyNames[k] == name) return k;
  }
  return -1;
}

int32_t CSettingGroupMgr::GetGroupNum() const {
  CAutoLock guard(&m_Lock);
  return m_GroupNum;
}

int32_t CSettingGroupMgr::GetSGCount() const {
  CAutoLock guard(&m_Lock);
  return m_SGCount;
}

int32_t CSettingGroupMgr::GetActiveGroup() const {
  CAutoLock guard(&m_Lock);
  return m_ActNo;
}

int32_t CSettingGroupMgr::GetEditGroup() const {
  CAutoLock guard(&m_Lock);
  return m_EditGroup;
}

int CSettingGroupMgr::SetActiveGroup(int32_t n) {
  CAutoLock guard(&m_Lock);
  if (n == m_ActNo || n < 1 || n > m_GroupNum) return 0;
  if (!SetLong(kCommon, "ActNo", n)) return 0;
  m_ActNo = n;
  return 1;
}

int CSettingGroupMgr::SetEditGroup(int32_t n) {
  CAutoLock guard(&m_Lock);
  if (n < 1 || n > m_GroupNum) return 0;
  m_EditGroup = n;
  return 1;
}

float CSettingGroupMgr::GetGroupValue(int32_t group, std::string_view name) const {
  int k = FindKey(name);
  if (k < 0 || k >= m_SGCount || group < 1 || group > m_GroupNum) return kMissingValue;
  return m_Groups[static_cast<size_t>(group - 1)][static_cast<size_t>(k)];
}

int CSettingGroupMgr::SetGroupValue(int32_t group, std::string_view name, float value) {
  int k = FindKey(name);
  if (k < 0 || k >= m_SGCount || group < 1 || group > m_GroupNum) return 0;
  float& held = m_Groups[static_cast<size_t>(group - 1)][static_cast<size_t>(k)];
  if (held == value) return 1;
  // A failed write leaves the old value, so that memory matches the file and a retry writes.
  if (!SetDouble(MakeGroupSection(group), name, value)) return 0;
  held = value;
  return 1;
}

float CSettingGroupMgr::GetValue(std::string_view name) const {
  CAutoLock guard(&m_Lock);
  return GetGroupValue(m_ActNo, name);
}

int CSettingGroupMgr::SetValue(std::string_view name, float value) {
  CAutoLock guard(&m_Lock);
  return SetGroupValue(m_ActNo, name, value);
}

float CSettingGroupMgr::GetEditValue(std::string_view name) const {
  CAutoLock guard(&m_Lock);
  return GetGroupValue(m_EditGroup, name);
}

int CSettingGroupMgr::SetEditValue(std::string_view name, float value) {
  CAutoLock guard(&m_Lock);
  return SetGroupValue(m_EditGroup, name, value);
}
