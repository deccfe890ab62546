// PQDIF_Control: one PQDIF file behind IPQDIFControl. Owns the stream, the two processors, the
// object pool and the records being built while the file is open.
#pragma once
#include <memory>

#include "ce/sync.h"
#include "pqdif.h"

// Forward declarations suffice for the unique_ptr members because the constructor and destructor
// are defined in the source file.
class PQDIF_S_FlatFile;
class PQDIF_Processor;
class PQDObjectPool;
class PQDIF_R_General;
class PQDIF_R_Observation;

// Holds at most one current record of each kind. Creating another observation replaces the current
// one, so each is written before the next is begun.
class PQDIF_Control final : public IPQDIFControl {
 public:
  PQDIF_Control();
  ~PQDIF_Control() override;

  bool Open(const char* path, int mode) override;
  bool Close() override;
  bool WriteContainer() override;
  bool ReadContainer() override;
  bool ContainerGetInfo(PQDIFContainerInfo* info) override;
  bool ContainerSetInfo(const PQDIFContainerInfo* info) override;
  bool RecordCreateContainer(const PQDIFContainerInfo* info) override;
  bool WriteDataSource(int dsIdx) override;
  // The ReservedNN methods do nothing and return fixed values, which differ between them: true,
  // false, 0 or -1. The number is the method's place counted from Open() as 1, so
  // WriteDataSource() is 8 and this one 9.
  int Reserved09() override { return 0; }
  bool Reserved10(int) override { return true; }
  int Reserved11() override { return 0; }
  bool Reserved12(int, int) override { return true; }
  int DataSourceGetChannelDefnCount(int dsIdx) override;
  int Reserved14(int, int) override { return 0; }
  bool Reserved15(int, int, int) override { return true; }
  int Reserved16(int, int) override { return 0; }
  int Reserved17(int, int, int) override { return 0; }
  bool Reserved18(int, int, int) override { return true; }
  int Reserved19(int, int) override { return 0; }
  int RecordCreateDataSource(const PQDIFDataSourceInfo* info) override;
  int DataSourceAddChannelDefn(int dsIdx, const PQDIFChannelDefnInfo* info) override;
  int DataSourceAddSeriesDefn(int dsIdx, int chanIdx, const PQDIFSeriesDefnInfo* info) override;
  int RecordCreateMonitorSettings(int dsIdx, const PQDIFMonitorSettingsInfo* info) override;
  int MonitorSettingsAddChannelSetting(int dsIdx, int monIdx, const PQDIFChannelSettingInfo* info) override;
  bool WriteMonitorSettings(int dsIdx, int monIdx) override;
  bool WriteObservation(int dsIdx, int obsIdx) override;
  bool Reserved27(int) override { return false; }
  int Reserved28() override { return 0; }
  bool Reserved29(int, int) override { return true; }
  int Reserved30(int) override { return -1; }
  bool Reserved31(int, int) override { return false; }
  bool ObservationGetInfo(int dsIdx, int obsIdx, PQDIFObservationInfo* info) override;
  int ObservationGetChannelCount(int dsIdx, int obsIdx) override;
  bool ObservationGetChannelInfo(int dsIdx, int obsIdx, int chanInstIdx, PQDIFChannelInstInfo* info) override;
  int ObservationGetSeriesCount(int dsIdx, int obsIdx, int chanInstIdx) override;
  int Reserved36(int, int, int) override { return 0; }
  bool Reserved37(int, int, int) override { return true; }
  bool Reserved38(int, int, int) override { return true; }
  int RecordCreateObservation(int dsIdx, const PQDIFObservationInfo* info) override;
  int ObservationAddChannel(int dsIdx, int obsIdx, const PQDIFChannelInstInfo* info) override;
  int ObservationAddSeriesInst(int dsIdx, int obsIdx, int chanInstIdx, const PQDIFSeriesInstInfo* info) override;
  int ObservationAddSeriesInst(int dsIdx, int obsIdx, int chanInstIdx, const PQDIFSeriesRampInfo* info) override;
  int ObservationAddSeriesInst(int dsIdx, int obsIdx, int chanInstIdx, const PQDIFSeriesShareInfo* info) override;
  int ObservationAddSeriesInst(int dsIdx, int obsIdx, int chanInstIdx, const PQDIFSeriesArrayInfo* info) override;
  bool ObservationGetSeriesShare(int dsIdx, int obsIdx, int chanInstIdx, int seriesIdx,
                                 PQDIFSeriesShareInfo* info) override;

  // Null while no file is open. The control keeps ownership, and Close() destroys the pool.
  PQDObjectPool* GetObjectPool() { return m_pPool.get(); }
  bool AllocStreamBuffer();
  // Works on the open stream and pool without checking them, so it may only run before Close()
  // frees them.
  bool FixLastRecordLink();
  // Both variants expect m_pPool to exist; RecordCreateObservation() checks it before choosing
  // one.
  int RecordCreateChannelTriggerObs(const PQDIFObservationInfo* info);
  int RecordCreatePeriodicTriggerObs(const PQDIFObservationInfo* info);

 private:
  // Appends a record at the end of the file: body, then header; the failure texts name the caller.
  bool AppendRecord(PQDIF_R_General* record, const char* bodyFailure, const char* headerFailure);
  // Expects the record's position to be set already: 0 for the container, the end of the file for
  // the others.
  bool WriteRecordAt(PQDIF_R_General* record, bool compress, const char* bodyFailure, const char* headerFailure);
  PQDIF_R_Observation* BeginObservation();
  // A series of the newest observation from a vector that `fill` gives its values.
  template <class Fill>
  int AddVectorSeries(int chanInstIdx, Fill fill);
  void DestroyFileObjects();

  std::unique_ptr<PQDIF_S_FlatFile> m_pStream;
  std::unique_ptr<PQDIF_Processor> m_pProcessorNone;
  std::unique_ptr<PQDIF_Processor> m_pProcessorZlib;
  // File position of the last record's header, or -1 before any write. Close() uses it to end the
  // chain.
  int32_t m_LastRecordPos = -1;
  // Entered by Open() and left by Close(), so it stays held for as long as the file is open. The
  // other methods do not take it.
  ce::CriticalSection m_Lock;
  // The defaults match the zlib and record-level constants, so appended bodies are deflated unless
  // the container info says otherwise.
  UINT4 m_CompressionAlgorithm = 1;
  UINT4 m_CompressionStyle = 2;
  // Number of observations created successfully; the newest has index m_ObservationCount - 1.
  int32_t m_ObservationCount = 0;
  // The record pointers are borrowed from m_pPool and are valid only while it exists. Null means
  // that no such record has been created.
  PQDIF_R_General* m_pRecordContainer = nullptr;
  PQDIF_R_General* m_pRecordDataSource = nullptr;
  PQDIF_R_Observation* m_pRecordObservation = nullptr;
  PQDIF_R_General* m_pRecordMonSettings = nullptr;
  // Must outlive the use of each record and element taken from it, so Close() frees it after
  // clearing the record pointers.
  std::unique_ptr<PQDObjectPool> m_pPool;
  // Set as the last step of a successful Open(). It makes a second Open() fail and lets Close()
  // return early without leaving a lock it does not hold.
  bool m_Open = false;
};
