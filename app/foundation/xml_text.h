// Text conversions of the XML document. Unlike the strict conversions of the platform layer
// these never fail: an ill-formed UTF-8 sequence becomes "?", and a surrogate unit at the very
// end of UTF-16 text becomes "?".
#pragma once
#include <string>
#include <string_view>

// Decodes until the end or a NUL byte. A byte that cannot lead, an overlong form, a surrogate,
// a value above U+10FFFF and a cut sequence are ill-formed: each longest well-formed start of
// one (at least a byte) becomes one "?", and decoding goes on after it.
std::u16string XmlUtf8ToUtf16(std::string_view utf8);
// A surrogate unit is combined with the unit that follows it.
std::string XmlUtf16ToUtf8(std::u16string_view utf16);
