#include "foundation/string_table.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "foundation/string_table_data.h"

namespace {

inline constexpr std::size_t kInvalidUtf8 = static_cast<std::size_t>(-1);

// Length of a UTF-8 text in UTF-16 code units; kInvalidUtf8 for malformed, overlong or surrogate
// sequences.
constexpr std::size_t Utf16Length(std::string_view text) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      return kInvalidUtf8;
    }
    if (text.size() - i <= extra) {
      return kInvalidUtf8;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        return kInvalidUtf8;
      }
      cp = (cp << 6) | (next & 0x3F);
    }
    constexpr std::uint32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return kInvalidUtf8;
    }
    units += cp >= 0x10000 ? 2 : 1;
    i += extra + 1;
  }
  return units;
}

constexpr bool TableIsValid() {
  for (std::size_t i = 0; i < std::size(kResStrings); ++i) {
    if (i > 0 && kResStrings[i - 1].id >= kResStrings[i].id) {
      return false;
    }
    const std::size_t length = Utf16Length(kResStrings[i].text);
    if (length == kInvalidUtf8 || length > kMaxResStringChars) {
      return false;
    }
  }
  return true;
}

static_assert(TableIsValid(),
              "string table: ids must be strictly ascending, texts valid UTF-8 of at most 260 characters");

}  // namespace

bool LoadResString(std::string& out, unsigned int id) {
  const auto* entry = std::lower_bound(std::begin(kResStrings), std::end(kResStrings), id,
                                       [](const ResStringEntry& e, unsigned int key) { return e.id < key; });
  if (entry == std::end(kResStrings) || entry->id != id) {
    out.clear();
    return false;
  }
  out.assign(entry->text);
  return true;
}
