// Internal: the lines of a small text file of the device folder.
#pragma once
#include <string>
#include <vector>

namespace ce::detail {

// The file's lines without their line ends ("\n" or "\r\n"); false when it cannot be read.
bool ReadTextLines(const std::string& path, std::vector<std::string>* lines);

}  // namespace ce::detail
