#include "CodePage.h"

#include <ce/text.h>

namespace orvex {
namespace {

// Length of the UTF-8 sequence starting at `s[i]` (1 for a stray byte) and its UTF-16 width.
void NextChar(std::string_view s, size_t i, size_t* bytes, int* units) {
  const auto lead = static_cast<unsigned char>(s[i]);
  size_t n = 1;
  if (lead >= 0xF0) {
    n = 4;
  } else if (lead >= 0xE0) {
    n = 3;
  } else if (lead >= 0xC0) {
    n = 2;
  }
  if (i + n > s.size()) n = 1;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
      n = 1;
      break;
    }
  }
  *bytes = n;
  *units = n == 4 ? 2 : 1;
}

}  // namespace

std::string ToCfgCodePage(std::string_view utf8) {
  std::string out;
  if (ce::Utf8ToGbk(utf8, &out)) return out;
  out.clear();
  for (size_t i = 0; i < utf8.size();) {
    size_t bytes = 0;
    int units = 0;
    NextChar(utf8, i, &bytes, &units);
    std::string one;
    if (ce::Utf8ToGbk(utf8.substr(i, bytes), &one)) {
      out += one;
    } else {
      out += '?';
    }
    i += bytes;
  }
  return out;
}

std::string CutToChars(std::string_view utf8, int maxChars) {
  size_t i = 0;
  int used = 0;
  while (i < utf8.size()) {
    size_t bytes = 0;
    int units = 0;
    NextChar(utf8, i, &bytes, &units);
    if (used + units > maxChars) break;
    used += units;
    i += bytes;
  }
  return std::string(utf8.substr(0, i));
}

}  // namespace orvex
