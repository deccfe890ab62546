// The debug output of the process while the capture lives, from any thread.
#pragma once
#include <mutex>
#include <string>
#include <vector>

namespace screentest {

class DebugCapture {
 public:
  DebugCapture();
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  // The lines that contain `part` since the last call; all lines are forgotten.
  std::vector<std::string> Take(const std::string& part = "");

 private:
  std::mutex m_Mutex;
  std::vector<std::string> m_Lines;
};

}  // namespace screentest
