// Monitor-settings record operations over the pool's general record tagged
// tagRecMonitorSettings: the recording set-up and one channel setting per channel definition.
#pragma once
#include "Record.h"

struct PQDIFMonitorSettingsInfo;
struct PQDIFChannelSettingInfo;

class PQDIF_R_MonitorSettings {
 public:
  explicit PQDIF_R_MonitorSettings(PQDIF_R_General& record) : m_Record(record) {}

  bool SetRecordBodyLevelOne(const PQDIFMonitorSettingsInfo* info);
  INT4 AddChannelSetting(const PQDIFChannelSettingInfo* info);
  INT4 AddChannelSetting(UINT4 channelDefnIdx);
  INT4 AddChannelSetting(UINT4 channelDefnIdx, UINT4 triggerType);
  PQDIF_E_Collection* GetChannelSettingsArray();
  INT4 GetChannelSettingCount();
  PQDIF_E_Collection* GetChannelSetting(INT4 index);
  bool SetPhysicalConnection(UINT4 value);

 private:
  PQDIF_E_Collection* TakeCollection();
  // Steps shared by every form of AddChannelSetting: the new setting, or null.
  PQDIF_E_Collection* NewChannelSetting(PQDIF_E_Collection** array, INT4* index);
  INT4 AppendChannelSetting(PQDIF_E_Collection* array, PQDIF_E_Collection* setting, INT4 index);
  PQDIF_R_General& m_Record;
};
