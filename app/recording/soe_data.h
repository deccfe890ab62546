// The daily SOE files under "export/SOE/" on the storage card: a header with the monitor name,
// then 36-byte records back to back. Callers hold the SOE files' named lock.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "records/soe_record.h"

// Called with every record just before it is stored, whatever the outcome of the write.
using SoeWriteListener = void (*)(const SoeRecord* record);
// 1 when added, 0 when the listener is present already.
int AddSoeWriteListener(SoeWriteListener listener);
// 1 when it was found and removed, else 0.
int RemoveSoeWriteListener(SoeWriteListener listener);

class SOEDATA {
 public:
  static constexpr int kRecordSize = 36;

  SOEDATA();
  ~SOEDATA();
  SOEDATA(const SOEDATA&) = delete;
  SOEDATA& operator=(const SOEDATA&) = delete;

  // Appends the record to the named file, or to today's ("%4d%02d%02d.soe", local date) when
  // the name is empty; the file stays open for the next record of this object. A torn last
  // record of an existing file (a power loss during an append) is cut off first. 36 when
  // stored, -1 on failure.
  int Write(const std::string& fileName, const SoeRecord* record);
  // The header: N (characters of the monitor name) as 4 bytes, then the first N bytes of the
  // name's UTF-16LE text. 4 + N, or -1.
  int WriteBasicInfo();

  // Reading. Names carry their ".soe"; the empty name is today's file.
  // Closes what is open, opens the file for reading and reads its header; 1 or 0.
  int Open(const std::string& fileName);
  // Unmaps the view and closes the file.
  void Close();
  // Reads the header of the open file; 4 + N, or -1 when it is cut short.
  int ReadBasicInfo();
  // Whole records behind the header; 0 when the file cannot be opened. The file stays open.
  int GetRecordCount(const std::string& fileName);
  // Copies the last n whole records (at most the file's count) into `destination`, mapping only
  // the file's tail; returns the record count less the sequential cursor, 0 when nothing could
  // be read.
  int ReadLast(const std::string& fileName, int n, SoeRecord* destination);
  // Copies every record; the count, 0 when nothing could be read.
  int ReadAll(const std::string& fileName, SoeRecord* destination);
  // Sequential reading: 36 per record, -1 after the last one.
  int ReadFirst(const std::string& fileName, SoeRecord* destination);
  int ReadNext(SoeRecord* destination);
  std::u16string GetMonitorName() const { return m_monitorName; }

  // Today's file name for the local date now.
  static std::string TodayFileName();

 private:
  int OpenForAppend();
  // Byte length of the header of the open file (4 + N), or -1 when N reaches past the file.
  int64_t HeaderEnd();
  int64_t FileSize();
  // Maps [offset, end of file) with the offset rounded down to the granularity; the first
  // wanted byte, or nullptr when no mapping can be made.
  const uint8_t* MapFrom(int64_t offset);
  void Unmap();
  // Counts, opens and maps the whole file; the address of the first record or nullptr.
  const uint8_t* MapRecords(const std::string& fileName);

  std::string m_fileName;
  std::FILE* m_hFile = nullptr;
  std::u16string m_monitorName = u"Default Monitor";
  void* m_pView = nullptr;
  size_t m_viewSize = 0;
  const uint8_t* m_pRecords = nullptr;  // first record inside the view of the sequential read
  int32_t m_recordCount = 0;
  int32_t m_cursor = 0;
  uint32_t m_granularity;
};

// The line of the event list: "<name>开始,越限值:<value>" or "<name>结束,结束值:<value>", with
// "第<order>次" before the name of the harmonic types 13 and 14; "未知告警类型<code>,越限值:<value>"
// for a type without a name.
std::string FormatSoeText(const SoeRecord& record);
// "L1", "L2", "L3" for phase 0, 1, 2, else "Unknown".
std::string GetPhaseLabel(const SoeRecord& record);
