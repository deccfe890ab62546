#include "foundation/ini_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ce/debug.h"
#include "ce/paths.h"
#include "ce/text.h"

namespace {

constexpr std::string_view kCrLf = "\r\n";

CIniFile::FileWriter g_FileWriter = &ce::WriteFileAtomic;

bool EndsWithCrLf(const std::string& s) { return s.size() >= 2 && s.compare(s.size() - 2, 2, kCrLf) == 0; }

bool HasLineBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

CIniFile::CIniFile() = default;
CIniFile::~CIniFile() = default;

CIniFile::FileWriter CIniFile::SetFileWriter(FileWriter writer) {
  FileWriter old = g_FileWriter;
  g_FileWriter = writer ? writer : &ce::WriteFileAtomic;
  return old;
}

int CIniFile::Load(const std::string& path, int create) {
  std::vector<unsigned char> bytes;
  if (!ce::ReadFile(path, &bytes)) {
    if (!create) return 0;
    if (!g_FileWriter(path, "", 0)) {
      m_Path.clear();
      return 0;
    }
    m_Text.clear();
    m_Path = path;
    return 1;
  }
  std::string text;
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    // An odd last byte pairs with a zero high byte, as if the file ended in two zero bytes.
    std::u16string wide;
    wide.reserve((bytes.size() - 1) / 2);
    for (size_t i = 2; i < bytes.size(); i += 2) {
      char16_t c = bytes[i];
      if (i + 1 < bytes.size()) c = static_cast<char16_t>(c | (bytes[i + 1] << 8));
      if (c == 0) break;
      wide.push_back(c);
    }
    if (!ce::Utf16ToUtf8(wide, &text)) {
      ce::DebugOutput("CIniFile::Load() invalid UTF-16 text in " + path + "\r\n");
      return 0;
    }
  } else {
    size_t n = 0;
    while (n < bytes.size() && bytes[n] != 0) ++n;
    if (!ce::GbkToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), n), &text)) {
      ce::DebugOutput("CIniFile::Load() invalid GBK text in " + path + "\r\n");
      return 0;
    }
  }
  m_Text = std::move(text);
  m_Path = path;
  return 1;
}

int CIniFile::FindValue(std::string_view section, std::string_view key, size_t* start, size_t* end,
                        bool sectionOnly) const {
  const std::string& t = m_Text;
  if (t.empty()) return 0;

  std::string header;
  header.reserve(section.size() + 2);
  header.append("[").append(section).append("]");

  size_t headerPos = std::string::npos;
  for (size_t line = 0; line < t.size();) {
    if (t.compare(line, header.size(), header) == 0) {
      headerPos = line;
      break;
    }
    size_t next = t.find(kCrLf, line);
    if (next == std::string::npos) break;
    line = next + 2;
  }
  if (headerPos == std::string::npos) return 0;

  size_t sectionEnd = t.find("\r\n[", headerPos + header.size());
  if (sectionEnd == std::string::npos) sectionEnd = t.size();

  if (sectionOnly) {
    *start = headerPos;
    *end = sectionEnd;
    return 1;
  }

  std::string keyText;
  keyText.reserve(key.size() + 1);
  keyText.append(key).append("=");
  // Key lines start after the CR LF that ends the header line, whatever follows its "]".
  const size_t headerEnd = t.find(kCrLf, headerPos + header.size());
  if (headerEnd == std::string::npos) return 0;
  for (size_t line = headerEnd + 2; line < sectionEnd;) {
    if (t.compare(line, keyText.size(), keyText) == 0) {
      size_t valueStart = line + keyText.size();
      size_t valueEnd = t.find(kCrLf, valueStart);
      *start = valueStart;
      *end = valueEnd == std::string::npos ? t.size() : valueEnd;
      return 1;
    }
    size_t next = t.find(kCrLf, line);
    if (next == std::string::npos) break;
    line = next + 2;
  }
  return 0;
}

int CIniFile::GetString(std::string_view section, std::string_view key, std::string* value,
                        std::string_view def) const {
  size_t start = 0, end = 0;
  if (!FindValue(section, key, &start, &end, false)) {
    value->assign(def);
    return 0;
  }
  *value = m_Text.substr(start, end - start);
  return 1;
}

int CIniFile::GetLong(std::string_view section, std::string_view key, long* value, long def) const {
  std::string text;
  if (!GetString(section, key, &text, {})) {
    *value = def;
    return 0;
  }
  errno = 0;
  char* stop = nullptr;
  long v = std::strtol(text.c_str(), &stop, 10);
  *value = (stop == text.c_str() || errno == ERANGE) ? def : v;
  return 1;
}

int CIniFile::GetDouble(std::string_view section, std::string_view key, double* value, double def) const {
  std::string text;
  if (!GetString(section, key, &text, {})) {
    *value = def;
    return 0;
  }
  char* stop = nullptr;
  double v = std::strtod(text.c_str(), &stop);
  *value = stop == text.c_str() ? def : v;
  return 1;
}

int CIniFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
  if (m_Path.empty()) return 0;
  // A line break would let a value add lines of its own to the file.
  if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value)) {
    ce::DebugOutput("CIniFile::SetString() line break in section, key or value refused\r\n");
    return 0;
  }

  std::string text;
  size_t start = 0, end = 0;
  if (FindValue(section, key, &start, &end, false)) {
    text.reserve(m_Text.size() + value.size());
    text.append(m_Text, 0, start).append(value).append(m_Text, end);
  } else if (FindValue(section, {}, &start, &end, true)) {
    text.assign(m_Text, 0, end);
    if (!EndsWithCrLf(text)) text.append(kCrLf);
    text.append(key).append("=").append(value).append(m_Text, end);
  } else {
    text = m_Text;
    if (!text.empty() && !EndsWithCrLf(text)) text.append(kCrLf);
    text.append("[").append(section).append("]\r\n");
    text.append(key).append("=").append(value).append(kCrLf);
  }

  std::u16string wide;
  if (!ce::Utf8ToUtf16(text, &wide)) {
    ce::DebugOutput("CIniFile::SetString() invalid UTF-8 text refused\r\n");
    return 0;
  }
  std::vector<unsigned char> bytes;
  bytes.reserve(2 + 2 * wide.size());
  bytes.push_back(0xFF);
  bytes.push_back(0xFE);
  for (char16_t c : wide) {
    bytes.push_back(static_cast<unsigned char>(c & 0xFF));
    bytes.push_back(static_cast<unsigned char>(c >> 8));
  }
  if (!g_FileWriter(m_Path, bytes.data(), bytes.size())) {
    ce::DebugOutput("CIniFile::SetString() write failed: " + m_Path + "\r\n");
    return 0;
  }
  m_Text = std::move(text);
  return 1;
}

int CIniFile::SetLong(std::string_view section, std::string_view key, int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", value);
  return SetString(section, key, buf);
}

int CIniFile::SetDouble(std::string_view section, std::string_view key, double value) {
  char buf[352];
  std::snprintf(buf, sizeof buf, "%.2lf", value);
  return SetString(section, key, buf);
}
