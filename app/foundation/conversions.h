// Text helpers between the program's UTF-8 text and the GBK (ANSI/OEM code page) bytes of
// files, and a few number and error texts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// GBK bytes to program text. Bytes that are no GBK character become U+FFFD, as the platform's
// conversion replaces them; empty when nothing converts.
std::string ToWideString(std::string_view gbk);
// Program text to GBK. Characters without a GBK form (and invalid UTF-8 bytes) become '?', the
// platform's default character; empty when nothing converts.
std::string ToNarrowString(std::string_view text);
// The running program's folder, ending with '/'.
std::string GetProgramDirectory();
std::string IntToWideString(int32_t value);
std::string GetSocketErrorText(int32_t error);
