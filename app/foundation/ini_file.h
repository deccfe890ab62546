// CIniFile: the reader and writer of the configuration files. The whole file is held in memory
// as text of "[section]" headers and "key=value" lines separated by CR LF; every change
// rewrites the whole file (UTF-16LE with byte-order mark) through a temporary file that is
// renamed over the old one.
// Text inside the program is UTF-8; files with a UTF-16LE byte-order mark are read as UTF-16,
// any other file through the GBK code page.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

class CIniFile {
 public:
  // Writes `size` bytes as the whole new content of `path`; false when the old file was kept.
  using FileWriter = bool (*)(const std::string& path, const void* data, size_t size);

  CIniFile();
  virtual ~CIniFile();

  // Reads the whole file. With `create` a missing file is created empty. 1 on success.
  int Load(const std::string& path, int create);

  // 1 when the key exists (value out), else 0 with `def` out.
  int GetString(std::string_view section, std::string_view key, std::string* value, std::string_view def) const;
  // 1 whenever the key exists; out receives `def` when it is missing or does not parse.
  int GetLong(std::string_view section, std::string_view key, long* value, long def) const;
  int GetDouble(std::string_view section, std::string_view key, double* value, double def) const;

  // Puts key=value into the section (creating both as needed) and rewrites the file.
  // 1 when the file was written; on failure the text and path in memory stay as they were.
  int SetString(std::string_view section, std::string_view key, std::string_view value);
  int SetLong(std::string_view section, std::string_view key, int value);       // "%d"
  int SetDouble(std::string_view section, std::string_view key, double value);  // "%.2lf"

  const std::string& GetPath() const { return m_Path; }
  const std::string& GetText() const { return m_Text; }

  // Replaces the writer used by every instance (tests simulate failed writes); returns the
  // previous one. Default: ce::WriteFileAtomic.
  static FileWriter SetFileWriter(FileWriter writer);

 protected:
  // Byte offsets into the text: with `sectionOnly` the section from its header to its end
  // (exclusive), else the value of the key. 1 when found.
  int FindValue(std::string_view section, std::string_view key, size_t* start, size_t* end, bool sectionOnly) const;

 private:
  std::string m_Path;
  std::string m_Text;
};
