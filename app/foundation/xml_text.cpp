#include "foundation/xml_text.h"

#include <cstdint>

std::u16string XmlUtf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  const size_t n = utf8.size();
  auto byte = [&](size_t i) -> uint8_t {
    return i < n ? static_cast<uint8_t>(utf8[i]) : 0;  // zero past the end, as a terminator
  };
  size_t i = 0;
  while (i < n) {
    uint32_t b = byte(i++);
    uint32_t cp = b;
    if (b >= 0x80) {
      int more = 0;
      bool valid = true;
      if ((b & 0x38) == 0x38) {
        valid = false;
      } else if (!(b & 0x20)) {
        more = 1, cp = b & 0x1F;
      } else if (!(b & 0x10)) {
        more = 2, cp = b & 0x0F;
      } else {
        more = 3, cp = b & 0x07;
      }
      for (int k = 0; valid && k < more; ++k) {
        uint32_t c = byte(i);
        if (!(c & 0x80)) {
          valid = false;  // not consumed
        } else {
          cp = cp * 64 + (c & 0x3F);
          ++i;
        }
      }
      if (!valid) cp = '?';
    }
    if (cp == 0) break;
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      out.push_back(static_cast<char16_t>((((cp - 0x10000) >> 10) & 0x3FF) | 0xD800));
      out.push_back(static_cast<char16_t>((cp & 0x3FF) | 0xDC00));
    }
  }
  return out;
}

std::string XmlUtf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    uint32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (i + 1 >= utf16.size()) {
        cp = '?';
      } else {
        cp = (((cp & 0x3FF) << 10) | (utf16[++i] & 0x3FF)) + 0x10000;
      }
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}
