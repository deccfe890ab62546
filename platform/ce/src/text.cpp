#include "ce/text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace ce {
namespace {

// One iconv descriptor per direction and thread (iconv_open is costly, descriptors are not
// thread-safe).
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Whole conversion or nothing: false on invalid or incomplete input.
  bool Convert(const void* in, size_t inBytes, std::vector<char>* out) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out->assign(inBytes * 2 + 8, '\0');
    char* src = const_cast<char*>(static_cast<const char*>(in));
    size_t srcLeft = inBytes;
    size_t used = 0;
    for (;;) {
      char* dst = out->data() + used;
      size_t dstLeft = out->size() - used;
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      used = out->size() - dstLeft;
      if (r != static_cast<size_t>(-1)) {
        char* flushDst = out->data() + used;
        size_t flushLeft = out->size() - used;
        if (iconv(cd_, nullptr, nullptr, &flushDst, &flushLeft) == static_cast<size_t>(-1)) return false;
        used = out->size() - flushLeft;
        break;
      }
      if (errno != E2BIG) return false;
      out->resize(out->size() * 2);
    }
    out->resize(used);
    return true;
  }

 private:
  iconv_t cd_;
};

enum Direction { kUtf8ToUtf16, kUtf16ToUtf8, kUtf8ToGbk, kGbkToUtf8 };

Converter& ConverterFor(Direction d) {
  thread_local Converter converters[] = {
      {"UTF-16LE", "UTF-8"}, {"UTF-8", "UTF-16LE"}, {"GBK", "UTF-8"}, {"UTF-8", "GBK"}};
  return converters[d];
}

bool ToU16(std::string_view in, std::u16string* out) {
  std::vector<char> bytes;
  if (!ConverterFor(kUtf8ToUtf16).Convert(in.data(), in.size(), &bytes)) return false;
  std::u16string s(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  out->swap(s);
  return true;
}

}  // namespace

std::string CutToUtf16Units(std::string_view utf8, size_t maxUnits) {
  size_t units = 0;
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const size_t bytes = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    const size_t need = bytes == 4 ? 2 : 1;
    if (units + need > maxUnits || i + bytes > utf8.size()) break;
    units += need;
    i += bytes;
  }
  return std::string(utf8.substr(0, i));
}

bool Utf8ToUtf16(std::string_view in, std::u16string* out) { return out && ToU16(in, out); }

bool Utf16ToUtf8(std::u16string_view in, std::string* out) {
  if (!out) return false;
  std::vector<unsigned char> le(in.size() * 2);
  for (size_t i = 0; i < in.size(); ++i) {
    le[2 * i] = static_cast<unsigned char>(in[i] & 0xFF);
    le[2 * i + 1] = static_cast<unsigned char>(in[i] >> 8);
  }
  std::vector<char> bytes;
  if (!ConverterFor(kUtf16ToUtf8).Convert(le.data(), le.size(), &bytes)) return false;
  out->assign(bytes.begin(), bytes.end());
  return true;
}

bool Utf8ToGbk(std::string_view in, std::string* out) {
  std::vector<char> bytes;
  if (!out || !ConverterFor(kUtf8ToGbk).Convert(in.data(), in.size(), &bytes)) return false;
  out->assign(bytes.begin(), bytes.end());
  return true;
}

bool GbkToUtf8(std::string_view in, std::string* out) {
  std::vector<char> bytes;
  if (!out || !ConverterFor(kGbkToUtf8).Convert(in.data(), in.size(), &bytes)) return false;
  out->assign(bytes.begin(), bytes.end());
  return true;
}

std::u16string ToUtf16(std::string_view utf8) {
  std::u16string s;
  return Utf8ToUtf16(utf8, &s) ? s : std::u16string();
}

std::string ToUtf8(std::u16string_view utf16) {
  std::string s;
  return Utf16ToUtf8(utf16, &s) ? s : std::string();
}

bool Utf8ToUtf16(std::string_view in, char16_t* dest, size_t capacity) {
  std::u16string s;
  if (!dest || !Utf8ToUtf16(in, &s) || s.size() + 1 > capacity) return false;
  std::memcpy(dest, s.data(), s.size() * sizeof(char16_t));
  dest[s.size()] = u'\0';
  return true;
}

bool Utf8ToGbk(std::string_view in, char* dest, size_t capacity) {
  std::string s;
  if (!dest || !Utf8ToGbk(in, &s) || s.size() + 1 > capacity) return false;
  std::memcpy(dest, s.data(), s.size());
  dest[s.size()] = '\0';
  return true;
}

bool IsGbkLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

}  // namespace ce
