// COMTRADE (1999 revision) set reader for display: parses the .CFG, maps the .DAT read-only and
// returns scaled samples of all channels from ASCII or BINARY data; also takes the event
// channel and type from the set's .INF text. Paths are narrow ANSI-code-page text.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ce/time.h"

struct CAnalogChannelInfo {
  int index = 0;
  std::string chId;
  std::string ph;
  std::string ccbm;
  std::string uu = "0";
  float a = 1.0f;
  float b = 0.0f;
  float skew = 0.0f;
  int min = -999999;
  int max = 999999;
  float primary = 1.0f;
  float secondary = 1.0f;
  char ps = 'P';
};

struct CDigitalChannelInfo {
  int index = 0;
  std::string chId;
  std::string ph;
  std::string ccbm;
  int y = 0;
};

struct CSampleRateInfo {
  float samp = 0.0f;  // samples per second
  int endSamp = 0;    // last sample number of the rate's segment
};

using CAnalogChannelList = std::vector<CAnalogChannelInfo>;
using CDigitalChannelList = std::vector<CDigitalChannelInfo>;
using CSampleRateList = std::vector<CSampleRateInfo>;

// A new record holds the current local date and time (whole seconds).
struct CComtradeTime {
  CComtradeTime();
  explicit CComtradeTime(const SYSTEMTIME& t);  // second = wSecond + 0.001 x wMilliseconds
  bool IsValid() const;
  std::string DateText() const;  // dd/mm/yyyy
  std::string TimeText() const;  // hh:mm:ss.ssssss
  std::string LineText() const;  // dd/mm/yyyy,hh:mm:ss.ssssss
  int year;
  int month;
  int day;
  int hour;
  int minute;
  float second;
};

// One data record to write: sample number, time stamp, analog and digital values.
struct CComtradeDataRecord {
  int32_t number = 0;
  int32_t time = 0;
  std::vector<int32_t> analog;
  std::vector<uint16_t> digital;
};

// Narrow ANSI-code-page text to UTF-16 with its NUL; 0 when it does not convert or fit.
int MultiByteToWideText(const char* text, char16_t* out, size_t capacity);

class CComtradeFile {
 public:
  CComtradeFile();
  virtual ~CComtradeFile();
  CComtradeFile(const CComtradeFile&) = delete;
  CComtradeFile& operator=(const CComtradeFile&) = delete;

  // Base path without extension; ".CFG", ".DAT" and ".INF" are added. 1 when readable, else 0
  // with the reason in ErrorText(). Every Open starts from an empty object.
  int Open(const char* base);
  int Close();

  int GetAnalogCount() const { return m_AnalogCount; }
  int GetDigitalCount() const { return m_DigitalCount; }
  const CSampleRateList& GetRates() const { return m_Rates; }
  const CAnalogChannelList& GetAnalogChannels() const { return m_Analog; }
  const CDigitalChannelList& GetDigitalChannels() const { return m_Digital; }
  const CComtradeTime& GetStartTime() const { return m_StartTime; }
  const CComtradeTime& GetTriggerTime() const { return m_TriggerTime; }
  int GetRevYear() const { return m_RevYear; }
  float GetLineFreq() const { return m_LineFreq; }
  int GetTotalSamples() const { return m_TotalSamples; }
  uint32_t GetDataSize() const { return m_DatSize; }
  void GetEventInfo(int* channel, int* type) const;
  const std::string& ErrorText() const { return m_ErrorText; }

  // count x (A + D) values from sample `first` (1-based), each sample's analog values then its
  // digital values. 0 when the data file ends before the last of them.
  int ReadSamples(int first, float* out, int count);
  int ReadTwoRanges(int first1, int count1, int first2, int count2, float* out);
  // The whole segment of the first rate record within 0.000001 of `rate`; 0 when there is
  // none, it is empty or it holds more than `maxCount` samples.
  int ReadRateSegment(float rate, float* out, int maxCount);
  // Sample `n`'s time stamp times the time multiplier: its time in microseconds after the first
  // sample where the set has no fixed rate (nrates 0: one rate record {0, last sample}). BINARY
  // data only; 0 when the sample is not in the data file.
  int ReadTimeStamp(int n, double* micros);
  // The data line of the last ASCII read into `buffer` (with its NUL); 0 when it does not fit.
  int CopyDataLine(char* buffer, size_t capacity) const;
  // True when the read position has reached the end of the data file.
  bool IsDataEnd() const { return m_Cursor >= m_DatSize; }
  // `n` bytes at the read position, which moves on; 0 when fewer are left.
  int CopyAtCursor(void* out, size_t n);
  // Samples per cycle of rate record i; -1 when i is not below nrates.
  float GetSamplesPerCycle(int i) const;

  // Writing a set: Create (data type 0 ASCII, 1 BINARY; the .DAT is made `datSize` bytes
  // long), the header fields and channel lists, WriteCfg, the data records, CloseWrite.
  int Create(const char* base, int dataType, int withHdr, uint32_t datSize);
  void SetStationName(const std::string& s) { m_StationName = s; }
  void SetRecDevId(const std::string& s) { m_RecDevId = s; }
  void SetRevYear(int year) { m_RevYear = year; }
  void SetLineFreq(float f) { m_LineFreq = f; }
  void SetRateCount(int n) { m_RateCount = n; }
  void SetTimeMult(float m) { m_TimeMult = m; }
  void SetStartTime(const CComtradeTime& t) { m_StartTime = t; }
  void SetTriggerTime(const CComtradeTime& t) { m_TriggerTime = t; }
  CAnalogChannelList& AnalogChannels() { return m_Analog; }
  CDigitalChannelList& DigitalChannels() { return m_Digital; }
  CSampleRateList& Rates() { return m_Rates; }
  int WriteCfg();
  // 0 when the record does not fit the rest of the data file.
  int WriteDataRecord(const CComtradeDataRecord& record);
  int WriteInf(int channel, int type);
  int WriteHdrText(const std::string& text);
  int WriteInfText(const std::string& text);
  // Cuts the data file at the written length and closes the set being written.
  int CloseWrite();

 private:
  int Fail(std::string text);
  // The state of a new object for reading; the set's view is released.
  void ResetReadState();
  int ParseCfg(std::string_view text);
  void ReadInf(const std::string& path);
  int ReadBinary(int first, float* out, int count);
  size_t BinaryRecordSize() const;
  int ReadAscii(int first, float* out, int count);
  void Unmap();
  int AppendData(const void* data, size_t size);

  std::u16string m_BaseName;
  uint32_t m_DatSize = 0;
  std::vector<float> m_A;
  std::vector<float> m_B;
  std::vector<char> m_Record;
  std::string m_StationName = "NONE";
  std::string m_RecDevId = "NONE";
  int m_RevYear = 1999;
  int m_TotalChannels = 0;
  int m_AnalogCount = 0;
  int m_DigitalCount = 0;
  CAnalogChannelList m_Analog;
  CDigitalChannelList m_Digital;
  float m_LineFreq = 50.0f;
  int m_RateCount = 0;
  CSampleRateList m_Rates;
  int m_TotalSamples = 0;
  CComtradeTime m_StartTime;
  CComtradeTime m_TriggerTime;
  std::string m_FileType = "ASCII";
  float m_TimeMult = 0.0f;
  int m_EventChannel = -1;
  int m_EventType = -1;
  const unsigned char* m_pView = nullptr;
  size_t m_Cursor = 0;        // read position in the view
  size_t m_RecordLength = 0;  // bytes of the last ASCII line in m_Record
  std::string m_ErrorText;
  std::FILE* m_hHdr = nullptr;
  std::FILE* m_hCfg = nullptr;
  std::FILE* m_hInf = nullptr;
  int m_hDatWrite = -1;
  unsigned char* m_pWriteView = nullptr;
  uint32_t m_WriteSize = 0;
  uint32_t m_WriteOffset = 0;
};
