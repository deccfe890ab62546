// The responder's own INI reader. Each lookup reads the whole file again (UTF-16LE after an
// FF FE mark, otherwise GBK) and frees its text afterwards. Sections and keys compare with
// letters A-Z folded; a key matches any line that begins with it (the rest before "=" is not
// checked); values are trimmed and lose one pair of surrounding double quotes.
// Errors go to the debug output.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

class RDWRiniCE {
 public:
  // Reads the file: a name with '/' is a Linux path; otherwise it is a path of the original
  // platform ("\dir\x.ini"), or a bare name looked up in "\windows\", both in the device folder.
  // Units of text read; 0 on failure.
  size_t ReadIniFile(const std::string& fileName);

  // Copies at most outSize - 1 units of the value into *out; units copied, 0 when not found.
  size_t GetString(std::u16string_view section, std::u16string_view key, std::u16string* out, size_t outSize,
                   const std::string& fileName);

  // As GetString, but a key that is not found (or has an empty value) gives `def` (empty when
  // null). 0 at once when section, key, out or file name is missing or outSize is 0.
  size_t GetIniString(std::u16string_view section, std::u16string_view key, const char16_t* def, std::u16string* out,
                      size_t outSize, const std::string& fileName);

 private:
  std::u16string m_Text;
};
