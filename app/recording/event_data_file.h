// Event data files "export/EventData/YYYYMMDD" (no extension): a header (u32 n, then n bytes:
// the monitor name in UTF-16LE, U+000A, U+0000), then records of a 32-byte header and two data
// blocks. CEventDataWriter appends to today's file, CEventDataFile reads records by index.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The stored 32-byte record header, little-endian.
struct EventDataHeader {
  uint8_t producer[8];   // set by the record's producer
  uint32_t time1;        // CPackedTime
  uint32_t time2;        // CPackedTime
  uint32_t length1;      // bytes of data block 1
  uint32_t length2;      // bytes of data block 2
  uint8_t producer2[2];  // set by the record's producer
  uint8_t check1;        // CRC-8 of data block 1
  uint8_t check2;        // CRC-8 of data block 2
  uint32_t kind;         // 1 or 2
};
static_assert(sizeof(EventDataHeader) == 32);

struct EventDataRecord {
  EventDataRecord();  // both time words stamped with the local time of day; nothing else set

  EventDataHeader header{};
  uint32_t* block1 = nullptr;  // length1 bytes
  uint32_t* block2 = nullptr;  // length2 bytes
};

class CEventDataFile {
 public:
  static constexpr int kIndexOutOfRange = -6;
  static constexpr size_t kMonitorNameBytes = 260;

  CEventDataFile() = default;
  ~CEventDataFile();
  CEventDataFile(const CEventDataFile&) = delete;
  CEventDataFile& operator=(const CEventDataFile&) = delete;

  // A file of export/EventData/, or today's for nullptr; 1 when open with its header read.
  int Open(const char* name);
  void Close();
  // Origin 0: from the first record (a negative offset counts as 0); 1: from the current
  // position; 2: from the end. The new position.
  int64_t Seek(int origin, int64_t offset);
  int64_t Tell();
  // Whole records of the named file (nullptr: today's), or -1 when it cannot be opened.
  int CountRecords(const char* name);
  // Record `index` of the open file, which `name` names: what ReadRecord returns, or -6.
  int ReadRecordAt(EventDataRecord* record, int index, const char* name);
  // The record at the current position: 32 + both lengths; 0 without a header; minus the bytes
  // read so far when a data block cannot be read (or reaches past the file).
  int ReadRecord(EventDataRecord* record);
  // The next header into `record`, its data skipped; 32, or 0.
  int SkipRecord(EventDataRecord* record);
  // The monitor name (with its line feed) in GBK into `buffer` of 260 bytes; the smaller of
  // `size` and twice the name's length.
  int GetMonitorName(char* buffer, int size);
  // Releases a data block the reader allocated.
  static void FreeRecord(uint32_t* block);

 private:
  std::FILE* m_hFile = nullptr;
  std::u16string m_monitorName;
  int64_t m_firstRecord = 0;
};

class CEventDataWriter {
 public:
  static constexpr int kOpenFailed = -5;

  CEventDataWriter() = default;
  ~CEventDataWriter();
  CEventDataWriter(const CEventDataWriter&) = delete;
  CEventDataWriter& operator=(const CEventDataWriter&) = delete;

  // Takes the text when `length` is below 260, else keeps the name.
  void SetMonitorName(const char16_t* text, int length);
  // Appends the record to today's file, its check bytes computed; the bytes written, or -5.
  int WriteRecord(EventDataRecord* record);

  int OpenForAppend();
  // 0 when today's file exists, 1 when it does not, -1 when the folder cannot be made.
  int PrepareTodayFile();
  int EnsureFolder();
  void WriteHeader();
  static void ComputeChecks(EventDataRecord* record);
  void Close();

 private:
  std::u16string m_monitorName;
  std::FILE* m_hFile = nullptr;
  std::string m_path;  // today's file, formed by PrepareTodayFile
};

// Path of a day's event data file: the storage card's export/EventData/ + name, today's for
// nullptr ("%4d%02d%02d" of the local date).
std::string EventDataPath(const char* name);
