// COMTRADE (1999 revision) set reader for display: parses the .CFG, maps the .DAT read-only and
// returns scaled samples of all channels from ASCII or BINARY data; also takes the event
// channel and type from the set's .INF text. Paths are narrow ANSI-code-page text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
  int year;
  int month;
  int day;
  int hour;
  int minute;
  float second;
};

class CComtradeFile {
 public:
  CComtradeFile();
  virtual ~CComtradeFile();
  CComtradeFile(const CComtradeFile&) = delete;
  CComtradeFile& operator=(const CComtradeFile&) = delete;

  // Base path without extension; ".CFG", ".DAT" and ".INF" are added. 1 when readable, else 0
  // with the reason in ErrorText().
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
  // digital values. BINARY data ending early give 1 with fewer samples written.
  int ReadSamples(int first, float* out, int count);
  int ReadTwoRanges(int first1, int count1, int first2, int count2, float* out);
  // The whole segment of the first rate record within 0.000001 of `rate`; 0 when there is
  // none, it is empty or it holds more than `maxCount` samples.
  int ReadRateSegment(float rate, float* out, int maxCount);

 private:
  int Fail(std::string text);
  int ParseCfg(std::string_view text);
  void ReadInf(const std::string& path);
  int ReadBinary(int first, float* out, int count);
  int ReadAscii(int first, float* out, int count);
  void Unmap();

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
  std::string m_ErrorText;
};
