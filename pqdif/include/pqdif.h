// Dovrel: writes PQDIF files (IEEE 1159.3) record by record, each record body compressed on its
// own with zlib. A caller gets one control per file from GetPQDIFControl, opens a path, creates and
// writes the container, the data source, the monitor settings and the observations in that order,
// closes the file and gives the control back with ReleasePQDIFControl.
#pragma once
#include "ce/time.h"
#include "pqdif_types.h"
#include "pqdif_vocabulary.h"

#define PQDIF_EXPORT __attribute__((visibility("default")))

// Text of an optional text field that keeps its tag out of the file.
inline constexpr const char kPqdifUnsetText[] = "{1BD3411A-EEF3-4ca3-AB74-ED39395EF9F6}";
// UINT4 value that keeps its tag out of the file.
inline constexpr UINT4 kPqdifUnsetUint = 5000000;

struct PQDIFContainerInfo {
  UINT4 version[4] = {1, 5, 1, 5};
  char fileName[256] = "halvorn_pqdif";
  char language[256] = "Chinese";
  char title[256] = "ContainerInfo";
  TIMESTAMPPQDIF creation = {0, 0.0};
  TIMESTAMPPQDIF lastSaved = {0, 0.0};
  UINT4 timesSaved = 0;
  UINT4 compressionAlgorithm = 1;
  UINT4 compressionStyle = 2;
};

struct PQDIFDataSourceInfo {
  GUID dataSourceType = ID_DS_TYPE_SIMULATE;
  GUID vendor = ID_VENDOR_NONE;
  GUID equipment = ID_EQUIP_ETK_PQWEB;
  TIMESTAMPPQDIF effective = {0, 0.0};
  char serialNumber[256] = "NorthbayHalvorn";
  char version[256] = "1.0.0.X";
  char name[256] = "NorthbayHalvorn";
  char owner[256] = "Administrator";
  char location[256] = "{1BD3411A-EEF3-4ca3-AB74-ED39395EF9F6}";
  char timeZone[256] = "UTC";
};

struct PQDIFChannelDefnInfo {
  char name[256] = "N/A";
  UINT4 phase = 0;
  UINT4 quantityMeasured = 0;
  GUID quantityType = {};
};

struct PQDIFSeriesDefnInfo {
  GUID valueType = {};
  UINT4 units = 0;
  UINT4 greekPrefix = 0;
  GUID quantityCharacteristic = ID_QC_INSTANTANEOUS;
  UINT4 storageMethod = 1;
  REAL8 nominalQuantity = -1.0;
};

struct PQDIFMonitorSettingsInfo {
  TIMESTAMPPQDIF effective = {0, 0.0};
  TIMESTAMPPQDIF installed = {0, 0.0};
  bool useCalibration = false;
  bool useTransducer = false;
  REAL8 nominalFrequency = -1.0;
  UINT4 physicalConnection = kPqdifUnsetUint;
};

struct PQDIFChannelSettingInfo {
  UINT4 channelDefnIdx = kPqdifUnsetUint;
  UINT4 triggerType = kPqdifUnsetUint;
  REAL8 fullScale = -1.0;
  REAL8 noiseFloor = -1.0;
  REAL8 triggerLow = -1.0;
  REAL8 triggerHigh = -1.0;
  REAL8 triggerRate = -1.0;
};

struct PQDIFObservationInfo {
  char name[256] = "Observation Instance";
  TIMESTAMPPQDIF timeCreate = {0, 0.0};
  TIMESTAMPPQDIF timeStart = {0, 0.0};
  TIMESTAMPPQDIF timeTriggered = {0, 0.0};
  UINT4 triggerMethod = 0;
  REAL8 duration = -1.0;
  INT4 triggerChannelCount = -1;
  UINT4 triggerChannelIdx[4] = {0, 0, 0, 0};
  GUID disturbanceCategory = ID_DISTURB_1159_NONE;
};

struct PQDIFChannelInstInfo {
  UINT4 channelDefnIdx = 0xFFFFFFFFu;
  REAL8 frequency = -1.0;
  INT2 groupId = 0;
};

struct PQDIFSeriesInstInfo {
  REAL8 baseQuantity = -0.1;
  REAL8 scale = 0.0;
  REAL8 offset = 0.0;
  INT4 valueCount = -1;
  bool shared = false;
  UINT4 shareChannelIdx = kPqdifUnsetUint;
  UINT4 shareSeriesIdx = kPqdifUnsetUint;
  const REAL8* values = nullptr;
};

struct PQDIFSeriesRampInfo {
  REAL8 unused;
  REAL8 first;
  REAL8 step;
  INT4 count;
};

struct PQDIFSeriesShareInfo {
  INT4 shared;
  INT4 shareChannelIdx;
  INT4 shareSeriesIdx;
};

struct PQDIFSeriesArrayInfo {
  UINT4 unused1;
  const REAL8* values;
  UINT4 unused2;
  UINT4 count;
};

// One PQDIF file. Slots keep their order; the ReservedNN slots only return their constants.
class IPQDIFControl {
 public:
  virtual ~IPQDIFControl() = default;
  virtual bool Open(const char* path, int mode) = 0;
  virtual bool Close() = 0;
  virtual bool WriteContainer() = 0;
  virtual bool ReadContainer() = 0;
  virtual bool ContainerGetInfo(PQDIFContainerInfo* info) = 0;
  virtual bool ContainerSetInfo(const PQDIFContainerInfo* info) = 0;
  virtual bool RecordCreateContainer(const PQDIFContainerInfo* info) = 0;
  virtual bool WriteDataSource(int dsIdx) = 0;
  virtual int Reserved09() = 0;
  virtual bool Reserved10(int a) = 0;
  virtual int Reserved11() = 0;
  virtual bool Reserved12(int a, int b) = 0;
  virtual int DataSourceGetChannelDefnCount(int dsIdx) = 0;
  virtual int Reserved14(int a, int b) = 0;
  virtual bool Reserved15(int a, int b, int c) = 0;
  virtual int Reserved16(int a, int b) = 0;
  virtual int Reserved17(int a, int b, int c) = 0;
  virtual bool Reserved18(int a, int b, int c) = 0;
  virtual int Reserved19(int a, int b) = 0;
  virtual int RecordCreateDataSource(const PQDIFDataSourceInfo* info) = 0;
  virtual int DataSourceAddChannelDefn(int dsIdx, const PQDIFChannelDefnInfo* info) = 0;
  virtual int DataSourceAddSeriesDefn(int dsIdx, int chanIdx, const PQDIFSeriesDefnInfo* info) = 0;
  virtual int RecordCreateMonitorSettings(int dsIdx, const PQDIFMonitorSettingsInfo* info) = 0;
  virtual int MonitorSettingsAddChannelSetting(int dsIdx, int monIdx, const PQDIFChannelSettingInfo* info) = 0;
  virtual bool WriteMonitorSettings(int dsIdx, int monIdx) = 0;
  virtual bool WriteObservation(int dsIdx, int obsIdx) = 0;
  virtual bool Reserved27(int a) = 0;
  virtual int Reserved28() = 0;
  virtual bool Reserved29(int a, int b) = 0;
  virtual int Reserved30(int a) = 0;
  virtual bool Reserved31(int a, int b) = 0;
  virtual bool ObservationGetInfo(int dsIdx, int obsIdx, PQDIFObservationInfo* info) = 0;
  virtual int ObservationGetChannelCount(int dsIdx, int obsIdx) = 0;
  virtual bool ObservationGetChannelInfo(int dsIdx, int obsIdx, int chanInstIdx, PQDIFChannelInstInfo* info) = 0;
  virtual int ObservationGetSeriesCount(int dsIdx, int obsIdx, int chanInstIdx) = 0;
  virtual int Reserved36(int a, int b, int c) = 0;
  virtual bool Reserved37(int a, int b, int c) = 0;
  virtual bool Reserved38(int a, int b, int c) = 0;
  virtual int RecordCreateObservation(int dsIdx, const PQDIFObservationInfo* info) = 0;
  virtual int ObservationAddChannel(int dsIdx, int obsIdx, const PQDIFChannelInstInfo* info) = 0;
  virtual int ObservationAddSeriesInst(int dsIdx, int obsIdx, int chanInstIdx, const PQDIFSeriesInstInfo* info) = 0;
  virtual int ObservationAddSeriesInst(int dsIdx, int obsIdx, int chanInstIdx, const PQDIFSeriesRampInfo* info) = 0;
  virtual int ObservationAddSeriesInst(int dsIdx, int obsIdx, int chanInstIdx, const PQDIFSeriesShareInfo* info) = 0;
  virtual int ObservationAddSeriesInst(int dsIdx, int obsIdx, int chanInstIdx, const PQDIFSeriesArrayInfo* info) = 0;
  virtual bool ObservationGetSeriesShare(int dsIdx, int obsIdx, int chanInstIdx, int seriesIdx,
                                         PQDIFSeriesShareInfo* info) = 0;
};

extern "C" {
PQDIF_EXPORT IPQDIFControl* GetPQDIFControl();
PQDIF_EXPORT void ReleasePQDIFControl(IPQDIFControl* control);
// Now, in UTC + 8 hours (the hours are added to the seconds only, never carried into the day).
PQDIF_EXPORT TIMESTAMPPQDIF TimeNowTs();
// Conversions that add or remove no time-zone offset; always true.
PQDIF_EXPORT bool PQDIFStToTs(const SYSTEMTIME* st, TIMESTAMPPQDIF* ts);
PQDIF_EXPORT bool PQDIFTsToSt(const TIMESTAMPPQDIF* ts, SYSTEMTIME* st);
}
