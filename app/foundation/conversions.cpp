#include "foundation/conversions.h"

#include <cstdio>

#include "ce/paths.h"
#include "ce/text.h"

namespace {

// Length of the UTF-8 sequence starting at s[i] when it is well formed, else 0.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  std::u16string probe;
  return ce::Utf8ToUtf16(s.substr(i, n), &probe) ? n : 0;
}

}  // namespace

std::string ToWideString(std::string_view gbk) {
  std::string out;
  if (ce::GbkToUtf8(gbk, &out)) return out;
  out.clear();
  size_t i = 0;
  while (i < gbk.size()) {
    unsigned char c = static_cast<unsigned char>(gbk[i]);
    std::string piece;
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (i + 1 < gbk.size() && ce::GbkToUtf8(gbk.substr(i, 2), &piece)) {
      out += piece;
      i += 2;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::string ToNarrowString(std::string_view text) {
  std::string out;
  if (ce::Utf8ToGbk(text, &out)) return out;
  out.clear();
  size_t i = 0;
  while (i < text.size()) {
    size_t n = Utf8SequenceLength(text, i);
    std::string piece;
    if (n > 0 && ce::Utf8ToGbk(text.substr(i, n), &piece)) {
      out += piece;
    } else {
      out += '?';
    }
    i += n > 0 ? n : 1;
  }
  return out;
}

std::string GetProgramDirectory() { return ce::ProgramDir(); }

std::string IntToWideString(int32_t value) { return std::to_string(value); }

std::string GetSocketErrorText(int32_t error) {
  switch (error) {
    case 0: return "The connection closed.";
    case 10038: return "An operation was attempted on something that is not a socket.";
    case 10054: return "An existing connection was forcibly closed by the remote host.";
    default: return std::to_string(error);
  }
}
