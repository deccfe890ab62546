// Text of the COMTRADE files: UTF-8 inside, GBK on file, fixed character widths.
#pragma once
#include <string>
#include <string_view>

namespace orvex {

// UTF-8 to GBK; characters GBK cannot hold (and invalid UTF-8 bytes) become '?'.
std::string ToCfgCodePage(std::string_view utf8);

// The text cut to at most `maxChars` UTF-16 characters, never inside a character.
std::string CutToChars(std::string_view utf8, int maxChars);

}  // namespace orvex
