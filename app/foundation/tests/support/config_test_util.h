// Helpers of the configuration tests: whole-file reads and writes, and a copy of the shipped
// configuration set in a temporary folder.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ce/text.h"
#include "temp_folder.h"

namespace kxtest {

inline std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

// UTF-16LE text of an INI file (after its byte-order mark) as UTF-8.
inline std::string ReadIniText(const std::string& path) {
  std::string bytes = ReadBytes(path);
  std::u16string wide;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    wide.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return ce::ToUtf8(wide);
}

inline void WriteIniText(const std::string& path, const std::string& utf8) {
  std::u16string wide = ce::ToUtf16(utf8);
  std::string bytes = "\xFF\xFE";
  for (char16_t c : wide) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  WriteBytes(path, bytes);
}

// Replaces the first `from` in the text of a UTF-16LE INI file by `to`; false when it holds none.
inline bool ReplaceInIniText(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = ReadIniText(path);
  const size_t at = text.find(from);
  if (at == std::string::npos) return false;
  WriteIniText(path, text.replace(at, from.size(), to));
  return true;
}

inline std::string FixturePath(const std::string& name) { return std::string(KX_FIXTURE_DIR) + "/" + name; }

// Copies the shipped configuration set into `dir`.
inline void CopyShippedConfig(const std::string& dir) {
  for (const char* name : {"TKPQCfg.ini", "settingroup.ini", "device.icd", "protocol.ini"}) {
    std::filesystem::copy_file(std::string(KX_CONFIG_DIR) + "/" + name, dir + name,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// A fresh folder holding a copy of the shipped configuration set.
class ShippedConfigDir : public TempFolder {
 public:
  ShippedConfigDir() { CopyShippedConfig(Path()); }
};

}  // namespace kxtest
