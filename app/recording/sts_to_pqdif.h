// Interval statistics exported to PQDIF files (IEEE 1159.3) through Dovrel. CStsToPqdif keeps,
// per row of the quantity table (g_PqdifChannelDefs), the minimum, average, maximum and 95 %
// values of every enabled channel with their times, and writes them as one file: container, a
// data source with a channel definition per row and channel, monitor settings, and one
// observation per observation class.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ce/time.h"
#include "pqdif.h"

inline constexpr int kStsValues = 1786;

// One statistics result: its time and four arrays in the layout of the DSP's group records.
struct StsRecord {
  SYSTEMTIME time;
  float maximum[kStsValues];
  float minimum[kStsValues];
  float average[kStsValues];
  float p95[kStsValues];
};
static_assert(sizeof(StsRecord) == 28592);
static_assert(offsetof(StsRecord, maximum) == 16 && offsetof(StsRecord, minimum) == 7160 &&
              offsetof(StsRecord, average) == 14304 && offsetof(StsRecord, p95) == 21448);

struct PqdifExportSettings {
  std::string monitorName = "monitorName";
  float nominalVoltage = 220.0f;
  float nominalCurrent = 5.0f;
  uint8_t channelEnabled[8] = {1, 1, 1, 1, 1, 1, 1, 1};  // voltages A B C N, currents A B C N
  int32_t compress = 0;
};

// One row of the quantity table while records are collected.
struct PqdifGroupState {
  enum Series { kTime, kMinimum, kAverage, kMaximum, kP95, kSeries };
  double* series[kSeries] = {};  // this row's slice of each value array
  int32_t count = 0;             // records stored since the last export
  int32_t timeOffset = 0;        // minutes from the first record to the row's first one
  int32_t interval = 0;          // minutes between the row's records
  int32_t row = 0;
  int32_t mask = 1;  // interval mask of the records the row takes
};

class CStsToPqdif {
 public:
  static constexpr int kRows = 52;
  static constexpr int kObservationClasses = 23;

  CStsToPqdif() = default;
  ~CStsToPqdif();
  CStsToPqdif(const CStsToPqdif&) = delete;
  CStsToPqdif& operator=(const CStsToPqdif&) = delete;

  // Buffers for `capacity` records of every row; 0 when they cannot be allocated, after which
  // nothing is stored until a later Init succeeds.
  int Init(int intervalSeconds, int capacity);
  void FreeBuffers();

  // Act on every row with that quantity characteristic.
  void SetQuantityInterval(const GUID& characteristic, int intervalSeconds, int mask);
  void IncludeQuantity(const GUID& characteristic);
  void ExcludeQuantity(const GUID& characteristic);

  void GetSettings(PqdifExportSettings* settings) const { *settings = m_settings; }
  void SetSettings(const PqdifExportSettings& settings);
  void SetFolder(const std::string& folder) { m_folder = folder; }
  // The data source's serial number; the not-set marker until one is given.
  void SetSerialNumber(const std::string& serial) { m_serialNumber = serial; }
  // The last counted record's time, or nullptr while none is counted.
  const SYSTEMTIME* GetLastRecordTime() const { return m_recordCount > 0 ? &m_lastTime : nullptr; }

  // Stores the record in every included row whose mask shares a bit with `mask`; a row that is
  // full keeps what it has. Exports when a row became full. 1, or 0 without buffers.
  int AppendOneRecord(const StsRecord& record, int mask);
  // Exports the counted records to m_folder + the last record's time ".pqd"; 1 when written
  // or nothing was counted, 0 when the file could not be written (its records are dropped).
  int Flush();
  int CreatePqdif(const std::string& fileName);
  int DumpToPqdif();
  void ClosePqdif();

  static TIMESTAMPPQDIF GetObservationStart(const SYSTEMTIME& time);
  const PqdifGroupState& Group(int row) const { return m_groups[row]; }
  int RecordCount() const { return m_recordCount; }

 private:
  // First of the `capacity` values of the run of (value v, channel j) in a row's slice, or -1
  // when the channel is disabled.
  int RunOf(int row, int v, int j) const;
  bool ChannelEnabled(int row, int j) const;
  void ForRows(const GUID& characteristic, void (*action)(CStsToPqdif&, int row, int a, int b), int a, int b);
  int Fail(const char* sysLog);

  std::string m_folder;
  int32_t m_intervalMinutes = 1;
  int32_t m_capacity = 120;
  int32_t m_recordCount = 0;
  SYSTEMTIME m_firstTime{};
  SYSTEMTIME m_lastTime{};
  std::string m_monitorNameA;
  PqdifExportSettings m_settings;
  std::unique_ptr<double[]> m_series[PqdifGroupState::kSeries];
  std::unique_ptr<PqdifGroupState[]> m_groups;
  int32_t m_baseMask = 1;
  IPQDIFControl* m_PQDIFControl = nullptr;
  int32_t m_excluded[kRows] = {};
  std::string m_serialNumber = kPqdifUnsetText;
};
