// CSettingGroupMgr: the numbered setting groups of "settingroup.ini" (ratios, nominal values,
// limits and thresholds switched as a set). All groups are held in memory; every change is
// written back at once. One lock guards the groups and the file text. A value of the file
// outside the range the settings pages accept is held as the shipped one (config_ranges.h).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ini_file.h"
#include "foundation/lock.h"

inline constexpr int kSettingKeyCount = 127;
// Key name of each value index of a group.
extern const std::string g_SettingKeyNames[kSettingKeyCount];

class CSettingGroupMgr : protected CIniFile {
 public:
  // Value of a key that the active (or edit) group does not hold.
  static constexpr float kMissingValue = -0.1f;

  CSettingGroupMgr();
  ~CSettingGroupMgr() override;

  // The process-wide store over "settingroup.ini" in the program directory, loaded on first
  // use; null while loading fails (every call made while it is not loaded tries again).
  static CSettingGroupMgr* GetInstance();

  int Load();  // program directory + "settingroup.ini"
  int LoadFrom(const std::string& path);

  static std::string MakeGroupSection(int n);  // "SettingGroup<n>"
  static int FindKey(std::string_view name);   // 0-126, -1 when absent

  int32_t GetGroupNum() const;
  int32_t GetSGCount() const;
  int32_t GetActiveGroup() const;
  int32_t GetEditGroup() const;
  // 1 when the group changed and was written; 0 when n is already active, out of 1..GroupNum,
  // or the write failed (the active group then stays as it was).
  int SetActiveGroup(int32_t n);
  // 1 when n is a group number (1..GroupNum); the edit group is kept in memory only.
  int SetEditGroup(int32_t n);

  float GetValue(std::string_view name) const;
  // 1 when the value is held (unchanged, or changed and written); 0 for a name without a
  // value in the group, or a failed write, which keeps the old value.
  int SetValue(std::string_view name, float value);
  float GetEditValue(std::string_view name) const;
  int SetEditValue(std::string_view name, float value);

 private:
  // A value outside its range (config_ranges.h) becomes the shipped one, with its log line.
  void KeepInRange(const std::string& section, std::string_view key, double* value) const;
  float GetGroupValue(int32_t group, std::string_view name) const;
  int SetGroupValue(int32_t group, std::string_view name, float value);

  mutable CLock m_Lock;
  int32_t m_GroupNum = 0;
  int32_t m_SGCount = 0;
  int32_t m_ActNo = -1;
  int32_t m_EditGroup = -1;
  std::vector<std::vector<float>> m_Groups;
};
