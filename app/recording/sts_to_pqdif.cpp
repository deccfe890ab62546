// CStsToPqdif: the value buffers of the rows and the appending of records.
#include "recording/sts_to_pqdif.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "ce/debug.h"
#include "ce/text.h"
#include "foundation/pqdif_channel_defs.h"
#include "foundation/system_helpers.h"

namespace {

int SecondsOfDay(const SYSTEMTIME& t) { return t.wHour * 3600 + t.wMinute * 60 + t.wSecond; }

bool SameGuid(const PqdifGuid& a, const GUID& b) { return std::memcmp(&a, &b, sizeof b) == 0; }

}  // namespace

CStsToPqdif::~CStsToPqdif() {
  ClosePqdif();
  FreeBuffers();
}

void CStsToPqdif::FreeBuffers() {
  for (auto& values : m_series) values.reset();
  m_groups.reset();
}

int CStsToPqdif::Init(int intervalSeconds, int capacity) {
  FreeBuffers();
  size_t total = 0;
  for (const PqdifChannelDef& def : g_PqdifChannelDefs) total += static_cast<size_t>(def.channels * def.values);
  const size_t values = total * static_cast<size_t>(capacity > 0 ? capacity : 0);
  if (values == 0 || values >= (size_t{1} << 29)) return 0;
  for (auto& series : m_series) {
    series.reset(new (std::nothrow) double[values]);  // written before they are read
    if (!series) {
      FreeBuffers();
      return 0;
    }
  }
  m_groups.reset(new (std::nothrow) PqdifGroupState[kRows]);
  if (!m_groups) {
    FreeBuffers();
    return 0;
  }
  size_t slice = 0;
  for (int r = 0; r < kRows; ++r) {
    PqdifGroupState& group = m_groups[r];
    group.row = r;
    group.mask = 1;
    group.count = 0;
    group.timeOffset = 0;
    group.interval = (intervalSeconds + 30) / 60;
    for (int s = 0; s < PqdifGroupState::kSeries; ++s) group.series[s] = m_series[s].get() + slice;
    slice += static_cast<size_t>(g_PqdifChannelDefs[r].channels * g_PqdifChannelDefs[r].values * capacity);
  }
  m_capacity = capacity;
  m_intervalMinutes = (intervalSeconds + 30) / 60;
  return 1;
}

void CStsToPqdif::ForRows(const GUID& characteristic, void (*action)(CStsToPqdif&, int, int, int), int a, int b) {
  for (int r = 0; r < kRows; ++r) {
    if (SameGuid(g_PqdifChannelDefs[r].quantity, characteristic)) action(*this, r, a, b);
  }
}

void CStsToPqdif::SetQuantityInterval(const GUID& characteristic, int intervalSeconds, int mask) {
  if (!m_groups) return;
  ForRows(
      characteristic,
      [](CStsToPqdif& self, int r, int seconds, int m) {
        self.m_groups[r].interval = (seconds + 30) / 60;
        self.m_groups[r].mask = m;
      },
      intervalSeconds, mask);
}

void CStsToPqdif::IncludeQuantity(const GUID& characteristic) {
  ForRows(
      characteristic, [](CStsToPqdif& self, int r, int, int) { self.m_excluded[r] = 0; }, 0, 0);
}

void CStsToPqdif::ExcludeQuantity(const GUID& characteristic) {
  ForRows(
      characteristic, [](CStsToPqdif& self, int r, int, int) { self.m_excluded[r] = 1; }, 0, 0);
}

void CStsToPqdif::SetSettings(const PqdifExportSettings& settings) {
  m_settings = settings;
  std::string name;
  if (!ce::Utf8ToGbk(settings.monitorName, &name)) name.clear();
  m_monitorNameA = name;
}

bool CStsToPqdif::ChannelEnabled(int row, int j) const {
  const int flag = g_PqdifChannelDefs[row].firstFlag + j;
  return flag >= 0 && flag < 8 && m_settings.channelEnabled[flag] != 0;
}

int CStsToPqdif::RunOf(int row, int v, int j) const {
  if (!ChannelEnabled(row, j)) return -1;
  int enabled = 0, rank = 0;
  for (int k = 0; k < g_PqdifChannelDefs[row].channels; ++k) {
    if (!ChannelEnabled(row, k)) continue;
    ++enabled;
    if (k < j) ++rank;
  }
  return (v * enabled + rank) * m_capacity;
}

int CStsToPqdif::AppendOneRecord(const StsRecord& record, int mask) {
  const SYSTEMTIME& t = record.time;
  char line[160];
  std::snprintf(line, sizeof line, "[%02d-%02d-%02d %02d:%02d:%02d]StsToPqdif AppendOneRecord = %d, group = %d.\r\n",
                t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, m_recordCount, mask);
  ce::DebugOutput(line);
  if (!m_groups) return 0;
  if (m_recordCount == 0) {
    m_firstTime = t;
    m_baseMask = mask;
  }
  bool full = false;
  for (int r = 0; r < kRows; ++r) {
    PqdifGroupState& group = m_groups[r];
    // A full row keeps what it has until an export empties it.
    if (m_excluded[r] != 0 || (group.mask & mask) == 0 || group.count >= m_capacity) continue;
    const PqdifChannelDef& def = g_PqdifChannelDefs[r];
    if (group.interval != m_intervalMinutes && group.count == 0) {
      group.timeOffset = (SecondsOfDay(t) - SecondsOfDay(m_firstTime) + 30) / 60;
    }
    for (int v = 0; v < def.values; ++v) {
      for (int j = 0; j < def.channels; ++j) {
        const int run = RunOf(r, v, j);
        const int word = (def.offset + j * def.channelStride + v * def.valueStride) / 4;
        if (run < 0 || word >= kStsValues) continue;
        const size_t at = static_cast<size_t>(run + group.count);
        group.series[PqdifGroupState::kTime][at] = (group.timeOffset + group.count * group.interval) * 60.0;
        group.series[PqdifGroupState::kMinimum][at] = record.minimum[word];
        group.series[PqdifGroupState::kAverage][at] = record.average[word];
        group.series[PqdifGroupState::kMaximum][at] = record.maximum[word];
        group.series[PqdifGroupState::kP95][at] = record.p95[word];
      }
    }
    if (++group.count == m_capacity) full = true;
  }
  if ((mask & m_baseMask) != 0) {
    ++m_recordCount;
    m_lastTime = t;
  }
  if (full) Flush();
  return 1;
}

int CStsToPqdif::Flush() {
  if (m_recordCount == 0) return 1;
  char name[40];
  std::snprintf(name, sizeof name, "%04d%02d%02dT%02d%02d%02d.pqd", m_lastTime.wYear, m_lastTime.wMonth,
                m_lastTime.wDay, m_lastTime.wHour, m_lastTime.wMinute, m_lastTime.wSecond);
  const bool written = CreatePqdif(name) && DumpToPqdif();
  ClosePqdif();
  if (!written) {
    for (int r = 0; m_groups && r < kRows; ++r) m_groups[r].count = 0;
    const std::string line = std::string("StsToPqdif CreatePqdif[") + name + "] fail.\r\n";
    ce::DebugOutput(line);
    WriteSysLog(line, 0);
  }
  m_recordCount = 0;
  CompactHeap();
  return written ? 1 : 0;
}

TIMESTAMPPQDIF CStsToPqdif::GetObservationStart(const SYSTEMTIME& time) {
  TIMESTAMPPQDIF stamp{0, 0.0};
  if (time.wYear == 0) return stamp;
  PQDIFStToTs(&time, &stamp);
  stamp.sec = time.wHour * 3600.0 + time.wMinute * 60.0;
  return stamp;
}
