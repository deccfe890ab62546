/*
 * Converts between the GBK bytes of the datagrams and UTF-16 text, going through UTF-8 in both
 * directions. Results are built in locals and moved out after the last check, so a failure leaves
 * the caller's string unchanged.
 */
#include "datagram_text.h"

#include <cstring>

#include "ce/text.h"

bool DecodeRequest(const char* data, size_t size, std::u16string* text) {
  const void* zero = std::memchr(data, 0, size);
  size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - data) : size;
  std::string utf8;
  std::u16string decoded;
  if (!ce::GbkToUtf8(std::string_view(data, length), &utf8) || !ce::Utf8ToUtf16(utf8, &decoded) ||
      decoded.size() > kTextUnits)
    return false;
  *text = std::move(decoded);
  return true;
}

bool EncodeReply(std::u16string_view text, std::string* bytes) {
  std::string utf8;
  std::string gbk;
  // The comparison keeps one byte for the terminator: 1023 bytes pass, 1024 do not.
  if (!ce::Utf16ToUtf8(text, &utf8) || !ce::Utf8ToGbk(utf8, &gbk) || gbk.size() >= kDatagramBytes) return false;
  *bytes = std::move(gbk);
  return true;
}
