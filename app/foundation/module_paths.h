// The two roots of every path: the program directory and the storage card, both '/'-separated
// and ending with '/'.
#pragma once
#include <string>
#include <string_view>

// The program directory, fixed at the first call.
std::string GetModuleDir();
// "<device folder>/Storage Card/".
std::string GetStorageCardPath();
// 1 when the text in GBK holds a double-byte lead byte among its first n bytes (n = the text's
// length in UTF-16 units); 0 otherwise and when the GBK text needs more than 260 bytes.
int HasDoubleByteChar(std::string_view text);
