#include "text_file.h"

#include "ce/paths.h"

namespace ce::detail {

bool ReadTextLines(const std::string& path, std::vector<std::string>* lines) {
  std::vector<unsigned char> data;
  if (!ReadFile(path, &data)) return false;
  lines->clear();
  std::string line;
  for (unsigned char c : data) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(std::move(line));
    line.clear();
  }
  if (!line.empty()) lines->push_back(std::move(line));
  return true;
}

}  // namespace ce::detail
