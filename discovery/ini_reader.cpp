/*
 * Looks up single values in an INI file, loading the file for each lookup. The name is mapped to a
 * path, the bytes are read and decoded into m_Text, and GetString takes that text over, splits it
 * into lines and scans from the section's header to the next one. GetIniString adds the argument
 * checks and the default. Lines and values are views into the text, so a value has to be copied
 * out before the text is freed.
 */
#include "ini_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <vector>

#include "ce/debug.h"
#include "ce/paths.h"
#include "ce/text.h"
#include "trace.h"

namespace {

// Failures that name where they were found.
#define INI_ERROR(...) ReportAt(__LINE__, __VA_ARGS__)

// Declared separately to carry the attribute, which lets the compiler check the arguments from the
// third on against the format in the second.
void ReportAt(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ReportAt(int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = "ERROR: ini_reader.cpp line " + std::to_string(line) + ": " + FormatText(format, args);
  va_end(args);
  ce::DebugOutput(text);
}

// The slash is tested first, so a name holding both kinds of separator counts as a Linux path. A
// bare "x.ini" becomes "\windows\x.ini" before it is mapped.
std::string ResolvePath(const std::string& fileName) {
  if (fileName.find('/') != std::string::npos) return fileName;
  if (fileName.find('\\') != std::string::npos) return ce::MapDevicePath(fileName);
  return ce::MapDevicePath("\\windows\\" + fileName);
}

bool ReadAll(int fd, unsigned char* p, size_t size) {
  // A read may return fewer bytes than asked for, so the loop advances until the size is reached
  // or the file ends.
  while (size > 0) {
    ssize_t n = ::read(fd, p, size);
    // A signal that interrupts the read is no failure; the call is repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      char text[64];
      std::snprintf(text, sizeof(text), "ReadIniFile, ReadFile fail, err = [%d]\n", errno);
      ce::DebugOutput(text);
      return false;
    }
    if (n == 0) break;  // the file shrank: the rest stays zero
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The file's text up to its first NUL unit.
bool DecodeText(const std::vector<unsigned char>& bytes, std::u16string* text) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    text->clear();
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      // The low byte comes first: the bytes 41 00 give U+0041.
      char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
      if (unit == u'\0') break;
      text->push_back(unit);
    }
    return true;
  }
  // Stopping at the first zero also drops the padding byte and the zeros left when the file shrank
  // during reading.
  size_t end = 0;
  while (end < bytes.size() && bytes[end] != 0) ++end;
  std::string utf8;
  std::string_view ansi(reinterpret_cast<const char*>(bytes.data()), end);
  return ce::GbkToUtf8(ansi, &utf8) && ce::Utf8ToUtf16(utf8, text);
}

// Folds a-z only and ignores the locale; accented and other letters must match exactly.
char16_t Folded(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Folded(a[i]) != Folded(b[i])) return false;
  return true;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }

std::u16string_view Trimmed(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Lines split at CR or LF, a CR LF pair being one break.
std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.push_back(text.substr(start, i - start));
    // Without this step the LF of a CR LF pair would add an empty line after each line.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  // Keeps a last line that has no line break; text ending in a break gives no extra empty line.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool IsComment(std::u16string_view line) { return line.empty() || line.front() == u';'; }

// The length must fit exactly: for "Config Item1" the line has 14 units, so "[Config Item10]" with
// 15 does not match, nor does a header followed by blanks.
bool IsHeaderOf(std::u16string_view line, std::u16string_view section) {
  return !line.empty() && line.front() == u'[' && line.size() == section.size() + 2 &&
         EqualNoCase(line.substr(1, section.size()), section);
}

// The value of a "key = value" line, or false when the line is no entry for the key.
bool ValueOf(std::u16string_view line, std::u16string_view key, std::u16string_view* value) {
  size_t eq = line.find(u'=');
  if (eq == std::u16string_view::npos || Trimmed(line.substr(0, eq)).empty()) return false;
  // The key is compared from the line's first unit without trimming, so an indented key is not
  // found.
  if (line.size() < key.size() || !EqualNoCase(line.substr(0, key.size()), key)) return false;
  std::u16string_view v = Trimmed(line.substr(eq + 1));
  // Blanks were trimmed before the quotes go, so blanks inside the quotes survive. A closing quote
  // is removed only after an opening one, and a lone quote gives an empty value.
  if (!v.empty() && v.front() == u'"') {
    v.remove_prefix(1);
    if (!v.empty() && v.back() == u'"') v.remove_suffix(1);
  }
  *value = v;
  return true;
}

}  // namespace

size_t RDWRiniCE::ReadIniFile(const std::string& fileName) {
  std::string path = ResolvePath(fileName);
  // A name that maps to an empty path is not opened and is reported as ENOENT.
  int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    INI_ERROR("ReadIniFile, CreateFile failed on INI file: %s, err %d\n", fileName.c_str(),
              path.empty() ? ENOENT : errno);
    return 0;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    INI_ERROR("ReadIniFile, GetFileInformationByHandle failed on INI file: %s\n", fileName.c_str());
    ::close(fd);
    return 0;
  }
  size_t size = static_cast<size_t>(info.st_size);
  std::vector<unsigned char> bytes;
  try {
    // Rounds the size up to an even number so the bytes can be taken in pairs: 5 becomes 6, the
    // last byte staying zero.
    bytes.assign((size + 1) & ~size_t{1}, 0);
  } catch (const std::bad_alloc&) {
    ce::DebugOutput("ReadIniFile, no enough memory\n");
    ::close(fd);
    return 0;
  }
  // The result is kept so that the descriptor is closed on success and failure alike.
  bool read = ReadAll(fd, bytes.data(), size);
  ::close(fd);
  if (!read) return 0;
  m_Text.clear();
  try {
    if (!DecodeText(bytes, &m_Text)) {
      INI_ERROR("ReadIniFile, INI file is not valid GBK text: %s\n", fileName.c_str());
      m_Text.clear();
      return 0;
    }
  } catch (const std::bad_alloc&) {
    ce::DebugOutput("ReadIniFile, no enough momery\n");
    m_Text.clear();
    return 0;
  }
  // An empty file also gives 0, so GetString treats it like one that could not be read.
  return m_Text.size();
}

size_t RDWRiniCE::GetString(std::u16string_view section, std::u16string_view key, std::u16string* out, size_t outSize,
                            const std::string& fileName) {
  if (out == nullptr || outSize == 0) return 0;
  if (ReadIniFile(fileName) == 0) {
    INI_ERROR("GetString, Could not ReadIniFile INI file: %s\n", fileName.c_str());
    return 0;
  }
  std::u16string text;
  text.swap(m_Text);  // the file's text is freed after each lookup
  std::vector<std::u16string_view> lines = SplitLines(text);
  size_t i = 0;
  while (i < lines.size() && !IsHeaderOf(lines[i], section)) ++i;
  // Steps past the header. When no header was found, i is already the line count and the loop does
  // not run.
  for (++i; i < lines.size(); ++i) {
    std::u16string_view line = lines[i];
    // Any line starting with a bracket ends the section, so only the first section of a given name
    // is searched.
    if (!line.empty() && line.front() == u'[') break;
    std::u16string_view value;
    if (IsComment(line) || !ValueOf(line, key, &value)) continue;
    // The first matching line decides, even when its value is empty; the 0 returned then makes
    // GetIniString use the default. outSize is not 0 here, so the subtraction cannot wrap.
    out->assign(value.substr(0, outSize - 1));
    return out->size();
  }
  return 0;
}

size_t RDWRiniCE::GetIniString(std::u16string_view section, std::u16string_view key, const char16_t* def,
                               std::u16string* out, size_t outSize, const std::string& fileName) {
  if (section.empty() || key.empty() || out == nullptr || outSize == 0 || fileName.empty()) return 0;
  size_t n = GetString(section, key, out, outSize, fileName);
  if (n != 0) return n;
  // The default is cut to the same limit as a value from the file.
  out->assign(std::u16string_view(def ? def : u"").substr(0, outSize - 1));
  return out->size();
}
