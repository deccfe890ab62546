#include "recording/wave_record_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "ce/text.h"
#include "foundation/ini_file.h"
#include "foundation/param_mgr.h"
#include "foundation/param_records.h"
#include "foundation/system_helpers.h"

namespace {

constexpr int kSetVoltages = 0;  // set channels 1..3
constexpr int kSetCurrents = 3;  // set channels 4..6

std::string TimeText(const CComtradeTime& t) {
  int whole = static_cast<int>(t.second);
  int ms = static_cast<int>(t.second * 1000.0f) % 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", t.hour, t.minute, whole, ms);
  return text;
}

// Samples per second of a set without a fixed rate (its rate record {0, end}): from the time
// stamps of its first samples, which run at one rate (at most 1024 intervals).
bool StampedRate(CComtradeFile& set, int end, float* rate) {
  const int intervals = std::min(end - 1, 1024);
  double first = 0, last = 0;
  if (intervals < 1 || !set.ReadTimeStamp(1, &first) || !set.ReadTimeStamp(1 + intervals, &last) || last <= first)
    return false;
  *rate = static_cast<float>(intervals * 1e6 / (last - first));
  return true;
}

}  // namespace

void CWaveDataBuffer::Free() {
  for (int c = 0; c < 4; ++c) {
    m_pVoltage[c].reset();
    m_pCurrent[c].reset();
  }
  m_SampleCount = 0;
  m_ChannelCount = 0;
  m_StartText.clear();
  m_TriggerText.clear();
  m_MiddleCycles = 0;
}

void CWaveDataBuffer::Allocate(int channelCount, int sampleCount) {
  m_ChannelCount = channelCount;
  m_SampleCount = sampleCount;
  for (int c = 0; c < 4; ++c) {
    m_pVoltage[c] = std::make_unique<float[]>(static_cast<size_t>(sampleCount));
    m_pCurrent[c] = std::make_unique<float[]>(static_cast<size_t>(sampleCount));
  }
}

CWaveRecordReader::~CWaveRecordReader() { m_IsOpen = 0; }

int CWaveRecordReader::Open(const std::u16string& path) {
  if (m_IsOpen) return 0;
  m_Path = path;
  char ansi[260];
  if (!WideToMultiByte(kCodePageAnsi, path, ansi, sizeof ansi)) return 0;
  if (!CComtradeFile::Open(ansi)) return 0;
  ReadRecordSettings();
  m_IsOpen = 1;
  return 1;
}

void CWaveRecordReader::ReadRecordSettings() {
  SYSPARAM sys{};
  if (CParamMgr* params = CParamMgr::GetInstance()) params->GetSysParam(&sys);
  ApplyRecordSettings(sys);
}

void CWaveRecordReader::ApplyRecordSettings(const SYSPARAM& sys) {
  m_PreCycles = sys.PreTmms < 1 ? 4 : sys.PreTmms;
  m_PostCycles = sys.PstTmms < 1 ? 10 : sys.PstTmms;
  m_MidCycles = 50;
}

int CWaveRecordReader::LoadWaveData(CWaveDataBuffer* buffer) {
  if (!m_IsOpen || buffer == nullptr) return 0;
  m_pBuffer = buffer;
  if (GetRates().empty()) return 0;
  float rate = GetRates().front().samp;
  const int end = GetRates().front().endSamp;
  const bool stamped = rate == 0.0f && GetRates().size() == 1;
  if (stamped && !StampedRate(*this, end, &rate)) return 0;
  if (!(rate >= 0.0f && rate <= 1.0e9f)) return 0;
  const long long perCycle = static_cast<long long>(rate) / 50;
  const long long wanted = (static_cast<long long>(m_PreCycles) + m_PostCycles + m_MidCycles) * perCycle;
  const int n = static_cast<int>(std::min<long long>(wanted, end));
  const int k = GetAnalogCount() + GetDigitalCount();
  // Every value takes at least one bit of the data file.
  if (n < 0 || static_cast<uint64_t>(n) * k > 8ull * GetDataSize()) return 0;

  std::vector<float> values(static_cast<size_t>(k) * static_cast<size_t>(n));
  int ok = 0;
  if (n == end) {
    ok = stamped ? ReadSamples(1, values.data(), n) : ReadRateSegment(rate, values.data(), n);
  } else {
    const int head = static_cast<int>((m_PreCycles + m_MidCycles) * perCycle);
    const int tail = static_cast<int>(m_PostCycles * perCycle);
    ok = ReadTwoRanges(1, head, end - tail + 1, tail, values.data());
  }
  if (!ok) return 0;

  buffer->Allocate(k, n);
  // Channels a set lacks stay at zero.
  for (int i = 0; i < n; ++i) {
    const float* sample = values.data() + static_cast<size_t>(i) * k;
    for (int c = 0; c < 3; ++c) {
      if (kSetVoltages + c < k) buffer->m_pVoltage[c][i] = sample[kSetVoltages + c];
      if (kSetCurrents + c < k) buffer->m_pCurrent[c][i] = sample[kSetCurrents + c];
    }
  }
  buffer->m_StartText = TimeText(GetStartTime());
  buffer->m_TriggerText = TimeText(GetTriggerTime());

  CIniFile inf;
  long mwl = 0;
  if (inf.Load(ce::ToUtf8(m_Path) + ".inf", 0) == 1 && inf.GetLong("ComtradeEvent", "MWL", &mwl, 0) == 1) {
    buffer->m_MiddleCycles = static_cast<int>(mwl);
  } else {
    buffer->m_MiddleCycles = n / 64;
  }
  buffer->m_MiddleCycles /= 2;
  return 1;
}

int CWaveRecordReader::Close() {
  m_IsOpen = 0;
  CComtradeFile::Close();
  m_pBuffer = nullptr;
  return 1;
}
