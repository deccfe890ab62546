// The daily statistics files "export/Statistics/YYYYMMDD.pqs": a header (byte length L, then L
// bytes of UTF-16LE text), then 900-byte records: the packed time of day and a
// CStatisticsRecord. StatisTicsData reads them and, made with accumulate = 1, gathers an
// interval's samples and appends the interval's record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ce/time.h"
#include "recording/packed_time.h"
#include "recording/statistics_record.h"

class DataHelper {
 public:
  static constexpr const char16_t* kHeaderText = u"{6926063F-8C01-43ec-8AC3-6F82B6AB5521}";

  DataHelper();
  virtual ~DataHelper();
  DataHelper(const DataHelper&) = delete;
  DataHelper& operator=(const DataHelper&) = delete;

  virtual int ReadAt(const std::string& name, int n, SYSTEMTIME* time, CStatisticsRecord* record) = 0;
  virtual int ReadFirst(const std::string& name, SYSTEMTIME* time, CStatisticsRecord* record) = 0;
  virtual int Write(const SYSTEMTIME& time) = 0;
  virtual int Read(SYSTEMTIME* time, CStatisticsRecord* record) = 0;
  virtual int GetRecordCount() = 0;

  int IsOpen() const { return m_hFile != nullptr ? 1 : 0; }
  // A copy of the header text: the default one, or the one read from the opened file.
  std::u16string GetBasicInfo() const { return m_header; }
  // Today's file name, "%4d%02d%02d" of the local date, without folder and extension.
  static std::string TodayName();
  // The file name of the day of `day`.
  static std::string DayName(const SYSTEMTIME& day);

 protected:
  // Opens the named day (today's when `m_fileName` is empty) for reading and reads its header;
  // 1 or 0.
  int Open();
  int ReadBasicInfo();
  // Header of a new file; the byte count, or -1.
  int WriteBasicInfo();
  // Makes export/Statistics/ and opens the day's file for appending; 1 or 0.
  int createPathandfile();
  int OpenForAppend(const std::string& path);
  void CloseFile();

  CPackedTime m_created;
  std::u16string m_header;
  std::string m_fileName;
  std::FILE* m_hFile = nullptr;
};

class StatisTicsData : public DataHelper {
 public:
  static constexpr int kRecordSize = 900;
  static constexpr int kValueSize = 896;
  static constexpr int kSeriesCount = 50;
  static constexpr size_t kSeriesReserve = 3000;

  explicit StatisTicsData(int accumulate);
  ~StatisTicsData() override;

  int Open(const std::string& name);
  void Close();
  int GetRecordCount() override;
  int ReadFirst(const std::string& name, SYSTEMTIME* time, CStatisticsRecord* record) override;
  int ReadAt(const std::string& name, int n, SYSTEMTIME* time, CStatisticsRecord* record) override;
  int Read(SYSTEMTIME* time, CStatisticsRecord* record) override;
  // Maps the named day's file and copies `count` value bytes at `offset` of its first record.
  int ReadNBytes(const std::string& name, int offset, int count, SYSTEMTIME* time, void* destination);
  // The same bytes of the next record; `count`, or -1 after the last record or on a bad range.
  int ReadNextNBytes(int offset, int count, SYSTEMTIME* time, void* destination);
  // Appends m_record to today's file stamped with the time of day of `time`; 900 or -1.
  int Write(const SYSTEMTIME& time) override;
  // The day file the next Write appends to instead of today's (name as DayName gives it).
  void SetFileName(const std::string& name) { m_fileName = name; }

  // Interval accumulation (one sample: at least 1735 floats).
  void AddSample(const float* sample, float frequency);
  void SetPst(const float* values);
  void SetPlt(const float* values);
  void Compute(int32_t n);
  void Reset();

  CStatisticsRecord& Record() { return m_record; }

  static void SeriesMinMax(const std::vector<float>& values, int first, int end, float* maximum, float* minimum);
  static float SeriesRms(const std::vector<float>& series, int n);

 private:
  void Unmap();

  CStatisticsRecord m_record;
  std::vector<float> m_series[kSeriesCount];
  int m_mapFile = -1;
  const uint8_t* m_pView = nullptr;
  size_t m_viewSize = 0;
  int32_t m_recordCount = 0;
  int32_t m_cursor = 0;
};
