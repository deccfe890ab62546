/*
 * Drives the writing of one file: Open() creates the pool, stream and processors, the create and
 * add calls build records from pooled elements, and the write calls send them to the stream. The
 * container goes to position 0 and must be written first; the other records are appended at the
 * end of the file. For each record the body is written before the header, because the header holds
 * the body size and the link to the next record. Close() ends the chain by setting the last link
 * to 0. A successful Open() keeps the lock until Close() leaves it.
 */
#include "Control.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "BodyWriter.h"
#include "Log.h"
#include "ObjectPool.h"
#include "RecordContainer.h"
#include "RecordDataSource.h"
#include "RecordMonitorSettings.h"
#include "RecordObservation.h"
#include "Stream.h"
#include "ce/text.h"

namespace {

// Calls of RecordCreateObservation, for its log line; every new control starts it again.
int32_t g_ObservationsCreated = 0;

// Compared with the algorithm from the container info; AppendRecord() deflates bodies only for
// this value.
constexpr UINT4 kCompAlgZlib = 1;
constexpr UINT4 kCompStyleRecordLevel = 2;

}  // namespace

// The counter is shared by all controls, so creating one also restarts the log numbering of any
// other in use.
PQDIF_Control::PQDIF_Control() { g_ObservationsCreated = 0; }

// Defined here because the unique_ptr members need the complete types. It neither ends the record
// chain nor leaves the lock, so an open file needs Close() first.
PQDIF_Control::~PQDIF_Control() = default;

// Cleanup for a failed Open(). It does not touch the lock, which each failing path has to leave
// itself.
void PQDIF_Control::DestroyFileObjects() {
  m_pProcessorNone.reset();
  m_pProcessorZlib.reset();
  m_pStream.reset();
  m_pPool.reset();
}

bool PQDIF_Control::Open(const char* path, int mode) {
  // Held on success until Close(), so another thread that calls Open() waits here; every failing
  // path must leave it.
  m_Lock.Enter();
  if (m_Open) {
    // A second Open would free the pool under the records of the open file.
    m_Lock.Leave();
    return false;
  }
  std::u16string wide;
  // The converted name is used only for the log. A null path is logged as empty and refused
  // further down.
  ce::Utf8ToUtf16(path ? path : "", &wide);
  PqdifLog("The FileName : %s\r\n", ce::ToUtf8(wide).c_str());
  if (mode == 0) {
    // Records are chained by file position and the compression of an existing file's records
    // is in its container body, which is not read back: appending could not link or encode
    // the new records as the file's readers expect.
    PqdifLog("[PQDIF_Control::Open] Appending to an existing file is not supported!\r\n");
    m_Lock.Leave();
    return false;
  }

  m_pPool.reset(new (std::nothrow) PQDObjectPool(this));
  if (!m_pPool) {
    PqdifLog(" [PQDIF_Control::Open]  创建对象池发生失败! \r\n");
    m_Lock.Leave();
    return false;
  }
  INT4 blockCapacity = 0, outputCapacity = 0;
  m_pPool->GetStreamBufferSizes(&blockCapacity, &outputCapacity);
  // The pool reports the block size first, while the constructor takes the output size first.
  m_pStream.reset(new (std::nothrow) PQDIF_S_FlatFile(outputCapacity, blockCapacity));
  if (!m_pStream) {
    PqdifLog("[PQDIF_Control::Open]  创建流处理对象失败!\r\n");
    DestroyFileObjects();
    m_Lock.Leave();
    return false;
  }
  // Only mode 1 creates a file. Other nonzero modes end here as a failure, after the pool and
  // stream have been made.
  const bool opened = path && mode == 1 && m_pStream->New(path);
  if (!opened) {
    PqdifLog("Create StreamObj failed!\r\n");
    DestroyFileObjects();
    m_Lock.Leave();
    return false;
  }
  m_pProcessorNone.reset(new (std::nothrow) PQDIF_ProcessorNone);
  m_pProcessorZlib.reset(new (std::nothrow) PQDIF_ProcessorZlib);
  if (!m_pProcessorNone || !m_pProcessorZlib) {
    PqdifLog("Create ProcessAlgObj failed!\r\n");
    DestroyFileObjects();
    m_Lock.Leave();
    return false;
  }
  PqdifLog("[PQDIF_Control::Open] File Success!\r\n");
  m_Open = true;
  return true;
}

// WriteRecordAt() links each record to its own end, where the next one would start. For the last
// record nothing follows, so its header is read back, given the link 0 and written again in place.
// With a last record from 500 to 1700, the link 1700 becomes 0, the value at which ReadContainer()
// stops.
bool PQDIF_Control::FixLastRecordLink() {
  if (!m_pStream->SeekPos(m_LastRecordPos)) return false;
  PQDIF_R_General* record = m_pPool->GetRecordObject(kRecordBlank);
  if (!record) return false;
  m_pStream->SetProcessor(m_pProcessorNone.get());
  // The header is read through the pool's value buffer, so this has to be set before ReadHeader().
  m_pStream->SetOutputBuffer(m_pPool->GetValueBuffer());
  bool ok = record->ReadHeader(m_pStream.get());
  if (ok) {
    record->SetNextPos(0);
    // Reading moved the position on; without this seek the header would not be written over the
    // old one.
    ok = m_pStream->SeekPos(m_LastRecordPos);
    m_pStream->SetProcessor(m_pProcessorNone.get());
    ok = ok && record->WriteHeader(m_pStream.get()) && m_pStream->Flush() == 0;
  }
  // The blank record is only borrowed and goes back to the pool whether or not the rewrite worked.
  m_pPool->ReleaseRecordObject(record);
  return ok;
}

// Returns false only when no file is open. A failed link rewrite is logged, and closing goes on.
bool PQDIF_Control::Close() {
  if (!m_Open) return false;
  // Needs the stream, a processor and the pool, so it runs before any of them is freed. With
  // m_LastRecordPos at -1 no record was written and there is no header to change.
  if (m_pStream->GetKind() == kStreamNew && m_LastRecordPos >= 0 && !FixLastRecordLink())
    PqdifLog(" [PQDIF_Control::Close()] 设置最后一个记录下一记录链接时出错!\r\n");
  // The usage figures are read while the pool still exists.
  PqdifLog("Collection Max Used : %d\r\n", m_pPool->GetCollectionHighWater());
  PqdifLog("Vector     Max Used : %d\r\n", m_pPool->GetVectorHighWater());
  PqdifLog("Vector     Big Used : %d\r\n", m_pPool->GetBigVectorHighWater());
  PqdifLog("Scalar     Max Used : %d\r\n", m_pPool->GetScalarHighWater());
  PqdifLog("VectorSize Big Used : %d\r\n", PQDObjectPool::GetMaxVectorBytes());
  PqdifLog("BufferSize Max Used : %d\r\n", PQDObjectPool::GetMaxBufferBytes());
  m_pStream.reset();
  m_pProcessorNone.reset();
  m_pProcessorZlib.reset();
  // Records belong to the pool, so they are handed back and their pointers cleared before the pool
  // is destroyed.
  m_pPool->ReleaseRecordObject(m_pRecordContainer);
  m_pPool->ReleaseRecordObject(m_pRecordDataSource);
  m_pPool->ReleaseRecordObject(m_pRecordMonSettings);
  m_pRecordContainer = m_pRecordDataSource = m_pRecordMonSettings = nullptr;
  m_pRecordObservation = nullptr;
  m_pPool.reset();
  PqdifLog("[PQDIF_Control::Close()] File Success!\r\n");
  m_Open = false;
  m_Lock.Leave();
  return true;
}

bool PQDIF_Control::AllocStreamBuffer() { return m_pStream && m_pStream->AllocBlockBuffer(); }

// Writes the body, works out its stored size from the stream position, then writes the header. The
// caller must have set the record's position. The failure texts may be null, in which case a
// failure is not logged.
bool PQDIF_Control::WriteRecordAt(PQDIF_R_General* record, bool compress, const char* bodyFailure,
                                  const char* headerFailure) {
  UINT4 position = 0;
  record->GetPosition(&position);
  m_pStream->SetProcessor(compress ? m_pProcessorZlib.get() : m_pProcessorNone.get());
  if (!record->WriteBody(m_pStream.get(), m_pPool->GetValueBuffer(), static_cast<INT4>(m_CompressionAlgorithm))) {
    if (bodyFailure) PqdifLog("%s", bodyFailure);
    return false;
  }
  UINT4 end = 0, headerSize = 0, bodySize = 0;
  m_pStream->GetPos(&end);
  record->GetSizes(&headerSize, &bodySize);
  // The size is measured after writing because compression changes it. A record at 500 with a
  // 64-byte header whose body ends at 1700 has a body size of 1136.
  record->SetSizes(headerSize, end - (position + headerSize));
  record->SetNextPos(end);
  // Headers are written plain even when the body is deflated, so the chain can be followed without
  // decompressing.
  m_pStream->SetProcessor(m_pProcessorNone.get());
  if (!record->WriteHeader(m_pStream.get())) {
    if (headerFailure) PqdifLog("%s", headerFailure);
    return false;
  }
  // Buffered writes reach the file here; a failure is a failed record.
  if (m_pStream->Flush() != 0) {
    if (headerFailure) PqdifLog("%s", headerFailure);
    return false;
  }
  return true;
}

// Writes the container uncompressed, since its body is what tells a reader how the other records
// are compressed. It must precede the appended records: in an empty file the first of those would
// land at position 0 and be overwritten here.
bool PQDIF_Control::WriteContainer() {
  if (!m_pStream || !m_pRecordContainer || !m_pRecordContainer->GetMainCollection()) return false;
  m_pStream->SeekPos(0);
  // Set only when nothing has been written yet, so writing the container again does not hide a
  // later last record from Close().
  if (m_LastRecordPos == -1) m_LastRecordPos = 0;
  m_pRecordContainer->SetPosition(0);
  return WriteRecordAt(m_pRecordContainer, false, "PQDIF_Control::WriteContainer -->WriteBody Return Failed! \r\n",
                       "PQDIF_Control::WriteContainer -->WriteHeader Return Failed! \r\n");
}

bool PQDIF_Control::AppendRecord(PQDIF_R_General* record, const char* bodyFailure, const char* headerFailure) {
  if (!record->GetMainCollection() || !m_pStream->SeekEnd()) return false;  // nothing to write
  UINT4 position = 0;
  m_pStream->GetPos(&position);
  // Remembered so that Close() can find the header whose link must become 0.
  m_LastRecordPos = static_cast<int32_t>(position);
  record->SetPosition(position);
  // Without a call to RecordCreateContainer() the algorithm is still the default 1, so the body is
  // deflated.
  return WriteRecordAt(record, m_CompressionAlgorithm == kCompAlgZlib, bodyFailure, headerFailure);
}

bool PQDIF_Control::WriteDataSource(int) {
  if (!m_pRecordDataSource || !m_pStream) return false;
  return AppendRecord(m_pRecordDataSource, "PQDIF_Control::WriteDataSource -->WriteBody Return Failed! \r\n",
                      "PQDIF_Control::WriteDataSource -->WriteHeader Return Failed! \r\n");
}

// One settings record is held at a time, so 0 is the only valid monIdx.
bool PQDIF_Control::WriteMonitorSettings(int, int monIdx) {
  if (monIdx != 0 || !m_pRecordMonSettings || !m_pStream) return false;
  return AppendRecord(m_pRecordMonSettings, "PQDIF_Control::WriteMonitorSettings -->WriteBody Return Failed! \r\n",
                      "PQDIF_Control::WriteMonitorSettings -->WriteHeader Return Failed! \r\n");
}

bool PQDIF_Control::WriteObservation(int, int obsIdx) {
  // Only the newest observation can be written, because creating another replaces the record
  // pointer. After three creations the count is 3 and only obsIdx 2 passes.
  if (obsIdx + 1 != m_ObservationCount || !m_pStream || !m_pRecordObservation) return false;
  if (!AppendRecord(m_pRecordObservation, nullptr, nullptr)) return false;
  // Done only after the record has reached the file, since the body is written from pooled
  // elements.
  m_pPool->ReleaseAllElements();
  return true;
}

// Follows the links from position 0 until a header carries the container tag, then reads that
// body. The result goes into the existing container record, so RecordCreateContainer() must have
// made one. A link of 0 ends the search with false.
bool PQDIF_Control::ReadContainer() {
  if (!m_pRecordContainer || !m_pStream) return false;
  m_pStream->SetOutputBuffer(m_pPool->GetValueBuffer());
  UINT4 p = 0;
  do {
    m_pStream->SeekPos(static_cast<INT4>(p));
    m_pStream->SetProcessor(m_pProcessorNone.get());
    if (!m_pRecordContainer->ReadHeader(m_pStream.get())) {
      PqdifLog(" [PQDIF_Control::ReadContainer()] ReadHeader Failed!");
      return false;
    }
    UINT4 next = 0;
    m_pRecordContainer->GetNextPos(&next);
    GUID tag{};
    m_pRecordContainer->GetTag(&tag);
    if (IsGuidEqual(tag, tagContainer)) return m_pRecordContainer->ReadBody(m_pStream.get());
    // Links only run forward; one that does not is a broken chain.
    if (next != 0 && next <= p) return false;
    p = next;
  } while (p != 0);
  return false;
}

bool PQDIF_Control::ContainerGetInfo(PQDIFContainerInfo* info) {
  // The wrapper lives only for this call; the record it is built on stays with the control.
  return m_pRecordContainer && info && PQDIF_R_Container(*m_pRecordContainer).GetInfo(info);
}

bool PQDIF_Control::ContainerSetInfo(const PQDIFContainerInfo* info) {
  return m_pRecordContainer && info && PQDIF_R_Container(*m_pRecordContainer).UpdateInfo(info);
}

// Stores the compression choice, then builds the container record with an empty main collection
// that SetInfo() fills. Nothing reaches the file before WriteContainer().
bool PQDIF_Control::RecordCreateContainer(const PQDIFContainerInfo* info) {
  if (!info || !m_pPool) return false;
  const PQDIFContainerInfo copy = *info;
  m_CompressionAlgorithm = copy.compressionAlgorithm;
  m_CompressionStyle = copy.compressionStyle;
  // Range check on the product: 1 * 2 = 2 and 64 * 2 = 128 pass, 64 * 4 = 256 is refused.
  if (m_CompressionAlgorithm * m_CompressionStyle > 128) {
    PqdifLog("创建Container时，从参数中获取到的压缩算法标识位错误，基础库退出.\r\n");
    return false;
  }
  if (m_CompressionAlgorithm == kCompAlgZlib && m_CompressionStyle == kCompStyleRecordLevel) AllocStreamBuffer();
  PQDIF_R_General* record = m_pPool->GetRecordObject(kRecordContainer);
  if (!record) return false;
  // Stored before the later steps so that Close() can release the record even if one of them
  // fails.
  m_pRecordContainer = record;
  auto* main = static_cast<PQDIF_E_Collection*>(m_pPool->GetElementObject(kElementCollection));
  if (!main) {
    PqdifLog("[PQDIF_Control::RecordCreateContainer] No Enough Collection!\r\n");
    return false;
  }
  if (!record->SetMainCollection(main)) {
    PqdifLog("RecordCreateContainer() -->SetMainCollection Return Failed!\r\n");
    return false;
  }
  if (!PQDIF_R_Container(*record).SetInfo(&copy)) {
    PqdifLog("RecordCreateContainer() -->setInfo Return Failed!\r\n");
    return false;
  }
  return true;
}

// Returns 0, the index of the single data source, or -1. Create it before the observations,
// because each one is given the current data source pointer when it begins.
int PQDIF_Control::RecordCreateDataSource(const PQDIFDataSourceInfo* info) {
  if (!info || !m_pPool) return -1;
  const PQDIFDataSourceInfo copy = *info;
  PQDIF_R_General* record = m_pPool->GetRecordObject(kRecordDataSource);
  if (!record) return -1;
  m_pRecordDataSource = record;
  auto* main = static_cast<PQDIF_E_Collection*>(m_pPool->GetElementObject(kElementCollection));
  if (!main) {
    PqdifLog("[PQDIF_Control::RecordCreateDataSource] No Enough Collection!\r\n");
    return -1;
  }
  record->SetMainCollection(main);
  if (!PQDIF_R_DataSource(*record).SetInfo(&copy)) {
    PqdifLog("RecordCreateDataSource() -->SetInfo Return Failed!\r\n");
    return -1;
  }
  return 0;
}

int PQDIF_Control::DataSourceGetChannelDefnCount(int) {
  return m_pRecordDataSource ? PQDIF_R_DataSource(*m_pRecordDataSource).GetChannelDefnCount() : -1;
}

int PQDIF_Control::DataSourceAddChannelDefn(int, const PQDIFChannelDefnInfo* info) {
  if (!m_pRecordDataSource || !info) return -1;
  return PQDIF_R_DataSource(*m_pRecordDataSource).AddChannelDefn(info);
}

int PQDIF_Control::DataSourceAddSeriesDefn(int, int chanIdx, const PQDIFSeriesDefnInfo* info) {
  if (!m_pRecordDataSource || !info) return -1;
  return PQDIF_R_DataSource(*m_pRecordDataSource).AddSeriesDefn2(chanIdx, info);
}

// Returns 0 on success, the index that the add and write calls for these settings then expect as
// monIdx.
int PQDIF_Control::RecordCreateMonitorSettings(int, const PQDIFMonitorSettingsInfo* info) {
  if (!m_pPool) return -1;
  PQDIF_R_General* record = m_pPool->GetRecordObject(kRecordMonitorSettings);
  if (!record) {
    PqdifLog("RecordCreateMonitorSettings() No Enough Record!\r\n");
    return -1;
  }
  m_pRecordMonSettings = record;
  auto* main = static_cast<PQDIF_E_Collection*>(m_pPool->GetElementObject(kElementCollection));
  if (!main) {
    PqdifLog("[PQDIF_Control::RecordCreateMonitorSettings] No Enough Collection!\r\n");
    return -1;
  }
  record->SetMainCollection(main);
  if (!PQDIF_R_MonitorSettings(*record).SetRecordBodyLevelOne(info)) {
    PqdifLog("RecordCreateMonitorSettings() -->SetRecordBodyLevelOne Return Failed!\r\n");
    return -1;
  }
  return 0;
}

int PQDIF_Control::MonitorSettingsAddChannelSetting(int, int monIdx, const PQDIFChannelSettingInfo* info) {
  if (!m_pRecordMonSettings || !info || monIdx != 0) return -1;
  return PQDIF_R_MonitorSettings(*m_pRecordMonSettings).AddChannelSetting(info);
}

int PQDIF_Control::RecordCreateObservation(int, const PQDIFObservationInfo* info) {
  if (!info) return -1;
  if (info->triggerMethod >= 5) {
    PqdifLog("创建Observation时，从参数中获取的通道触发方式非法，基础库退出.\r\n");
    return -1;
  }
  PqdifLog("Observation -> Create Observation Successed idx :%d\r\n", g_ObservationsCreated);
  ++g_ObservationsCreated;
  const PQDIFObservationInfo copy = *info;
  if (!m_pPool) return -1;
  // Only methods 1 (channel) and 2 (periodic) build an observation. 0, 3 and 4 pass the range
  // check above but still return -1.
  if (copy.triggerMethod == 1) return RecordCreateChannelTriggerObs(&copy);
  if (copy.triggerMethod == 2) return RecordCreatePeriodicTriggerObs(&copy);
  return -1;
}

// Makes a fresh observation the current one; the get and add calls work on it from now on. The
// caller must have checked m_pPool.
PQDIF_R_Observation* PQDIF_Control::BeginObservation() {
  m_pRecordObservation = m_pPool->GetObservationObject();
  PQDIF_ASSERT(m_pRecordObservation != 0);
  m_pRecordObservation->SetDataSource(m_pRecordDataSource);
  return m_pRecordObservation;
}

// Lets SetInfo() fill the main collection, whereas the channel-triggered variant writes each tag
// itself.
int PQDIF_Control::RecordCreatePeriodicTriggerObs(const PQDIFObservationInfo* info) {
  PQDIF_R_Observation* obs = BeginObservation();
  auto* main = static_cast<PQDIF_E_Collection*>(m_pPool->GetElementObject(kElementCollection));
  if (!main) {
    PqdifLog("[PQDIF_Control::RecordCreatePeriodicTriggerObs] No Enough Collection!\r\n");
    return -1;
  }
  obs->SetMainCollection(main);
  if (!obs->SetInfo(info)) {
    PqdifLog("RecordCreatePeriodicTriggerObs() -->SetInfo Return Failed!\r\n");
    return -1;
  }
  obs->SetTriggerMethod(&info->triggerMethod);
  // The count rises only on success, so a failed attempt uses up no index. The first observation
  // makes it 1 and returns 0.
  return ++m_ObservationCount - 1;
}

// Fills the main collection tag by tag and attaches it to the observation only at the end. Until
// then nothing else holds it, so the failing paths below release it themselves.
int PQDIF_Control::RecordCreateChannelTriggerObs(const PQDIFObservationInfo* info) {
  PQDIF_R_Observation* obs = BeginObservation();
  auto* main = static_cast<PQDIF_E_Collection*>(m_pPool->GetElementObject(kElementCollection));
  if (!main) {
    PqdifLog("[PQDIF_Control::RecordCreateChannelTriggerObs] No Enough Collection!\r\n");
    return -1;
  }
  // Reads at most 255 characters, so a name without a terminator cannot run on.
  main->SetVectorString(tagObservationName, std::string(info->name, strnlen(info->name, 255)).c_str(), true);
  main->SetScalarTimeStamp(tagTimeCreate, info->timeCreate, true);
  main->SetScalarTimeStamp(tagTimeStart, info->timeStart, true);
  main->SetScalarUINT4(tagTriggerMethodID, info->triggerMethod, true);
  main->SetScalarTimeStamp(tagTimeTriggered, info->timeTriggered, true);
  // The duration is optional: with 0 or a negative value the tag is left out.
  if (info->duration > 0.0) main->SetScalarREAL8(tagCharactDuration, info->duration, true);
  main->SetScalarGUID(tagDisturbanceCategoryID, info->disturbanceCategory, true);
  if (info->triggerChannelCount > 0) {
    auto* vector = static_cast<PQDIF_E_Vector*>(m_pPool->GetElementObject(kElementVector));
    if (!vector) {
      PqdifLog("[PQDIF_Control::RecordCreateChannelTriggerObs] No Enough Vector!\r\n");
      m_pPool->ReleaseElementObject(main);
      return -1;
    }
    vector->SetTag(tagChannelTriggerIdx);
    vector->SetPhysicalType(ID_PHYS_TYPE_UNS_INTEGER4);
    // At most four trigger channels are written; a count of 6 stores the first 4.
    vector->SetValuesUINT4(info->triggerChannelIdx, std::min(info->triggerChannelCount, 4));
    main->Add(vector);
  }
  auto* instances = static_cast<PQDIF_E_Collection*>(m_pPool->GetElementObject(kElementCollection));
  if (!instances) {
    PqdifLog("[PQDIF_Control::RecordCreateChannelTriggerObs] No Enough Big Collection!\r\n");
    m_pPool->ReleaseElementObject(main);
    return -1;
  }
  instances->SetTag(tagChannelInstances);
  // The collection for channel instances is present from the start, even while it is empty.
  main->Add(instances);
  obs->SetMainCollection(main);
  obs->SetTriggerMethod(&info->triggerMethod);
  return ++m_ObservationCount - 1;
}

// Both indexes are ignored: the answer comes from the current observation, as in the other
// observation getters.
bool PQDIF_Control::ObservationGetInfo(int, int, PQDIFObservationInfo* info) {
  return m_pRecordObservation && info && m_pRecordObservation->GetInfo(info);
}

int PQDIF_Control::ObservationGetChannelCount(int, int) {
  return m_pRecordObservation ? m_pRecordObservation->GetChannelCount() : 0;
}

bool PQDIF_Control::ObservationGetChannelInfo(int, int, int chanInstIdx, PQDIFChannelInstInfo* info) {
  if (!m_pRecordObservation || !info) return false;
  // The return value depends on this lookup alone; the frequency and group are requested even if
  // it fails.
  const bool found = m_pRecordObservation->GetChannelDefnIdx(chanInstIdx, &info->channelDefnIdx);
  m_pRecordObservation->GetChannelFrequencyAndGroup(chanInstIdx, &info->frequency, &info->groupId);
  return found;
}

int PQDIF_Control::ObservationGetSeriesCount(int, int, int chanInstIdx) {
  return m_pRecordObservation ? m_pRecordObservation->GetSeriesCount(chanInstIdx) : 0;
}

int PQDIF_Control::ObservationAddChannel(int, int, const PQDIFChannelInstInfo* info) {
  return m_pRecordObservation ? m_pRecordObservation->AddChannel(info) : -1;
}

// Accepts only the newest observation's index, while the ramp, share and array overloads ignore
// obsIdx and use the current one.
int PQDIF_Control::ObservationAddSeriesInst(int, int obsIdx, int chanInstIdx, const PQDIFSeriesInstInfo* info) {
  if (!m_pRecordObservation || !info || obsIdx + 1 != m_ObservationCount) return -1;
  return m_pRecordObservation->AddSeriesInst(chanInstIdx, info);
}

// Takes a vector from the pool, lets fill load it and adds it to the channel instance. Once added,
// the vector stays with the observation; on any failure it goes back to the pool and the result is
// -1.
template <class Fill>
int PQDIF_Control::AddVectorSeries(int chanInstIdx, Fill fill) {
  auto* vector = static_cast<PQDIF_E_Vector*>(m_pPool->GetElementObject(kElementVector));
  if (!vector) {
    PqdifLog("[PQDIF_Control::ObservationAddSeriesInst] No Enough Vector!\r\n");
    return -1;
  }
  // Values that do not fit are refused, not written as a short or empty series.
  const int index = fill(vector) ? m_pRecordObservation->AddSeriesVector(chanInstIdx, vector) : -1;
  if (index < 0) m_pPool->ReleaseElementObject(vector);
  return index;
}

// Expands a ramp into stored values: first 10, step 0.5 and count 3 give 10, 10.5 and 11. Each
// value is computed from its index, so rounding errors do not add up.
int PQDIF_Control::ObservationAddSeriesInst(int, int, int chanInstIdx, const PQDIFSeriesRampInfo* info) {
  if (!m_pRecordObservation || !info) return -1;
  return AddVectorSeries(chanInstIdx, [info](PQDIF_E_Vector* vector) {
    vector->SetPhysicalType(ID_PHYS_TYPE_REAL8);
    // A negative count becomes 0, and the loop then does not run.
    bool ok = vector->SetCount(std::max(info->count, 0));
    for (INT4 i = 0; ok && i < info->count; ++i)
      ok = vector->SetValueREAL8(i, info->first + static_cast<double>(i) * info->step) != 0;
    return ok;
  });
}

// Takes no vector from the pool: only the channel and series index of the shared series are passed
// on.
int PQDIF_Control::ObservationAddSeriesInst(int, int, int chanInstIdx, const PQDIFSeriesShareInfo* info) {
  if (!m_pRecordObservation || !info) return -1;
  return m_pRecordObservation->AddSeriesShared(chanInstIdx, static_cast<UINT4>(info->shareChannelIdx),
                                               static_cast<UINT4>(info->shareSeriesIdx));
}

// If SetValuesREAL8() refuses the values, AddVectorSeries() returns the vector to the pool and the
// result is -1.
int PQDIF_Control::ObservationAddSeriesInst(int, int, int chanInstIdx, const PQDIFSeriesArrayInfo* info) {
  if (!m_pRecordObservation || !info) return -1;
  return AddVectorSeries(chanInstIdx, [info](PQDIF_E_Vector* vector) {
    return vector->SetValuesREAL8(info->values, static_cast<INT4>(info->count));
  });
}

bool PQDIF_Control::ObservationGetSeriesShare(int, int, int chanInstIdx, int seriesIdx, PQDIFSeriesShareInfo* info) {
  return m_pRecordObservation && info && m_pRecordObservation->GetSeriesShare(chanInstIdx, seriesIdx, info);
}

extern "C" {

// Returns null when memory runs out. The caller owns the control and gives it back through
// ReleasePQDIFControl().
IPQDIFControl* GetPQDIFControl() {
  auto* control = new (std::nothrow) PQDIF_Control;
  if (control) PqdifLog("[GetPQDIFControl()] Success!\r\n");
  return control;
}

// Accepts null, as delete does. An open file must be closed first, because deleting the control
// does not run Close().
void ReleasePQDIFControl(IPQDIFControl* control) {
  delete control;
  PqdifLog("[ReleasePQDIFControl()] Success!\r\n");
}

}  // extern "C"
