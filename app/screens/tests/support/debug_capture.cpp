#include "debug_capture.h"

#include <algorithm>

#include "ce/debug.h"

namespace screentest {

DebugCapture::DebugCapture() {
  ce::SetDebugSink([this](std::string_view text) {
    std::lock_guard lock(m_Mutex);
    m_Lines.emplace_back(text);
  });
}

DebugCapture::~DebugCapture() { ce::SetDebugSink(nullptr); }

std::vector<std::string> DebugCapture::Take(const std::string& part) {
  std::vector<std::string> lines;
  {
    std::lock_guard lock(m_Mutex);
    lines.swap(m_Lines);
  }
  std::erase_if(lines, [&](const std::string& line) { return line.find(part) == std::string::npos; });
  return lines;
}

}  // namespace screentest
