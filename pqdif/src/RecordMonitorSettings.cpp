#include "RecordMonitorSettings.h"

#include "Control.h"
#include "ObjectPool.h"
#include "RecordDataSource.h"
#include "pqdif.h"

PQDIF_E_Collection* PQDIF_R_MonitorSettings::TakeCollection() {
  return static_cast<PQDIF_E_Collection*>(m_Record.GetOwner()->GetObjectPool()->GetElementObject(kElementCollection));
}

bool PQDIF_R_MonitorSettings::SetRecordBodyLevelOne(const PQDIFMonitorSettingsInfo* info) {
  PQDIF_E_Collection* main = m_Record.GetMainCollection();
  if (!info || !main) return false;
  main->SetScalarTimeStamp(tagEffective, info->effective, true);
  main->SetScalarTimeStamp(tagTimeInstalled, info->installed, true);
  main->SetScalarBOOL4(tagUseCalibration, static_cast<int8_t>(info->useCalibration) != 0, true);
  main->SetScalarBOOL4(tagUseTransducer, static_cast<int8_t>(info->useTransducer) != 0, true);
  if (info->nominalFrequency > 0.0) main->SetScalarREAL8(tagNominalFrequency, info->nominalFrequency, true);
  if (info->physicalConnection != kPqdifUnsetUint)
    main->SetScalarUINT4(tagSettingPhysicalConnection, info->physicalConnection, true);
  PQDIF_E_Collection* array = TakeCollection();
  if (!array) return false;
  array->SetTag(tagChannelSettingsArray);
  main->Add(array);
  return true;
}

PQDIF_E_Collection* PQDIF_R_MonitorSettings::GetChannelSettingsArray() {
  PQDIF_E_Collection* main = m_Record.GetMainCollection();
  if (!main) return nullptr;
  if (PQDIF_E_Collection* found = m_Record.FindCollectionInCollection(main, tagChannelSettingsArray)) return found;
  PQDIF_E_Collection* array = TakeCollection();
  if (!array) return nullptr;
  array->SetTag(tagChannelSettingsArray);
  if (!main->Add(array)) {
    m_Record.GetOwner()->GetObjectPool()->ReleaseElementObject(array);
    return nullptr;
  }
  return array;
}

INT4 PQDIF_R_MonitorSettings::GetChannelSettingCount() {
  PQDIF_E_Collection* array = GetChannelSettingsArray();
  return array ? array->GetCount() : 0;
}

PQDIF_E_Collection* PQDIF_R_MonitorSettings::GetChannelSetting(INT4 index) {
  return TaggedCollectionAt(GetChannelSettingsArray(), index, tagOneChannelSetting);
}

PQDIF_E_Collection* PQDIF_R_MonitorSettings::NewChannelSetting(PQDIF_E_Collection** array, INT4* index) {
  *array = GetChannelSettingsArray();
  if (!*array) return nullptr;
  *index = GetChannelSettingCount();
  PQDIF_E_Collection* setting = TakeCollection();
  if (setting) setting->SetTag(tagOneChannelSetting);
  return setting;
}

INT4 PQDIF_R_MonitorSettings::AppendChannelSetting(PQDIF_E_Collection* array, PQDIF_E_Collection* setting, INT4 index) {
  if (!array->Add(setting)) {
    m_Record.GetOwner()->GetObjectPool()->ReleaseElementObject(setting);
    return -1;
  }
  return index;
}

INT4 PQDIF_R_MonitorSettings::AddChannelSetting(const PQDIFChannelSettingInfo* info) {
  PQDIF_E_Collection* array = nullptr;
  INT4 index = 0;
  PQDIF_E_Collection* setting = NewChannelSetting(&array, &index);
  if (!setting) return -1;
  if (info->channelDefnIdx != kPqdifUnsetUint) setting->SetScalarUINT4(tagChannelDefnIdx, info->channelDefnIdx, true);
  if (info->triggerType != kPqdifUnsetUint) setting->SetScalarUINT4(tagTriggerTypeID, info->triggerType, true);
  const struct {
    const GUID& tag;
    REAL8 value;
  } levels[] = {{tagFullScale, info->fullScale},
                {tagNoiseFloor, info->noiseFloor},
                {tagTriggerLow, info->triggerLow},
                {tagTriggerHigh, info->triggerHigh},
                {tagTriggerRate, info->triggerRate}};
  for (const auto& l : levels)
    if (l.value >= 0.0) setting->SetScalarREAL8(l.tag, l.value, true);
  return AppendChannelSetting(array, setting, index);
}

INT4 PQDIF_R_MonitorSettings::AddChannelSetting(UINT4 channelDefnIdx) {
  PQDIF_E_Collection* array = nullptr;
  INT4 index = 0;
  PQDIF_E_Collection* setting = NewChannelSetting(&array, &index);
  if (!setting) return -1;
  setting->SetScalarUINT4(tagChannelDefnIdx, channelDefnIdx, true);
  return AppendChannelSetting(array, setting, index);
}

INT4 PQDIF_R_MonitorSettings::AddChannelSetting(UINT4 channelDefnIdx, UINT4 triggerType) {
  PQDIF_E_Collection* array = nullptr;
  INT4 index = 0;
  PQDIF_E_Collection* setting = NewChannelSetting(&array, &index);
  if (!setting) return -1;
  setting->SetScalarUINT4(tagChannelDefnIdx, channelDefnIdx, true);
  setting->SetScalarUINT4(tagTriggerTypeID, triggerType, true);
  return AppendChannelSetting(array, setting, index);
}

bool PQDIF_R_MonitorSettings::SetPhysicalConnection(UINT4 value) {
  PQDIF_E_Scalar* s = m_Record.FindOrCreateScalarInCollection(m_Record.GetMainCollection(),
                                                              tagSettingPhysicalConnection, ID_PHYS_TYPE_UNS_INTEGER4);
  return s && s->SetValueUINT4(value);
}
