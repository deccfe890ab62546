#include "CfgText.h"

#include <ce/text.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "CodePage.h"

namespace orvex {
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr int kFileTypeWordChars = 15;

// A text field as written: separators replaced, then converted to the code page.
std::string TextField(const std::string& utf8) {
  std::string s = utf8;
  for (char& c : s) {
    if (c == ',') {
      c = ';';
    } else if (c == '\r' || c == '\n') {
      c = ' ';
    }
  }
  return ToCfgCodePage(s);
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buf[128];
  const int n = std::snprintf(buf, sizeof buf, format, args...);
  return std::string(buf, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
}

// A multiplier or offset: six decimals when they give the value back exactly, else the shortest
// text that does, within the 32 characters of a real field.
std::string FactorField(float value) {
  constexpr size_t kRealFieldChars = 32;
  std::string text = Format("%f", double{value});
  if (std::strtof(text.c_str(), nullptr) == value && text.size() <= kRealFieldChars) return text;
  char buf[64];
  for (std::chars_format form : {std::chars_format::fixed, std::chars_format::scientific}) {
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, form);
    if (ec == std::errc() && static_cast<size_t>(end - buf) <= kRealFieldChars) return std::string(buf, end);
  }
  return text;
}

// ---- Reading ----

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> SplitFields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t end = line.find(separator, start);
    if (end == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
}

// The whole field as a number, allowing surrounding spaces and a "+" sign.
template <typename T>
bool ParseNumber(std::string_view field, T* value) {
  std::string_view s = Trim(field);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *value);
  return ec == std::errc() && end == s.data() + s.size();
}

bool ParseInt(std::string_view field, int32_t* value) {
  int64_t v = 0;
  if (!ParseNumber(field, &v) || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

bool ParseReal(std::string_view field, float* value) {
  double v = 0;
  if (!ParseNumber(field, &v) || !std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
  *value = static_cast<float>(v);
  return true;
}

// Digits only, at most nine of them.
bool ParseDigits(std::string_view s, int32_t* value) {
  if (s.empty() || s.size() > 9) return false;
  int32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

// Line-by-line reader of the decoded CFG text; every failure names the line.
class CCfgReader {
 public:
  CCfgReader(std::string_view text, std::string* error) : m_Text(text), m_Error(error) {}

  bool Next(const char* what, std::string_view* line) {
    if (m_Pos >= m_Text.size()) {
      ++m_LineNumber;
      return Fail(std::string(what) + " missing (the file ends)");
    }
    size_t end = m_Text.find('\n', m_Pos);
    if (end == std::string_view::npos) end = m_Text.size();
    std::string_view l = m_Text.substr(m_Pos, end - m_Pos);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    m_Pos = end + 1;
    ++m_LineNumber;
    *line = l;
    return true;
  }

  // The next line split at commas; it must have exactly `count` fields.
  bool Fields(size_t count, const char* what, std::vector<std::string_view>* fields) {
    std::string_view line;
    if (!Next(what, &line)) return false;
    *fields = SplitFields(line, ',');
    if (fields->size() != count) {
      return Fail(std::string(what) + " needs " + std::to_string(count) + (count == 1 ? " field" : " fields") +
                  ", found " + std::to_string(fields->size()));
    }
    return true;
  }

  // True when the next line is "<number>,<number>" (a sample-rate line, not a time stamp).
  bool NextIsRateLine() const {
    const size_t end = std::min(m_Text.find('\n', m_Pos), m_Text.size());
    if (m_Pos >= end) return false;
    std::string_view line = m_Text.substr(m_Pos, end - m_Pos);
    if (line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> fields = SplitFields(line, ',');
    float rate = 0;
    int32_t sample = 0;
    return fields.size() == 2 && ParseReal(fields[0], &rate) && ParseInt(fields[1], &sample);
  }

  bool Int(std::string_view field, const char* what, int32_t* value) {
    return ParseInt(field, value) || Fail(std::string(what) + " is not an integer");
  }
  bool Real(std::string_view field, const char* what, float* value) {
    return ParseReal(field, value) || Fail(std::string(what) + " is not a number");
  }

  bool Fail(const std::string& reason) {
    *m_Error = "line " + std::to_string(m_LineNumber) + ": " + reason;
    return false;
  }

 private:
  std::string_view m_Text;
  std::string* m_Error;
  size_t m_Pos = 0;
  int m_LineNumber = 0;
};

bool ReadStation(CCfgReader& r, CfgHeader* h) {
  std::vector<std::string_view> f;
  if (!r.Fields(3, "station line", &f)) return false;
  h->stationName = CutToChars(f[0], kComtradeNameChars);
  h->recDevId = CutToChars(f[1], kComtradeNameChars);
  return r.Int(f[2], "revision year", &h->revisionYear);
}

// "<n>A" or "<n>D" with 0 <= n <= kMaxChannels.
bool ParseCount(std::string_view field, char suffix, int32_t* value) {
  std::string_view s = Trim(field);
  if (s.empty() || (s.back() != suffix && s.back() != suffix + ('a' - 'A'))) return false;
  s.remove_suffix(1);
  return ParseInt(s, value) && *value >= 0 && *value <= kMaxChannels;
}

bool ReadAnalog(CCfgReader& r, ComtradeAnalogChannel* c) {
  std::vector<std::string_view> f;
  if (!r.Fields(13, "analog channel", &f)) return false;
  c->channelId = f[1];
  c->phase = f[2];
  c->component = f[3];
  c->unit = f[4];
  CutChannelTexts(c);
  const std::string_view ps = Trim(f[12]);
  c->psFlag = (!ps.empty() && (ps.front() == 'P' || ps.front() == 'p')) ? 0 : 1;
  return r.Int(f[0], "channel index", &c->index) && r.Real(f[5], "multiplier a", &c->a) &&
         r.Real(f[6], "offset b", &c->b) && r.Real(f[7], "skew", &c->skew) && r.Int(f[8], "min", &c->min) &&
         r.Int(f[9], "max", &c->max) && r.Real(f[10], "primary", &c->primary) &&
         r.Real(f[11], "secondary", &c->secondary);
}

bool ReadDigital(CCfgReader& r, ComtradeDigitalChannel* c) {
  std::vector<std::string_view> f;
  if (!r.Fields(5, "digital channel", &f)) return false;
  c->channelId = f[1];
  c->phase = f[2];
  c->component = f[3];
  CutChannelTexts(c);
  return r.Int(f[0], "channel index", &c->index) && r.Int(f[4], "normal state", &c->normalState);
}

bool ReadChannels(CCfgReader& r, CfgHeader* h) {
  std::vector<std::string_view> f;
  if (!r.Fields(3, "channel count line", &f)) return false;
  int32_t total = 0, analog = 0, digital = 0;
  if (!r.Int(f[0], "channel total", &total)) return false;
  if (!ParseCount(f[1], 'A', &analog))
    return r.Fail("analog count is not \"<n>A\" within 0.." + std::to_string(kMaxChannels));
  if (!ParseCount(f[2], 'D', &digital))
    return r.Fail("digital count is not \"<n>D\" within 0.." + std::to_string(kMaxChannels));
  if (total != analog + digital) return r.Fail("channel total differs from analog + digital");
  for (int32_t i = 0; i < analog; ++i) {
    ComtradeAnalogChannel c;
    if (!ReadAnalog(r, &c)) return false;
    h->analog.push_back(std::move(c));
  }
  for (int32_t i = 0; i < digital; ++i) {
    ComtradeDigitalChannel c;
    if (!ReadDigital(r, &c)) return false;
    h->digital.push_back(std::move(c));
  }
  return true;
}

bool ReadSingleReal(CCfgReader& r, const char* what, float* value) {
  std::vector<std::string_view> f;
  return r.Fields(1, what, &f) && r.Real(f[0], what, value);
}

bool ReadRates(CCfgReader& r, CfgHeader* h) {
  std::vector<std::string_view> f;
  int32_t count = 0;
  if (!r.Fields(1, "sample-rate count", &f) || !r.Int(f[0], "sample-rate count", &count)) return false;
  if (count < 0) return r.Fail("negative sample-rate count");
  // No fixed rate: one line "0,<last sample>" follows (without it, the start time does).
  const bool noFixedRate = count == 0 && r.NextIsRateLine();
  int32_t lastEnd = 0;
  for (int32_t i = 0; i < (noFixedRate ? 1 : count); ++i) {
    ComtradeSampleRate rate;
    if (!r.Fields(2, "sample-rate line", &f) || !r.Real(f[0], "sample rate", &rate.rate) ||
        !r.Int(f[1], "end sample", &rate.endSample)) {
      return false;
    }
    if (rate.rate < 0) return r.Fail("negative sample rate");
    if (noFixedRate && rate.rate != 0) return r.Fail("sample rate of a file without a fixed rate is not 0");
    if (rate.endSample < lastEnd) return r.Fail("end sample below the previous one");
    lastEnd = rate.endSample;
    h->rates.push_back(rate);
  }
  return true;
}

// "dd/mm/yyyy,hh:mm:ss[.ffffff]"; the fraction is in microseconds, kept as milliseconds.
bool ReadTime(CCfgReader& r, SYSTEMTIME* t) {
  std::vector<std::string_view> f;
  if (!r.Fields(2, "time stamp line", &f)) return false;
  const auto date = SplitFields(Trim(f[0]), '/');
  const auto clock = SplitFields(Trim(f[1]), ':');
  if (date.size() != 3 || clock.size() != 3) return r.Fail("time stamp is not dd/mm/yyyy,hh:mm:ss.ffffff");
  const auto secs = SplitFields(clock[2], '.');
  int32_t day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0, fraction = 0;
  const bool ok = secs.size() <= 2 && ParseDigits(date[0], &day) && ParseDigits(date[1], &month) &&
                  ParseDigits(date[2], &year) && ParseDigits(clock[0], &hour) && ParseDigits(clock[1], &minute) &&
                  ParseDigits(secs[0], &second) && (secs.size() == 1 || ParseDigits(secs[1], &fraction));
  if (!ok) return r.Fail("time stamp is not dd/mm/yyyy,hh:mm:ss.ffffff");
  if (day > 31 || month > 12 || year > 9999 || hour > 23 || minute > 59 || second > 60)
    return r.Fail("time stamp out of range");
  if (secs.size() == 2) {
    for (size_t digits = secs[1].size(); digits < 6; ++digits) fraction *= 10;
    for (size_t digits = secs[1].size(); digits > 6; --digits) fraction /= 10;
  }
  *t = SYSTEMTIME{static_cast<uint16_t>(year),   static_cast<uint16_t>(month),          0,
                  static_cast<uint16_t>(day),    static_cast<uint16_t>(hour),           static_cast<uint16_t>(minute),
                  static_cast<uint16_t>(second), static_cast<uint16_t>(fraction / 1000)};
  return true;
}

bool ReadFileType(CCfgReader& r, CfgHeader* h) {
  std::vector<std::string_view> f;
  if (!r.Fields(1, "file type", &f)) return false;
  const std::string word = CutToChars(Trim(f[0]), kFileTypeWordChars);
  h->fileType = (word == "ASCII" || word == "ascii") ? 1 : 0;
  return true;
}

}  // namespace

void BuildStationSection(std::string* out, const std::string& stationName, const std::string& recDevId,
                         int32_t revisionYear) {
  *out = TextField(stationName) + "," + TextField(recDevId) + "," + Format("%d", revisionYear) + kCrLf;
}

void BuildChannelSection(std::string* out, const std::vector<ComtradeAnalogChannel>& analog,
                         const std::vector<ComtradeDigitalChannel>& digital) {
  const int na = static_cast<int>(analog.size());
  const int nd = static_cast<int>(digital.size());
  *out = Format("%d,%dA,%dD", na + nd, na, nd) + kCrLf;
  for (const ComtradeAnalogChannel& c : analog) {
    *out += Format("%d,", c.index) + TextField(c.channelId) + "," + TextField(c.phase) + "," + TextField(c.component) +
            "," + TextField(c.unit) + "," + FactorField(c.a) + "," + FactorField(c.b) +
            Format(",%lf,%d,%d,%f,%f,%c", double{c.skew}, c.min, c.max, double{c.primary}, double{c.secondary},
                   c.psFlag == 0 ? 'P' : 'S') +
            kCrLf;
  }
  for (const ComtradeDigitalChannel& c : digital) {
    *out += Format("%d,", c.index) + TextField(c.channelId) + "," + TextField(c.phase) + "," + TextField(c.component) +
            Format(",%d", c.normalState) + kCrLf;
  }
}

void BuildLineFrequencySection(std::string* out, float lineFrequency) {
  *out = Format("%lf", double{lineFrequency}) + kCrLf;
}

void BuildSampleRateSection(std::string* out, const std::vector<ComtradeSampleRate>& rates) {
  // No fixed rate: nrates 0, then the one line "0,<last sample>".
  const bool noFixedRate = rates.size() == 1 && rates.front().rate == 0.0f;
  *out = Format("%d", noFixedRate ? 0 : static_cast<int>(rates.size())) + kCrLf;
  for (const ComtradeSampleRate& r : rates) *out += Format("%f,%d", double{r.rate}, r.endSample) + kCrLf;
}

void BuildTimeStampSection(std::string* out, const SYSTEMTIME& start, const SYSTEMTIME& trigger) {
  out->clear();
  for (const SYSTEMTIME* t : {&start, &trigger}) {
    *out += Format("%02d/%02d/%04d,%02d:%02d:%02d.%06d", t->wDay, t->wMonth, t->wYear, t->wHour, t->wMinute, t->wSecond,
                   t->wMilliseconds * 1000) +
            kCrLf;
  }
}

void BuildFileTypeSection(std::string* out, int32_t fileType) {
  *out = std::string(fileType != 0 ? "ASCII" : "BINARY") + kCrLf;
}

void BuildTimeMultiplierSection(std::string* out, float timeMultiplier) {
  *out = Format("%lf", double{timeMultiplier}) + kCrLf;
}

namespace {
// The texts both kinds of channel carry.
template <typename Channel>
void CutIdentityTexts(Channel* c) {
  c->channelId = CutToChars(c->channelId, kComtradeChannelIdChars);
  c->phase = CutToChars(c->phase, kComtradePhaseChars);
  c->component = CutToChars(c->component, kComtradeChannelIdChars);
}
}  // namespace

void CutChannelTexts(ComtradeDigitalChannel* c) { CutIdentityTexts(c); }

void CutChannelTexts(ComtradeAnalogChannel* c) {
  CutIdentityTexts(c);
  c->unit = CutToChars(c->unit, kComtradeUnitChars);
}

bool ParseCfgText(std::string_view text, CfgHeader* header, std::string* error) {
  std::string utf8;
  if (!ce::GbkToUtf8(text, &utf8)) {
    *error = "the text is not in the GBK code page";
    return false;
  }
  CfgHeader h;
  CCfgReader r(utf8, error);
  const bool ok = ReadStation(r, &h) && ReadChannels(r, &h) && ReadSingleReal(r, "line frequency", &h.lineFrequency) &&
                  ReadRates(r, &h) && ReadTime(r, &h.startTime) && ReadTime(r, &h.triggerTime) && ReadFileType(r, &h) &&
                  ReadSingleReal(r, "time multiplier", &h.timeMultiplier);
  if (ok) *header = std::move(h);
  return ok;
}

}  // namespace orvex
