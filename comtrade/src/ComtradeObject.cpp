#include "ComtradeObject.h"

#include <ce/debug.h>
#include <ce/text.h>
#include <unistd.h>

#include <cmath>
#include <new>

#include "CodePage.h"
#include "ComtradeFiles.h"
#include "DatRecord.h"

namespace orvex {
namespace {

constexpr int32_t kOwnBufferSize = 1048576;
constexpr const char* kDefaultBase = "/default";
// The largest time stamp of a data file without a fixed rate (all ones marks a missing stamp).
constexpr uint64_t kMaxTimedStamp = 0xFFFFFFFEu;

void Log(const std::string& text) { ce::DebugOutput("[Orvex] " + text + "\r\n"); }

template <typename T>
bool InRange(int32_t index, const std::vector<T>& v) {
  return index >= 0 && static_cast<size_t>(index) < v.size();
}

}  // namespace

CComtrade::~CComtrade() { Release(); }

void CComtrade::FreeOwnBuffer() {
  if (!m_CallerBuffer) delete[] m_Buffer;
  m_Buffer = nullptr;
  m_CallerBuffer = false;
  m_BufferSize = 0;
  m_BufferFill = 0;
  m_FlushThreshold = 0;
}

int CComtrade::Init(void* buffer, int32_t size) {
  FreeOwnBuffer();
  if (buffer != nullptr) {
    if (size <= 0) {
      Log("CComtrade::Init: caller buffer without a size");
      return 0;
    }
    m_CallerBuffer = true;
    m_Buffer = static_cast<uint8_t*>(buffer);
    m_BufferSize = size;
  } else {
    m_Buffer = new (std::nothrow) uint8_t[kOwnBufferSize];
    if (m_Buffer == nullptr) return 0;
    m_BufferSize = kOwnBufferSize;
  }
  m_FlushThreshold = m_BufferSize / 4 * 3;

  m_Header.stationName.clear();
  m_Header.recDevId.clear();
  m_Header.revisionYear = 1999;
  m_Header.lineFrequency = 50.0f;
  m_Header.timeMultiplier = 1.0f;
  m_Header.startTime = SYSTEMTIME{};
  m_Header.triggerTime = SYSTEMTIME{};
  m_Header.fileType = 0;
  m_DataFileState = kDatIdle;

  for (bool& changed : m_SectionChanged) changed = true;
  m_WrittenCount = 0;
  m_PendingCount = 0;
  m_SampleRate = 0;

  SetFileName("", kDefaultBase);
  return 1;
}

void CComtrade::Release() {
  m_Header.analog.clear();
  m_Header.digital.clear();
  m_Header.rates.clear();
  m_AnalogData.clear();
  m_DigitalData.clear();
  FreeOwnBuffer();
}

void CComtrade::SetFileName(const std::string& folder, const std::string& name) {
  const std::string base = folder + name;
  m_CfgPath = base + ".CFG";
  m_DatPath = base + ".DAT";
  m_InfPath = base + ".INF";
  m_WrittenCount = 0;
  m_InfText.clear();
}

void CComtrade::SetChannelCount(int32_t analog, int32_t digital) {
  if (analog < 0 || digital < 0 || analog > kMaxChannels || digital > kMaxChannels) {
    Log("CComtrade::SetChannelCount: counts outside 0.." + std::to_string(kMaxChannels));
    return;
  }
  if (static_cast<size_t>(analog) == m_Header.analog.size() && static_cast<size_t>(digital) == m_Header.digital.size())
    return;
  m_Header.analog.assign(static_cast<size_t>(analog), ComtradeAnalogChannel{});
  m_Header.digital.assign(static_cast<size_t>(digital), ComtradeDigitalChannel{});
  m_AnalogData.assign(static_cast<size_t>(analog), ComtradeChannelData{});
  m_DigitalData.assign(static_cast<size_t>(digital), ComtradeChannelData{});
  // The CFG must list the new channels even when no channel record is set afterwards.
  m_SectionChanged[kChannels] = true;
}

void CComtrade::GetChannelCount(int32_t* analog, int32_t* digital) {
  *analog = static_cast<int32_t>(m_Header.analog.size());
  *digital = static_cast<int32_t>(m_Header.digital.size());
}

bool CComtrade::ChannelDataSet() const {
  for (const auto* refs : {&m_AnalogData, &m_DigitalData}) {
    for (const ComtradeChannelData& d : *refs) {
      if (d.data == nullptr) return false;
    }
  }
  return true;
}

void CComtrade::AppendSamples(float rate, int32_t count, int32_t restart) { Append(rate, count, restart, nullptr); }

void CComtrade::AppendSamplesAt(float rate, int32_t count, double startTime, int32_t restart) {
  Append(rate, count, restart, &startTime);
}

uint64_t CComtrade::StampOf(uint32_t sample) const {
  const int64_t records = int64_t{sample} - m_StampBaseSample;
  return m_StampBase + static_cast<uint64_t>(std::llround(static_cast<double>(records) * StampStep(m_SampleRate)));
}

void CComtrade::Append(float rate, int32_t count, int32_t restart, const double* startTime) {
  const bool newFile = restart != 0 || m_WrittenCount == 0;
  if (!(rate > 0.0f) || !std::isfinite(rate)) {
    Log("CComtrade::AppendSamples: sample rate must be positive, samples not appended");
    return;
  }
  const int64_t lastEnd = newFile || m_Header.rates.empty() ? 0 : m_Header.rates.back().endSample;
  const int64_t written = newFile ? 0 : m_WrittenCount;
  if (count < 0 || lastEnd + count > INT32_MAX || written + count > INT32_MAX) {
    Log("CComtrade::AppendSamples: record count out of range, samples not appended");
    return;
  }
  if (m_Header.fileType == 0 && count > 0 && !ChannelDataSet()) {
    Log("CComtrade::AppendSamples: a channel has no data reference, samples not appended");
    return;
  }

  // Time stamps of the records of this call: sample number baseSample carries baseStamp.
  const bool timed = newFile ? startTime != nullptr : Timed();
  const double unit = newFile ? (timed ? double{m_Header.timeMultiplier} : 1.0) : m_StampUnit;
  auto baseSample = static_cast<uint32_t>(written + 1);
  uint64_t baseStamp = 0;
  if (startTime != nullptr) {
    if (!timed) {
      Log("CComtrade::AppendSamplesAt: the data file has a fixed rate, samples not appended");
      return;
    }
    if (!(unit > 0.0) || !std::isfinite(unit)) {
      Log("CComtrade::AppendSamplesAt: time multiplier must be positive, samples not appended");
      return;
    }
    const double stamp = std::round(*startTime / unit);
    if (!(stamp >= 0.0) || stamp > double{kMaxTimedStamp} || (written > 0 && stamp <= StampOf(written))) {
      Log("CComtrade::AppendSamplesAt: start time before the records written or beyond the time stamps, "
          "samples not appended");
      return;
    }
    baseStamp = static_cast<uint64_t>(stamp);
  } else if (!newFile && rate != m_SampleRate && m_SampleRate > 0) {
    baseStamp =
        m_StampBase + static_cast<uint64_t>(std::llround((baseSample - m_StampBaseSample) * 1e6 / m_SampleRate / unit));
  } else if (!newFile) {
    baseSample = m_StampBaseSample;
    baseStamp = m_StampBase;
  }
  if (timed && count > 0) {
    const double records = static_cast<double>(written + count - baseSample);
    const double last = static_cast<double>(baseStamp) + std::round(records * (1e6 / rate / unit));
    if (last > double{kMaxTimedStamp}) {
      Log("CComtrade::AppendSamples: time stamps beyond 32 bits (the time multiplier is too small), samples not "
          "appended");
      return;
    }
  }

  if (newFile) {
    if (m_BufferFill > 0) {
      Log("CComtrade::AppendSamples: " + std::to_string(m_BufferFill) +
          " unsaved bytes of the previous data file dropped");
      m_BufferFill = 0;
    }
    m_DataFileState = kDatCreate;
    m_Header.rates.assign(1, ComtradeSampleRate{timed ? 0.0f : rate, count});
    m_WrittenCount = 0;
  } else {
    // A data file not created yet is still created by the next flush.
    if (m_DataFileState != kDatCreate) m_DataFileState = kDatAppend;
    if (m_Header.rates.empty()) m_Header.rates.push_back(ComtradeSampleRate{rate, 0});
    m_Header.rates.back().endSample += count;
  }
  m_StampUnit = unit;
  m_StampBaseSample = baseSample;
  m_StampBase = baseStamp;
  m_SampleRate = rate;
  m_PendingCount = count;
  m_SectionChanged[kSampleRates] = true;
  AssembleCfgText();
  if (m_Header.fileType == 0) PackPending();
}

void CComtrade::PackPending() {
  int32_t source = 0;
  while (m_PendingCount > 0) {
    if (m_Buffer == nullptr) {
      Log("CComtrade::AppendSamples: no work buffer, samples not packed");
      return;
    }
    int32_t packed = 0;
    const DatStamps stamps{static_cast<uint32_t>(m_WrittenCount) + 1, m_StampBaseSample, m_StampBase,
                           StampStep(m_SampleRate)};
    m_BufferFill += PackDatRecords(m_Buffer + m_BufferFill, m_BufferSize - m_BufferFill, m_PendingCount, &packed,
                                   source, m_AnalogData, m_DigitalData, stamps);
    m_WrittenCount += packed;
    m_PendingCount -= packed;
    source += packed;
    if (m_BufferFill > m_FlushThreshold || (packed == 0 && m_BufferFill > 0)) {
      Save();
    } else if (packed == 0) {
      Log("CComtrade::AppendSamples: work buffer smaller than one record, samples not packed");
      return;
    }
  }
}

void CComtrade::AssembleCfgText() {
  bool* changed = m_SectionChanged;
  std::string* text = m_SectionText;
  const CfgHeader& h = m_Header;
  if (changed[kStation]) BuildStationSection(&text[kStation], h.stationName, h.recDevId, h.revisionYear);
  if (changed[kChannels]) BuildChannelSection(&text[kChannels], h.analog, h.digital);
  if (changed[kLineFrequency]) BuildLineFrequencySection(&text[kLineFrequency], h.lineFrequency);
  if (changed[kSampleRates]) BuildSampleRateSection(&text[kSampleRates], h.rates);
  if (changed[kTimeStamps]) BuildTimeStampSection(&text[kTimeStamps], h.startTime, h.triggerTime);
  if (changed[kFileType]) BuildFileTypeSection(&text[kFileType], h.fileType);
  if (changed[kTimeMultiplier]) BuildTimeMultiplierSection(&text[kTimeMultiplier], h.timeMultiplier);
  m_CfgText.clear();
  for (int s = 0; s < kSectionCount; ++s) {
    changed[s] = false;
    m_CfgText += text[s];
  }
}

void CComtrade::SetInfText(const std::string& text) { m_InfText = text; }

int CComtrade::Save() {
  int ok = 1;
  if (!WriteTextFile(m_CfgPath, m_CfgText)) {
    Log("CComtrade::Save: cannot write " + m_CfgPath);
    ok = 0;
  }
  if (!m_InfText.empty() && !WriteTextFile(m_InfPath, ToCfgCodePage(m_InfText))) {
    Log("CComtrade::Save: cannot write " + m_InfPath);
    ok = 0;
  }
  const bool create = m_DataFileState == kDatCreate;
  if (create) m_DataFileState = kDatAppend;
  if (WriteDatFile(m_DatPath, create, m_Buffer, m_BufferFill) != m_BufferFill) {
    Log("CComtrade::Save: cannot write " + std::to_string(m_BufferFill) + " bytes to " + m_DatPath);
    ok = 0;
  }
  m_BufferFill = 0;
  return ok;
}

int CComtrade::Load() {
  if (m_BufferFill > 0) Save();
  m_Header.analog.clear();
  m_Header.digital.clear();
  m_Header.rates.clear();
  m_AnalogData.clear();
  m_DigitalData.clear();

  std::string text;
  if (!ReadTextFile(m_CfgPath, kMaxCfgBytes, &text)) {
    Log("CComtrade::Load: cannot read " + m_CfgPath + " (missing, unreadable or over " +
        std::to_string(kMaxCfgBytes >> 20) + " MiB)");
    return 0;
  }
  CfgHeader header;
  std::string error;
  if (!ParseCfgText(text, &header, &error)) {
    Log("CComtrade::Load: " + m_CfgPath + " " + error);
    return 0;
  }
  std::string inf;
  const bool haveInf = access(m_InfPath.c_str(), F_OK) == 0;
  if (haveInf) {
    std::string bytes;
    if (!ReadTextFile(m_InfPath, kMaxCfgBytes, &bytes) || !ce::GbkToUtf8(bytes, &inf)) {
      Log("CComtrade::Load: cannot read " + m_InfPath + " as GBK text");
      return 0;
    }
  }

  m_Header = std::move(header);
  m_AnalogData.assign(m_Header.analog.size(), ComtradeChannelData{});
  m_DigitalData.assign(m_Header.digital.size(), ComtradeChannelData{});
  m_CfgText = std::move(text);
  if (haveInf) m_InfText = std::move(inf);
  // The cached sections describe the previous header: rebuild them all at the next append.
  for (bool& changed : m_SectionChanged) changed = true;
  return 1;
}

int32_t CComtrade::ReadSamples(int32_t first, int32_t count) {
  if (m_Header.fileType != 0 || first < 0 || count <= 0) return 0;
  if (!ChannelDataSet()) {
    Log("CComtrade::ReadSamples: a channel has no data reference");
    return 0;
  }
  // Records still buffered belong in the file before it is read; the buffer is then reused.
  if (m_BufferFill > 0) Save();
  const int32_t size =
      GetDatRecordSize(static_cast<int32_t>(m_Header.analog.size()), static_cast<int32_t>(m_Header.digital.size()));
  if (m_Buffer == nullptr || m_BufferSize < size) {
    Log("CComtrade::ReadSamples: work buffer smaller than one record");
    return 0;
  }
  int64_t wanted = int64_t{size} * count;
  int32_t read = 0;
  while (wanted > 0) {
    const auto chunk = static_cast<int32_t>(std::min<int64_t>(wanted, m_BufferSize));
    const int32_t got = ReadDatFile(m_DatPath, m_Buffer, chunk, (int64_t{first} + read) * size);
    if (got < size) break;
    int32_t unpacked = 0;
    wanted -= UnpackDatRecords(m_Buffer, got, count - read, &unpacked, read, m_AnalogData, m_DigitalData);
    read += unpacked;
  }
  return read;
}

const std::string& CComtrade::GetInfText() { return m_InfText; }

int32_t CComtrade::GetSampleRateCount() { return static_cast<int32_t>(m_Header.rates.size()); }

int CComtrade::GetSampleRate(int32_t index, ComtradeSampleRate* rate) {
  if (!InRange(index, m_Header.rates)) return 0;
  *rate = m_Header.rates[static_cast<size_t>(index)];
  return 1;
}

int CComtrade::SetAnalogData(int32_t channel, const ComtradeChannelData* data) {
  if (!InRange(channel, m_AnalogData)) return 0;
  m_AnalogData[static_cast<size_t>(channel)] = *data;
  return 1;
}

int CComtrade::GetAnalogData(int32_t channel, ComtradeChannelData* data) {
  if (!InRange(channel, m_AnalogData)) return 0;
  *data = m_AnalogData[static_cast<size_t>(channel)];
  return 1;
}

int CComtrade::SetDigitalData(int32_t channel, const ComtradeChannelData* data) {
  if (!InRange(channel, m_DigitalData)) return 0;
  m_DigitalData[static_cast<size_t>(channel)] = *data;
  return 1;
}

int CComtrade::GetDigitalData(int32_t channel, ComtradeChannelData* data) {
  if (!InRange(channel, m_DigitalData)) return 0;
  *data = m_DigitalData[static_cast<size_t>(channel)];
  return 1;
}

int CComtrade::SetAnalogChannel(int32_t channel, const ComtradeAnalogChannel* record) {
  if (!InRange(channel, m_Header.analog)) return 0;
  ComtradeAnalogChannel& c = m_Header.analog[static_cast<size_t>(channel)];
  c = *record;
  CutChannelTexts(&c);
  m_SectionChanged[kChannels] = true;
  return 1;
}

int CComtrade::GetAnalogChannel(int32_t channel, ComtradeAnalogChannel* record) {
  if (!InRange(channel, m_Header.analog)) return 0;
  *record = m_Header.analog[static_cast<size_t>(channel)];
  return 1;
}

int CComtrade::SetDigitalChannel(int32_t channel, const ComtradeDigitalChannel* record) {
  if (!InRange(channel, m_Header.digital)) return 0;
  ComtradeDigitalChannel& c = m_Header.digital[static_cast<size_t>(channel)];
  c = *record;
  CutChannelTexts(&c);
  m_SectionChanged[kChannels] = true;
  return 1;
}

int CComtrade::GetDigitalChannel(int32_t channel, ComtradeDigitalChannel* record) {
  if (!InRange(channel, m_Header.digital)) return 0;
  *record = m_Header.digital[static_cast<size_t>(channel)];
  return 1;
}

void CComtrade::SetStationName(const std::string& name) {
  m_Header.stationName = CutToChars(name, kComtradeNameChars);
  m_SectionChanged[kStation] = true;
}

const char* CComtrade::GetStationName() { return m_Header.stationName.c_str(); }

void CComtrade::SetRecDevId(const std::string& id) {
  m_Header.recDevId = CutToChars(id, kComtradeNameChars);
  m_SectionChanged[kStation] = true;
}

const char* CComtrade::GetRecDevId() { return m_Header.recDevId.c_str(); }

void CComtrade::SetRevisionYear(int32_t year) {
  m_Header.revisionYear = year;
  m_SectionChanged[kStation] = true;
}

int32_t CComtrade::GetRevisionYear() { return m_Header.revisionYear; }

void CComtrade::SetLineFrequency(float hz) {
  m_Header.lineFrequency = hz;
  m_SectionChanged[kLineFrequency] = true;
}

float CComtrade::GetLineFrequency() { return m_Header.lineFrequency; }

void CComtrade::SetTimeMultiplier(float multiplier) {
  m_Header.timeMultiplier = multiplier;
  m_SectionChanged[kTimeMultiplier] = true;
}

float CComtrade::GetTimeMultiplier() { return m_Header.timeMultiplier; }

void CComtrade::SetStartTime(const SYSTEMTIME* time) {
  m_Header.startTime = *time;
  m_SectionChanged[kTimeStamps] = true;
}

const SYSTEMTIME* CComtrade::GetStartTime() { return &m_Header.startTime; }

void CComtrade::SetTriggerTime(const SYSTEMTIME* time) {
  m_Header.triggerTime = *time;
  m_SectionChanged[kTimeStamps] = true;
}

const SYSTEMTIME* CComtrade::GetTriggerTime() { return &m_Header.triggerTime; }

void CComtrade::SetFileType(int32_t type) {
  m_Header.fileType = type;
  m_SectionChanged[kFileType] = true;
}

int32_t CComtrade::GetFileType() { return m_Header.fileType; }

}  // namespace orvex

IComtrade* IComtrade::CreateObject() { return new (std::nothrow) orvex::CComtrade(); }
