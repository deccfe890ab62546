// The daily SOE files under "export/SOE/" on the storage card: a header with the monitor name,
// then 36-byte records back to back. Callers hold the SOE files' named lock.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "recording/soe_record.h"

// Called with every record just before it is stored, whatever the outcome of the write.
using SoeWriteListener = void (*)(const SoeRecord* record);
// 1 when added, 0 when the listener is present already.
int AddSoeWriteListener(SoeWriteListener listener);
// 1 when it was found and removed, else 0.
int RemoveSoeWriteListener(SoeWriteListener listener);

class SOEDATA {
 public:
  static constexpr int kRecordSize = 36;

  SOEDATA() = default;
  ~SOEDATA();
  SOEDATA(const SOEDATA&) = delete;
  SOEDATA& operator=(const SOEDATA&) = delete;

  // Appends the record to the named file, or to today's ("%4d%02d%02d.soe", local date) when
  // the name is empty; the file stays open for the next record of this object. 36 when
  // stored, -1 on failure.
  int Write(const std::string& fileName, const SoeRecord* record);
  // The header: N (characters of the monitor name) as 4 bytes, then the first N bytes of the
  // name's UTF-16LE text. 4 + N, or -1.
  int WriteBasicInfo();
  void Close();

  // Today's file name for the local date now.
  static std::string TodayFileName();

 private:
  int OpenForAppend();

  std::string m_fileName;
  std::FILE* m_hFile = nullptr;
  std::u16string m_monitorName = u"Default Monitor";
};
