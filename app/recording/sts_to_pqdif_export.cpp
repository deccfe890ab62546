// CStsToPqdif: writing the buffered records as one PQDIF file.
#include <cstdio>
#include <cstring>

#include "ce/debug.h"
#include "ce/time.h"
#include "foundation/pqdif_channel_defs.h"
#include "foundation/system_helpers.h"
#include "recording/sts_to_pqdif.h"

namespace {

const char* const kObservationNames[CStsToPqdif::kObservationClasses] = {
    "Phase And Line RMS",
    "Vol And Cur THD",
    "Frequency",
    "Vol Long And Short Flicker",
    "P Q S PF DF Power",
    "Neg And Zero Imblance",
    "Neg And Zero Imblance",
    "Voltage Interharmonic Group A",
    "Voltage Interharmonic Group B",
    "Voltage Interharmonic Group C",
    "Current Interharmonic Group A",
    "Current Interharmonic Group B",
    "Current Interharmonic Group C",
    "Voltage Harmonic Group A",
    "Voltage Harmonic Group B",
    "Voltage Harmonic Group C",
    "Current Harmonic Group A",
    "Current Harmonic Group B",
    "Current Harmonic Group C",
    "P Harmonic Power A",
    "P Harmonic Power B",
    "P Harmonic Power C",
    "P Harmonic Power ALL",
};
const char* const kChannelSuffixes[3] = {" A", " B", " C"};

GUID ToGuid(const PqdifGuid& g) {
  GUID out;
  std::memcpy(&out, &g, sizeof out);
  return out;
}

void CopyText(char (&field)[256], const std::string& text) { std::snprintf(field, sizeof field, "%s", text.c_str()); }

void DebugMs(const char* format, uint32_t since) {
  char line[96];
  std::snprintf(line, sizeof line, format, static_cast<int>(ce::GetTickCount() - since));
  ce::DebugOutput(line);
}

}  // namespace

int CStsToPqdif::Fail(const char* sysLog) {
  WriteSysLog(sysLog, 0);
  ClosePqdif();
  return 0;
}

void CStsToPqdif::ClosePqdif() {
  if (m_PQDIFControl == nullptr) return;
  if (!m_PQDIFControl->Close()) WriteSysLog("CStsToPqdif::ClosePqdif m_PQDIFControl->Close fail.\r\n", 0);
  ReleasePQDIFControl(m_PQDIFControl);
  m_PQDIFControl = nullptr;
}

int CStsToPqdif::CreatePqdif(const std::string& fileName) {
  const uint32_t start = ce::GetTickCount();
  ClosePqdif();
  m_PQDIFControl = GetPQDIFControl();
  const std::string path = m_folder + fileName;
  // Without a folder the file would land wherever the process happens to stand.
  if (m_PQDIFControl == nullptr || m_folder.empty() || !m_PQDIFControl->Open(path.c_str(), 1)) {
    ce::DebugOutput("CStsToPqdif::CreatePqdif m_PQDIFControl->Open[" + path + "] fail.\r\n");
    WriteSysLog("CStsToPqdif::CreatePqdif m_PQDIFControl->Open fail.\r\n", 0);
    ReleasePQDIFControl(m_PQDIFControl);
    m_PQDIFControl = nullptr;
    return 0;
  }

  PQDIFContainerInfo container;
  container.creation = container.lastSaved = TimeNowTs();
  container.timesSaved = 1;
  container.compressionAlgorithm = m_settings.compress != 0 ? 1 : 0;
  container.compressionStyle = 2;
  if (!m_PQDIFControl->RecordCreateContainer(&container)) {
    return Fail("CStsToPqdif::CreatePqdif m_PQDIFControl->RecordCreateContainer fail.\r\n");
  }
  if (!m_PQDIFControl->WriteContainer())
    return Fail("CStsToPqdif::CreatePqdif m_PQDIFControl->WriteContainer fail.\r\n");

  PQDIFDataSourceInfo source;
  source.dataSourceType = ID_DS_TYPE_MEASURE;
  source.vendor = ID_VENDOR_EPRI;
  source.equipment = ID_EQUIP_ETK_PQVIEW;
  source.effective = container.creation;
  // Dovrel takes no empty text: a text not given carries the not-set marker.
  CopyText(source.serialNumber, m_serialNumber.empty() ? kPqdifUnsetText : m_serialNumber);
  CopyText(source.version, "0.9.001_alpha");
  CopyText(source.name, m_monitorNameA.empty() ? kPqdifUnsetText : m_monitorNameA);
  CopyText(source.owner, "Administrator");
  CopyText(source.location, kPqdifUnsetText);
  CopyText(source.timeZone, "UTC");
  const int ds = m_PQDIFControl->RecordCreateDataSource(&source);
  if (ds < 0) return Fail("CStsToPqdif::CreatePqdif m_PQDIFControl->RecordCreateDataSource fail.\r\n");

  int channels = 0;
  for (int r = 0; r < kRows; ++r) {
    const PqdifChannelDef& def = g_PqdifChannelDefs[r];
    for (int j = 0; m_excluded[r] == 0 && j < def.channels; ++j) {
      if (!ChannelEnabled(r, j)) continue;
      PQDIFChannelDefnInfo channel;
      CopyText(channel.name, std::string(def.name) + (def.channels > 1 ? kChannelSuffixes[j] : ""));
      channel.phase = static_cast<UINT4>(def.phase + j);
      channel.quantityMeasured = static_cast<UINT4>(def.measured);
      channel.quantityType = ID_QT_VALUELOG;
      const int index = m_PQDIFControl->DataSourceAddChannelDefn(ds, &channel);
      bool added = index == channels;
      for (int s = 0; added && s < PqdifGroupState::kSeries; ++s) {
        PQDIFSeriesDefnInfo series;
        series.valueType = ToGuid(g_PqdifValueTypeGuids[s]);
        series.units = s == PqdifGroupState::kTime ? 2 : static_cast<UINT4>(def.units);
        series.greekPrefix = 0;
        series.quantityCharacteristic = s == PqdifGroupState::kTime ? ID_QC_INSTANTANEOUS : ToGuid(def.quantity);
        series.storageMethod = 1;
        series.nominalQuantity = s == PqdifGroupState::kTime ? -1.0 : m_settings.nominalVoltage;
        added = m_PQDIFControl->DataSourceAddSeriesDefn(ds, index, &series) >= 0;
      }
      if (!added) return Fail("CStsToPqdif::CreatePqdif m_PQDIFControl->DataSourceAddChannelDefn fail.\r\n");
      ++channels;
    }
  }
  if (!m_PQDIFControl->WriteDataSource(ds))
    return Fail("CStsToPqdif::CreatePqdif m_PQDIFControl->WriteDataSource fail.\r\n");

  PQDIFMonitorSettingsInfo settings;
  settings.effective = settings.installed = TimeNowTs();
  settings.nominalFrequency = 50.0;
  settings.physicalConnection = 4;
  const int monitor = m_PQDIFControl->RecordCreateMonitorSettings(ds, &settings);
  for (int c = 0; monitor >= 0 && c < channels; ++c) {
    PQDIFChannelSettingInfo channel;
    channel.channelDefnIdx = static_cast<UINT4>(c);
    m_PQDIFControl->MonitorSettingsAddChannelSetting(ds, monitor, &channel);
  }
  if (monitor < 0 || !m_PQDIFControl->WriteMonitorSettings(ds, monitor)) {
    return Fail("CStsToPqdif::CreatePqdif m_PQDIFControl->WriteMonitorSettings fail.\r\n");
  }
  DebugMs("CStsToPqdif::CreatePqdif = %d ms \r\n", start);
  return 1;
}

int CStsToPqdif::DumpToPqdif() {
  const uint32_t start = ce::GetTickCount();
  if (m_PQDIFControl == nullptr || !m_groups) return 0;
  PQDIFObservationInfo observation;
  observation.timeCreate = observation.timeStart = observation.timeTriggered = GetObservationStart(m_firstTime);
  observation.triggerMethod = 2;
  observation.disturbanceCategory = ID_DISTURB_1159_NONE;
  int row = 0;
  UINT4 channelIndex = 0;  // channel definitions in the order CreatePqdif added them
  for (int k = 0; row < kRows && k < kObservationClasses; ++k) {
    CopyText(observation.name, kObservationNames[k]);
    const int obs = m_PQDIFControl->RecordCreateObservation(0, &observation);
    if (obs < 0) return 0;
    bool added = false;
    for (; row < kRows && g_PqdifChannelDefs[row].observation == k; ++row) {
      if (m_excluded[row] != 0) continue;
      const PqdifChannelDef& def = g_PqdifChannelDefs[row];
      PqdifGroupState& group = m_groups[row];
      const UINT4 rowBase = channelIndex;
      for (int j = 0; j < def.channels; ++j) channelIndex += ChannelEnabled(row, j) ? 1 : 0;
      if (group.count <= 0) continue;
      for (int v = 0; v < def.values; ++v) {
        UINT4 defn = rowBase;
        for (int j = 0; j < def.channels; ++j) {
          const int run = RunOf(row, v, j);
          if (run < 0) continue;
          PQDIFChannelInstInfo instance;
          instance.channelDefnIdx = defn++;
          instance.groupId = def.values == 1 ? 0 : static_cast<INT2>((def.firstFrequency + v * def.frequencyStep) / 50);
          const int ci = m_PQDIFControl->ObservationAddChannel(0, obs, &instance);
          bool complete = ci >= 0;
          for (int s = 0; complete && s < PqdifGroupState::kSeries; ++s) {
            PQDIFSeriesInstInfo series;
            series.baseQuantity = s == PqdifGroupState::kTime ? -0.1 : m_settings.nominalVoltage;
            series.valueCount = group.count;
            series.values = group.series[s] + run;
            complete = m_PQDIFControl->ObservationAddSeriesInst(0, obs, ci, &series) >= 0;
          }
          if (!complete) {
            ce::DebugOutput("CStsToPqdif::DumpToPqdif channel instance not added.\r\n");
            return 0;
          }
          added = true;
        }
      }
      group.count = 0;
    }
    if (added && !m_PQDIFControl->WriteObservation(0, obs)) {
      WriteSysLog("CStsToPqdif::DumpToPqdif m_PQDIFControl->WriteObservation fail.\r\n", 0);
      char line[96];
      std::snprintf(line, sizeof line, "CStsToPqdif::m_PQDIFControl->WriteObservation(0, %d) fail.\r\n", obs);
      ce::DebugOutput(line);
      return 0;
    }
  }
  DebugMs("CStsToPqdif::DumpToPqdif = %d ms \r\n", start);
  return 1;
}
