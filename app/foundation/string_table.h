// The program's string table: operator-facing texts (error boxes, log lines, keyboard titles and
// prompts) looked up by their numeric id.
#pragma once
#include <cstddef>
#include <string>

// Longest text the string table holds, in UTF-16 code units (the size of the original buffer).
inline constexpr std::size_t kMaxResStringChars = 260;

// Copies the UTF-8 text with `id` into `out`: 1 when the id exists; 0 and `out` empty otherwise.
bool LoadResString(std::string& out, unsigned int id);
