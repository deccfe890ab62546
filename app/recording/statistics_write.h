// The PQDIF statistics writer: one folder per day below the working folder, one PQDIF file per
// block of hours, the records collected by CStsToPqdif.
#pragma once
#include <cstdint>
#include <string>

#include "recording/sts_to_pqdif.h"

// Makes the storage card's export/ and export/<folder>; 1 and the full path (ending in the
// folder's own '/' when it has one), or 0 when a folder cannot be created.
int PrepareStatisticsFolder(const std::string& folder, std::string* path);

class CStatisticsWrite {
 public:
  // The working folder when none is given: the daily statistics files' own folder.
  static constexpr const char* kDefaultFolder = "Statistics/";

  CStatisticsWrite() = default;
  ~CStatisticsWrite() = default;
  CStatisticsWrite(const CStatisticsWrite&) = delete;
  CStatisticsWrite& operator=(const CStatisticsWrite&) = delete;

  // Exports what is held, then prepares the folder, the buffers for `intervalSeconds` and the
  // settings; `hours` (when above 0) per file, at most what 120 intervals cover.
  void SetWorkingContext(int intervalSeconds, int hours, const char* folder);
  // Before each record: a new day exports into the previous day's folder, a new block of hours
  // or a gap between records exports too.
  void CheckRecordTime(const SYSTEMTIME& time, int flags);
  // 1, or 0 (logged) when the record could not be taken.
  int AppendOneRecord(const StsRecord& record, int mask);
  // Exports what is held, then files go to `folder`.
  void SetOutputFolder(const std::string& folder);
  void FreeBuffers() { m_sts.FreeBuffers(); }

  CStsToPqdif& Sts() { return m_sts; }
  const std::string& Path() const { return m_path; }
  int HoursPerFile() const { return m_hoursPerFile; }

 private:
  int HourBlock(int hour) const { return hour / m_hoursPerFile * m_hoursPerFile; }

  std::string m_path;
  int32_t m_interval = 0;
  int32_t m_hoursPerFile = 2;
  int32_t m_day = 65535;
  int32_t m_hourBlock = 0;
  CStsToPqdif m_sts;
};
