// UTF-8 helpers of the controls: positions count code points.
#pragma once
#include <string>

namespace gui {

// Byte offset of code point `index` (clamped to the end).
size_t Utf8Offset(const std::string& s, int index);
int Utf8Length(const std::string& s);
std::string Utf8Encode(uint32_t codePoint);

}  // namespace gui
