#include "foundation/xml_text.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = U'?';

// Decodes the sequence at utf8[*i] and moves past it. An ill-formed sequence (a byte that
// cannot lead, an overlong form, a surrogate, a value above U+10FFFF, a cut sequence) gives
// kReplacement and moves past its longest well-formed start, at least one byte, as Unicode's
// substitution of maximal subparts does.
char32_t NextCodePoint(std::string_view utf8, size_t* i) {
  const auto lead = static_cast<uint8_t>(utf8[(*i)++]);
  if (lead < 0x80) return lead;
  int more = 0;
  char32_t cp = 0;
  uint8_t low = 0x80, high = 0xBF;  // range of the byte after the lead
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // below: overlong
    if (lead == 0xED) high = 0x9F;  // above: surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // below: overlong
    if (lead == 0xF4) high = 0x8F;  // above: past U+10FFFF
  } else {
    return kReplacement;  // a continuation byte, or a lead of an overlong or too long form
  }
  for (int k = 0; k < more; ++k, low = 0x80, high = 0xBF) {
    if (*i >= utf8.size()) return kReplacement;
    const auto c = static_cast<uint8_t>(utf8[*i]);
    if (c < low || c > high) return kReplacement;  // not consumed
    cp = (cp << 6) | (c & 0x3F);
    ++*i;
  }
  return cp;
}

}  // namespace

std::u16string XmlUtf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size() && utf8[i] != '\0') {
    const char32_t cp = NextCodePoint(utf8, &i);
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      out.push_back(static_cast<char16_t>(0xD800 | ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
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
