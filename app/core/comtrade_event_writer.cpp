#include "core/comtrade_event_writer.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include <comtrade.h>

#include "ce/debug.h"
#include "foundation/conversions.h"
#include "core/data_center_interfaces.h"
#include "foundation/ini_file.h"
#include "foundation/module_paths.h"
#include "recording/comtrade_cleanup.h"
#include "recording/record_cleanup.h"
#include "recording/storage_folder.h"
#include "foundation/storage_device.h"
#include "foundation/system_helpers.h"

namespace {

constexpr int32_t kComtradeBufferSize = 1048576;
constexpr const char* kChannelIds[CComtradeEventWriter::kChannels] = {"Ua", "Ub", "Uc", "Ia", "Ib", "Ic"};
constexpr const char* kPhases[CComtradeEventWriter::kChannels] = {"A", "B", "C", "A", "B", "C"};

// The time multiplier of a set whose samples span `span` microseconds and are placed by their
// time stamps: the configured one, or the smallest whole number of microseconds that keeps every
// stamp within its 32 bits.
float StampMultiplier(float configured, double span) {
  constexpr double kMaxStamp = 4294967294.0;
  const double multiplier = configured > 0 ? configured : 1.0;
  return static_cast<float>(span / multiplier > kMaxStamp ? std::ceil(span / kMaxStamp) : multiplier);
}

void ReleaseComtrade(IComtrade* object) {
  if (object == nullptr) return;
  object->Release();
  delete object;
}

}  // namespace

int LoadComtradeSettings(const std::string& iniPath, ComtradeSettings* out) {
  CIniFile ini;
  if (!ini.Load(iniPath, 0)) return 0;
  constexpr std::string_view kSection = "Comtrade";
  ComtradeSettings s;
  long value = 0;
  double real = 0;
  ini.GetString(kSection, "stationName", &s.stationName, "");
  ini.GetString(kSection, "recDevId", &s.recDevId, "");
  ini.GetLong(kSection, "revYear", &value, 0);
  s.revYear = static_cast<int32_t>(value);
  ini.GetLong(kSection, "analogChannelsNum", &value, 0);
  s.analogChannelsNum = static_cast<int32_t>(value);
  ini.GetDouble(kSection, "IF", &real, 0);
  s.lineFrequency = static_cast<float>(real);
  ini.GetLong(kSection, "nRates", &value, 0);
  s.nRates = static_cast<int32_t>(value);
  ini.GetLong(kSection, "sampleRates", &value, 0);
  s.sampleRates = static_cast<int32_t>(value);
  ini.GetString(kSection, "dataFileType", &s.dataFileType, "");
  ini.GetDouble(kSection, "timemult", &real, 0);
  s.timeMultiplier = static_cast<float>(real);
  ini.GetString(kSection, "volChannelUnit", &s.volChannelUnit, "");
  ini.GetString(kSection, "curChannelUnit", &s.curChannelUnit, "");
  ini.GetString(kSection, "IEDName", &s.iedName, "");
  ini.GetString(kSection, "LDName", &s.ldName, "");
  *out = std::move(s);
  return 1;
}

std::string FormatComtradeInfo(int phase, int kind, int pre, int post, int mwl) {
  char counts[96];
  std::snprintf(counts, sizeof counts, "BWL=%d\r\nEWL=%d\r\nMWL=%d\r\n", pre, post, mwl);
  const std::string text = "[ComtradeEvent]\r\n;事件通道: 0-A,1-B,2-C\r\nEventChannel=" + std::to_string(phase) +
                           "\r\n;告警类型: 1-暂升,2-暂降,3-中断,4-电流冲击\r\nEventType=" + std::to_string(kind) +
                           "\r\n;波形前后完整半波个数\r\n" + counts;
  return ToNarrowString(text);
}

int EnsureExportFolders() {
  const std::string exportDir = GetStorageCardPath() + "export/";
  int ok = EnsureFolder(exportDir) ? 1 : 0;
  for (const char* sub : {"COMTRADE", "Statistics", "WaveRecord", "SOE"}) {
    if (!EnsureFolder(exportDir + sub)) ok = 0;
  }
  return ok;
}

CComtradeEventWriter::CComtradeEventWriter(CStorageDevice* storage)
    : m_Storage(storage), m_Comtrade(nullptr, ReleaseComtrade) {}

CComtradeEventWriter::~CComtradeEventWriter() { Stop(); }

int CComtradeEventWriter::Init(const ComtradeSettings& settings) {
  m_Settings = settings;
  m_Comtrade.reset(IComtrade::CreateObject());
  if (!m_Comtrade || !m_Comtrade->Init(nullptr, kComtradeBufferSize)) {
    WriteSysLog("cannot create the COMTRADE object", 1);
    m_Comtrade.reset();
    return 0;
  }
  ApplySettings();
  return 1;
}

void CComtradeEventWriter::SetScale(float voltLsb, float ptRatio, float curLsb, float ctRatio) {
  CAutoLock guard(&m_ParamLock);
  m_VoltageScale = voltLsb * ptRatio;
  m_CurrentScale = curLsb * ctRatio;
}

void CComtradeEventWriter::SetLatestBeginTime(const SYSTEMTIME& time) {
  CAutoLock guard(&m_ParamLock);
  m_LatestBeginTime = time;
}

void CComtradeEventWriter::ApplySettings() {
  IComtrade* c = m_Comtrade.get();
  c->SetStationName(m_Settings.stationName);
  c->SetRecDevId(m_Settings.recDevId);
  c->SetRevisionYear(m_Settings.revYear);
  c->SetLineFrequency(m_Settings.lineFrequency);
  c->SetFileType(0);
  c->SetTimeMultiplier(m_Settings.timeMultiplier);
  c->SetChannelCount(m_Settings.analogChannelsNum, 0);
  float voltageScale, currentScale;
  {
    CAutoLock guard(&m_ParamLock);
    voltageScale = m_VoltageScale;
    currentScale = m_CurrentScale;
  }
  for (int i = 0; i < kChannels; ++i) {
    ComtradeAnalogChannel channel;
    channel.index = i + 1;
    channel.channelId = kChannelIds[i];
    channel.phase = kPhases[i];
    channel.unit = i < 3 ? m_Settings.volChannelUnit : m_Settings.curChannelUnit;
    channel.a = i < 3 ? voltageScale : currentScale;
    channel.min = -32767;
    channel.max = 32767;
    channel.primary = 1.0f;
    channel.secondary = 1.0f;
    c->SetAnalogChannel(i, &channel);
  }
}

void CComtradeEventWriter::Put(ComtradeEventRecord&& record) {
  ce::DebugOutput("MSG PutComtradeEvent \r\n");
  {
    CAutoLock guard(&m_QueueLock);
    if (!m_Storage->IsMemoryEnough(0)) {
      WriteSysLog("no enough memory, discard comtrade data", 1);
      CompactHeap();
      return;
    }
    m_Incoming.push_back(std::move(record));
  }
  m_Event.Set();
}

int CComtradeEventWriter::Start() {
  m_Running = 1;
  if (!m_Thread.Start([this] { WriterProc(); }, "WriteComtradeProc")) {
    m_Running = 0;
    return 0;
  }
  return 1;
}

void CComtradeEventWriter::Stop() {
  if (!m_Thread.Running()) return;
  m_Running = 0;
  m_Event.Set();
  m_Thread.Join();
}

int CComtradeEventWriter::Pop(ComtradeEventRecord* record) {
  if (m_Working.empty()) {
    CAutoLock guard(&m_QueueLock);
    if (m_Incoming.empty()) return 0;
    std::swap(m_Incoming, m_Working);
  }
  *record = std::move(m_Working.front());
  m_Working.pop_front();
  return 1;
}

void CComtradeEventWriter::WriterProc() {
  ce::DebugOutput("WriteComtradeProc TID:" + std::to_string(gettid()) + "\r\n");
  while (true) {
    if (m_Event.Wait() != ce::WaitResult::Signaled) break;
    const bool stopping = !m_Running;
    ComtradeEventRecord record;
    // At shutdown too every queued event is written.
    while (Pop(&record)) {
      CDataEventSink* sink = m_Sink;
      if (sink != nullptr) sink->OnComtradeWriteBegin(record.kind);
      Write(record);
      if (sink != nullptr) sink->OnComtradeWriteEnd(record.kind);
    }
    if (stopping) break;
  }
}

std::string CComtradeEventWriter::NextFileName(const ComtradeEventRecord& record) {
  SYSTEMTIME t;
  if (record.kind == kEventSurge) {
    // Current events are named from their own trigger time.
    t = record.triggerTime;
  } else {
    // Two sets with the same begin time get names 1 ms apart.
    CAutoLock guard(&m_ParamLock);
    if (m_LatestBeginTime.wMilliseconds != 0) --m_LatestBeginTime.wMilliseconds;
    t = m_LatestBeginTime;
  }
  char name[256];
  std::snprintf(name, sizeof name, "%s_%s_%d_%04d%02d%02d_%02d%02d%02d_%03d", m_Settings.iedName.c_str(),
                m_Settings.ldName.c_str(), record.recordNumber, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond, t.wMilliseconds);
  return name;
}

int CComtradeEventWriter::Write(const ComtradeEventRecord& record) {
  if (!m_Comtrade) return 0;
  if (m_Settings.sampleRates <= 0 || m_Settings.analogChannelsNum != kChannels) {
    WriteSysLog("COMTRADE settings refused: sampleRates " + std::to_string(m_Settings.sampleRates) +
                    ", analogChannelsNum " + std::to_string(m_Settings.analogChannelsNum),
                1);
    return 0;
  }
  // A long event's middle lies before its last slots; the samples after it are placed at their
  // time.
  const int32_t tail = kEventTailSlots + record.post;
  if (record.slotTotal <= 0 || record.slotTotal > kEventSlots || record.longCount < 0 ||
      (record.longCount > 0 && record.slotTotal <= tail)) {
    WriteSysLog("COMTRADE event with " + std::to_string(record.slotTotal) + " slots and a middle of " +
                    std::to_string(record.longCount) + " refused",
                1);
    return 0;
  }
  EnsureExportFolders();
  if (!CheckDiskFreeSpace()) StartRecordCleanup();
  const std::string folder = GetStorageCardPath() + "export/COMTRADE/";
  if (!EnsureFolder(folder)) return 0;
  DeleteOldestComtradeEvents(folder, 1);
  const std::string name = NextFileName(record);

  ApplySettings();
  IComtrade* c = m_Comtrade.get();
  c->SetFileName("", folder + name);
  c->SetStartTime(&record.firstSampleTime);
  c->SetTriggerTime(&record.triggerTime);
  // The channels' samples from slot `first` on.
  const auto attach = [&](int32_t first) {
    for (int p = 0; p < 3; ++p) {
      for (int k = 0; k < 2; ++k) {
        ComtradeChannelData data;
        data.data = const_cast<int16_t*>(record.wave[k][p].data()) + first * kSlotSamples;
        data.stride = sizeof(int16_t);
        c->SetAnalogData(p + 3 * k, &data);
      }
    }
  };
  const auto rate = static_cast<float>(m_Settings.sampleRates);
  const double slotTime = kSlotSamples * 1e6 / rate;  // microseconds
  attach(0);
  if (record.longCount == 0) {
    c->AppendSamples(rate, record.slotTotal * kSlotSamples, 1);
  } else {
    const int32_t head = record.slotTotal - tail;
    c->SetTimeMultiplier(StampMultiplier(m_Settings.timeMultiplier,
                                         (static_cast<double>(record.slotTotal) + record.longCount) * slotTime));
    c->AppendSamplesAt(rate, head * kSlotSamples, 0.0, 1);
    attach(head);
    c->AppendSamplesAt(rate, tail * kSlotSamples, (static_cast<double>(head) + record.longCount) * slotTime, 0);
  }
  ComtradeSampleRate written;
  if (c->GetSampleRate(0, &written) != 1 || written.endSample != record.slotTotal * kSlotSamples) {
    WriteSysLog("COMTRADE event " + name + ": samples refused, not saved", 1);
    return 0;
  }
  if (!c->Save()) {
    WriteSysLog("COMTRADE event " + name + " not saved", 1);
    return 0;
  }

  const std::string infoFolder = GetStorageCardPath() + "COMTRADE_INFO/";
  if (EnsureFolder(infoFolder)) {
    const int mwl = record.slotTotal + record.longCount - record.pre - record.post - 1;
    const std::string text = FormatComtradeInfo(record.phase, record.kind, record.pre, record.post, mwl);
    std::ofstream out(infoFolder + name + ".INF", std::ios::binary | std::ios::trunc);
    if (!(out << text)) WriteSysLog("cannot write " + infoFolder + name + ".INF", 1);
  }
  if (m_WrittenHook) m_WrittenHook();
  return 1;
}
