#include "recording/comtrade_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "ce/text.h"

namespace {

constexpr size_t kMaxBaseChars = 300;
constexpr off_t kMaxDatBytes = 20971520;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool ParseLong(std::string_view field, long* value) {
  std::string text(Trim(field));
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
    return false;
  }
  *value = v;
  return true;
}

bool ParseInt(std::string_view field, int* value) {
  long v = 0;
  if (!ParseLong(field, &v)) return false;
  *value = static_cast<int>(v);
  return true;
}

bool ParseFloat(std::string_view field, float* value) {
  std::string text(Trim(field));
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) {
    return false;
  }
  *value = static_cast<float>(v);
  return true;
}

// "<digits><letter>" with the letter in either case.
bool ParseCount(std::string_view field, char letter, int* value) {
  if (field.empty() || (field.back() != letter && field.back() != letter - 'A' + 'a')) {
    return false;
  }
  field.remove_suffix(1);
  return AllDigits(field) && ParseInt(field, value);
}

bool ReadWholeFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  *text = buffer.str();
  return true;
}

// dd/mm/yyyy,hh:mm:ss.ssssss; the seconds must lie in 0 .. below 60.
bool ParseTime(std::string_view line, CComtradeTime* t) {
  std::vector<std::string_view> parts = Split(line, ',');
  if (parts.size() != 2) return false;
  std::vector<std::string_view> date = Split(parts[0], '/');
  std::vector<std::string_view> clock = Split(parts[1], ':');
  return date.size() == 3 && clock.size() == 3 && ParseInt(date[0], &t->day) && ParseInt(date[1], &t->month) &&
         ParseInt(date[2], &t->year) && ParseInt(clock[0], &t->hour) && ParseInt(clock[1], &t->minute) &&
         ParseFloat(clock[2], &t->second) && t->second >= 0.0f && t->second < 60.0f;
}

// Cuts the text into lines ending in CR LF.
class CLineCursor {
 public:
  explicit CLineCursor(std::string_view text) : m_Text(text) {}
  bool Next(std::string_view* line) {
    size_t end = m_Text.find("\r\n", m_Pos);
    if (end == std::string_view::npos) return false;
    std::string_view l = m_Text.substr(m_Pos, end - m_Pos);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    m_Pos = end + 2;
    ++m_Number;
    *line = l;
    return true;
  }
  int Number() const { return m_Number; }

 private:
  std::string_view m_Text;
  size_t m_Pos = 0;
  int m_Number = 0;
};

// The one-digit value right after the first '=' of line `index` (0-based); -1 when absent.
int InfDigit(std::string_view text, int index) {
  size_t pos = 0;
  for (int i = 0; i < index; ++i) {
    pos = text.find('\n', pos);
    if (pos == std::string_view::npos) return -1;
    ++pos;
  }
  std::string_view line = text.substr(pos, text.find('\n', pos) - pos);
  size_t eq = line.find('=');
  if (eq == std::string_view::npos || eq + 1 >= line.size()) return -1;
  char c = line[eq + 1];
  return (c >= '0' && c <= '9') ? c - '0' : -1;
}

}  // namespace

CComtradeTime::CComtradeTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  year = local.tm_year + 1900;
  month = local.tm_mon + 1;
  day = local.tm_mday;
  hour = local.tm_hour;
  minute = local.tm_min;
  second = static_cast<float>(local.tm_sec);
}

CComtradeFile::CComtradeFile() = default;

CComtradeFile::~CComtradeFile() {
  Unmap();
  CloseWrite();
}

int CComtradeFile::Fail(std::string text) {
  m_ErrorText = std::move(text);
  return 0;
}

void CComtradeFile::GetEventInfo(int* channel, int* type) const {
  *channel = m_EventChannel;
  *type = m_EventType;
}

void CComtradeFile::ResetReadState() {
  Unmap();
  m_A.clear();
  m_B.clear();
  m_Record.clear();
  m_RecordLength = 0;
  m_StationName = "NONE";
  m_RecDevId = "NONE";
  m_RevYear = 1999;
  m_TotalChannels = 0;
  m_AnalogCount = 0;
  m_DigitalCount = 0;
  m_Analog.clear();
  m_Digital.clear();
  m_LineFreq = 50.0f;
  m_RateCount = 0;
  m_Rates.clear();
  m_TotalSamples = 0;
  m_StartTime = CComtradeTime();
  m_TriggerTime = CComtradeTime();
  m_FileType = "ASCII";
  m_TimeMult = 0.0f;
  m_EventChannel = -1;
  m_EventType = -1;
  m_ErrorText.clear();
}

int CComtradeFile::Open(const char* base) {
  if (m_pView != nullptr) return Fail("a set is already open");
  ResetReadState();
  if (base == nullptr || *base == '\0') return Fail("no base path");
  std::string path;
  if (!ce::GbkToUtf8(base, &path)) return Fail("base path is not valid ANSI text");
  m_BaseName = ce::ToUtf16(path);
  if (m_BaseName.size() > kMaxBaseChars) return Fail("base path too long");

  std::string cfg;
  if (!ReadWholeFile(path + ".CFG", &cfg)) return Fail("cannot read " + path + ".CFG");
  if (!ParseCfg(cfg)) return 0;

  m_A.resize(m_Analog.size());
  m_B.resize(m_Analog.size());
  for (size_t i = 0; i < m_Analog.size(); ++i) {
    m_A[i] = m_Analog[i].a;
    m_B[i] = m_Analog[i].b;
  }
  m_Record.resize(7 * static_cast<size_t>(m_AnalogCount) + 2 * static_cast<size_t>(m_DigitalCount) + 23);

  std::string dat = path + ".DAT";
  int fd = ::open(dat.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail("cannot open " + dat);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size > kMaxDatBytes) {
    ::close(fd);
    return Fail(dat + ": size unknown, empty or above 20 MiB");
  }
  void* view = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (view == MAP_FAILED) return Fail("cannot map " + dat);
  m_pView = static_cast<const unsigned char*>(view);
  m_DatSize = static_cast<uint32_t>(st.st_size);

  ReadInf(path + ".INF");
  return 1;
}

int CComtradeFile::ParseCfg(std::string_view text) {
  CLineCursor lines(text);
  std::string_view line;
  auto bad = [&](const char* what) { return Fail("CFG line " + std::to_string(lines.Number()) + ": " + what); };
  auto next = [&]() { return lines.Next(&line); };

  if (!next()) return bad("station line missing or not ended by CR LF");
  std::vector<std::string_view> f = Split(line, ',');
  if (f.size() != 3) return bad("station line needs 3 fields");
  m_StationName = std::string(f[0]);
  m_RecDevId = std::string(f[1]);
  if (f[2].empty()) {
    m_RevYear = 1991;
  } else if (!AllDigits(f[2]) || !ParseInt(f[2], &m_RevYear)) {
    m_RevYear = -1;
  }

  if (!next()) return bad("count line missing or not ended by CR LF");
  f = Split(line, ',');
  if (f.size() != 3 || !AllDigits(f[0]) || !ParseInt(f[0], &m_TotalChannels) ||
      !ParseCount(f[1], 'A', &m_AnalogCount) || !ParseCount(f[2], 'D', &m_DigitalCount) ||
      static_cast<long long>(m_AnalogCount) + m_DigitalCount != m_TotalChannels) {
    return bad("bad channel counts");
  }

  for (int i = 1; i <= m_AnalogCount; ++i) {
    if (!next()) return bad("analog channel line missing or not ended by CR LF");
    f = Split(line, ',');
    CAnalogChannelInfo ch;
    if (f.size() != 13 || !ParseInt(f[0], &ch.index) || ch.index != i) {
      return bad("bad analog channel line");
    }
    ch.chId = std::string(f[1]);
    ch.ph = std::string(f[2]);
    ch.ccbm = std::string(f[3]);
    ch.uu = std::string(f[4]);
    // An empty skew is read as 0, as the field's readers do.
    if (!ParseFloat(f[5], &ch.a) || !ParseFloat(f[6], &ch.b) || (!Trim(f[7]).empty() && !ParseFloat(f[7], &ch.skew)) ||
        !ParseInt(f[8], &ch.min) || !ParseInt(f[9], &ch.max) || !ParseFloat(f[10], &ch.primary) ||
        !ParseFloat(f[11], &ch.secondary) || f[12].empty()) {
      return bad("bad number in analog channel line");
    }
    ch.ps = f[12].front();
    m_Analog.push_back(std::move(ch));
  }

  for (int i = 1; i <= m_DigitalCount; ++i) {
    if (!next()) return bad("digital channel line missing or not ended by CR LF");
    f = Split(line, ',');
    CDigitalChannelInfo ch;
    if (f.size() != 5 || !ParseInt(f[0], &ch.index) || ch.index != i || !ParseInt(f[4], &ch.y)) {
      return bad("bad digital channel line");
    }
    ch.chId = std::string(f[1]);
    ch.ph = std::string(f[2]);
    ch.ccbm = std::string(f[3]);
    m_Digital.push_back(std::move(ch));
  }

  if (!next() || line.find(',') != std::string_view::npos) return bad("bad line frequency line");
  std::string_view freqLine = line;
  if (!next()) return bad("sample rate count missing or not ended by CR LF");
  bool pendingRate = false;
  if (line.find(',') == std::string_view::npos) {
    if (!ParseFloat(freqLine, &m_LineFreq) || !ParseInt(line, &m_RateCount)) {
      return bad("bad line frequency or sample rate count");
    }
  } else {
    if (!ParseInt(freqLine, &m_RateCount)) return bad("bad sample rate count");
    pendingRate = true;
  }
  if (m_RateCount < 0) return bad("negative sample rate count");

  for (int i = 0; i < m_RateCount; ++i) {
    if (!(i == 0 && pendingRate) && !next()) return bad("sample rate line missing");
    f = Split(line, ',');
    CSampleRateInfo rate;
    if (f.size() != 2 || !ParseFloat(f[0], &rate.samp) || !ParseInt(f[1], &rate.endSamp)) {
      return bad("bad sample rate line");
    }
    m_Rates.push_back(rate);
  }

  // Without rate lines and without a line-frequency line the comma line read above is the
  // start time.
  bool startRead = m_RateCount == 0 && line.find(',') != std::string_view::npos;
  if (!startRead && !next()) return bad("start time line missing");
  // nrates 0 with the line "0,<last sample>": no fixed rate, the time stamps place the samples.
  f = Split(line, ',');
  CSampleRateInfo unfixed;
  if (m_RateCount == 0 && f.size() == 2 && ParseFloat(f[0], &unfixed.samp) && ParseInt(f[1], &unfixed.endSamp)) {
    if (unfixed.samp != 0.0f) return bad("sample rate of a set without a fixed rate is not 0");
    m_Rates.push_back(unfixed);
    if (!next()) return bad("start time line missing");
  }
  m_TotalSamples = m_Rates.empty() ? 0 : m_Rates.back().endSamp;
  if (!ParseTime(line, &m_StartTime)) return bad("bad start time");
  if (!next() || !ParseTime(line, &m_TriggerTime)) return bad("bad trigger time");
  if (!next() || (line != "ASCII" && line != "ascii" && line != "BINARY" && line != "binary")) {
    return bad("bad file type");
  }
  m_FileType = std::string(line);
  if (!next() || !ParseFloat(line, &m_TimeMult)) return bad("bad time multiplier");
  return 1;
}

void CComtradeFile::ReadInf(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, &text)) return;
  m_EventChannel = InfDigit(text, 2);
  m_EventType = InfDigit(text, 4);
}

int CComtradeFile::ReadSamples(int first, float* out, int count) {
  if (count == 0) return 1;
  if (m_pView == nullptr || first < 1 || first > m_TotalSamples || count < 0) return 0;
  if (m_FileType == "ASCII" || m_FileType == "ascii") return ReadAscii(first, out, count);
  return ReadBinary(first, out, count);
}

size_t CComtradeFile::BinaryRecordSize() const {
  const size_t words = static_cast<size_t>(m_DigitalCount + 15) / 16;
  return (static_cast<size_t>(m_AnalogCount) + words + 4) * 2;
}

int CComtradeFile::ReadBinary(int first, float* out, int count) {
  const size_t recordSize = BinaryRecordSize();
  size_t pos = static_cast<size_t>(first - 1) * recordSize;
  for (int n = 0; n < count; ++n, pos += recordSize) {
    m_Cursor = std::min<size_t>(pos, m_DatSize);
    if (pos + recordSize > m_DatSize) {
      return Fail("data file ends before sample " + std::to_string(first + n));
    }
    const unsigned char* rec = m_pView + pos + 8;
    for (int c = 0; c < m_AnalogCount; ++c) {
      auto raw = static_cast<int16_t>(rec[2 * c] | (rec[2 * c + 1] << 8));
      *out++ = m_A[c] * raw + m_B[c];
    }
    const unsigned char* status = rec + 2 * m_AnalogCount;
    for (int d = 0; d < m_DigitalCount; ++d) {
      unsigned word = status[2 * (d / 16)] | (status[2 * (d / 16) + 1] << 8);
      *out++ = ((word >> (d % 16)) & 1u) ? 1.0f : 0.0f;
    }
  }
  m_Cursor = pos;
  return 1;
}

int CComtradeFile::ReadAscii(int first, float* out, int count) {
  const char* data = reinterpret_cast<const char*>(m_pView);
  size_t pos = 0;
  for (int skip = 1; skip < first; ++skip) {
    const void* lf = std::memchr(data + pos, '\n', m_DatSize - pos);
    if (lf == nullptr) return 0;
    pos = static_cast<size_t>(static_cast<const char*>(lf) - data) + 1;
  }
  for (int n = 0; n < count; ++n) {
    if (pos >= m_DatSize) return 0;
    const void* lf = std::memchr(data + pos, '\n', m_DatSize - pos);
    size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) + 1 : m_DatSize;
    if (end - pos > m_Record.size()) return Fail("data line too long");
    std::memcpy(m_Record.data(), data + pos, end - pos);
    m_RecordLength = end - pos;
    std::string_view line(m_Record.data(), end - pos);
    pos = end;
    m_Cursor = pos;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    std::vector<std::string_view> f = Split(line, ',');
    if (f.size() < 2 + static_cast<size_t>(m_AnalogCount) + m_DigitalCount) {
      return Fail("data line with missing fields");
    }
    for (int c = 0; c < m_AnalogCount; ++c) {
      long raw = 0;
      if (!ParseLong(f[2 + c], &raw)) return Fail("bad analog value in data line");
      *out++ = m_A[c] * static_cast<float>(raw) + m_B[c];
    }
    for (int d = 0; d < m_DigitalCount; ++d) {
      std::string_view v = f[2 + m_AnalogCount + d];
      if (v.size() != 1 || v[0] < '0' || v[0] > '9') return Fail("bad digital value in data line");
      *out++ = static_cast<float>(v[0] - '0');
    }
  }
  return 1;
}

int CComtradeFile::ReadTwoRanges(int first1, int count1, int first2, int count2, float* out) {
  const size_t width = static_cast<size_t>(m_AnalogCount) + m_DigitalCount;
  if (!ReadSamples(first1, out, count1)) return 0;
  return ReadSamples(first2, out + static_cast<size_t>(count1) * width, count2);
}

int CComtradeFile::ReadRateSegment(float rate, float* out, int maxCount) {
  int previousEnd = 0;
  for (const CSampleRateInfo& r : m_Rates) {
    if (std::fabs(r.samp - rate) < 0.000001f) {
      long long n = static_cast<long long>(r.endSamp) - previousEnd;
      if (n <= 0 || n > maxCount) return 0;
      return ReadSamples(previousEnd + 1, out, static_cast<int>(n));
    }
    previousEnd = r.endSamp;
  }
  return 0;
}

int CComtradeFile::ReadTimeStamp(int n, double* micros) {
  if (m_pView == nullptr || n < 1 || n > m_TotalSamples) return 0;
  if (m_FileType == "ASCII" || m_FileType == "ascii") return Fail("time stamps are read from BINARY data only");
  const size_t pos = static_cast<size_t>(n - 1) * BinaryRecordSize();
  if (pos + 8 > m_DatSize) return Fail("data file ends before sample " + std::to_string(n));
  const unsigned char* stamp = m_pView + pos + 4;
  const uint32_t value = stamp[0] | (stamp[1] << 8) | (stamp[2] << 16) | (static_cast<uint32_t>(stamp[3]) << 24);
  *micros = static_cast<double>(value) * m_TimeMult;
  return 1;
}

int CComtradeFile::CopyDataLine(char* buffer, size_t capacity) const {
  if (m_RecordLength >= capacity) return 0;
  std::memcpy(buffer, m_Record.data(), m_RecordLength);
  buffer[m_RecordLength] = '\0';
  return 1;
}

int CComtradeFile::CopyAtCursor(void* out, size_t n) {
  if (m_pView == nullptr || m_Cursor > m_DatSize || n > m_DatSize - m_Cursor) return 0;
  std::memcpy(out, m_pView + m_Cursor, n);
  m_Cursor += n;
  return 1;
}

int MultiByteToWideText(const char* text, char16_t* out, size_t capacity) {
  std::string utf8;
  return text != nullptr && ce::GbkToUtf8(text, &utf8) && ce::Utf8ToUtf16(utf8, out, capacity);
}

void CComtradeFile::Unmap() {
  if (m_pView != nullptr) {
    ::munmap(const_cast<unsigned char*>(m_pView), m_DatSize);
    m_pView = nullptr;
    m_DatSize = 0;
    m_Cursor = 0;
  }
}

int CComtradeFile::Close() {
  m_Analog.clear();
  m_Digital.clear();
  m_Rates.clear();
  Unmap();
  CloseWrite();
  return 1;
}
