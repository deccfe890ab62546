// Text conversions at the boundaries. Inside the program text is UTF-8; UTF-16LE appears only
// in files and records that are UTF-16; the ANSI code page is GBK (code page 936).
// Every conversion fails (false, output untouched) on invalid input; bounded forms fail when
// the destination is too small rather than truncate.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace ce {

bool Utf8ToUtf16(std::string_view in, std::u16string* out);
bool Utf16ToUtf8(std::u16string_view in, std::string* out);
bool Utf8ToGbk(std::string_view in, std::string* out);
bool GbkToUtf8(std::string_view in, std::string* out);

// Convenience forms: empty string on failure.
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);

// Bounded forms: write including the terminating NUL; false and nothing written when
// `capacity` (in units of the destination) is too small.
bool Utf8ToUtf16(std::string_view in, char16_t* dest, size_t capacity);
bool Utf8ToGbk(std::string_view in, char* dest, size_t capacity);

// The longest start of a UTF-8 text that takes at most `maxUnits` UTF-16 units, never cut
// inside a character (a fixed UTF-16 field's worth of the text).
std::string CutToUtf16Units(std::string_view utf8, size_t maxUnits);

// True when the byte is a lead byte of a GBK double-byte character.
bool IsGbkLeadByte(unsigned char b);

}  // namespace ce
