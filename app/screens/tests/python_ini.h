// python3 as an outside reader of the instrument's files (UTF-16 INI files through codecs).
#pragma once
#include <string>
#include <vector>

namespace pythoncheck {

// Runs `script` with python3 -c and `args`; its output without trailing line ends ("<no python3>"
// when it cannot be started).
std::string RunPython(const std::string& script, const std::vector<std::string>& args = {});
// A key of a UTF-16 INI file as python3's configparser reads it ("<missing>" when absent). The
// section "<active group>" stands for settingroup.ini's active group.
std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key);

}  // namespace pythoncheck
