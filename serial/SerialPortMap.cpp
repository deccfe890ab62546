/*
 * Finds the device path for a port by scanning serial.ini afresh on every call, so an edit takes
 * effect at the next open. Each line is trimmed, split at its first '=' and checked; a bad one is
 * reported and the scan goes on. A file that cannot be opened yields no lines and leads to the
 * default path.
 */
#include "SerialPortMap.h"

#include <ce/debug.h>

#include <fstream>
#include <string_view>

namespace {

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// Port number of a key "COM1" .. "COM9" (case-insensitive), or 0.
unsigned PortOfKey(std::string_view key) {
  if (key.size() != 4) return 0;
  // Setting bit 0x20 turns 'C' into 'c', so "Com3" and "COM3" both give 3.
  const char c = key[0] | 0x20, o = key[1] | 0x20, m = key[2] | 0x20, n = key[3];
  if (c != 'c' || o != 'o' || m != 'm' || n < '1' || n > '9') return 0;
  return static_cast<unsigned>(n - '0');
}

void ReportBadLine(const std::string& file, int lineNo, std::string_view line) {
  ce::DebugOutput("[Serial] " + file + ":" + std::to_string(lineNo) + ": ignored line \"" + std::string(line) +
                  "\" (expected COMn=/absolute/device/path)\r\n");
}

}  // namespace

std::string SerialDevicePath(const std::string& deviceDir, unsigned port) {
  const std::string file = deviceDir + "serial.ini";
  std::ifstream in(file);
  std::string line, path;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    std::string_view text = line;
    if (lineNo == 1 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // UTF-8 byte-order mark
    text = Trim(text);
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;
    const auto eq = text.find('=');
    const unsigned key = eq == std::string_view::npos ? 0 : PortOfKey(Trim(text.substr(0, eq)));
    const std::string_view value = eq == std::string_view::npos ? std::string_view{} : Trim(text.substr(eq + 1));
    if (key == 0 || value.empty() || value[0] != '/') {
      ReportBadLine(file, lineNo, text);
      continue;
    }
    // No early exit: with two valid lines for one port the later wins, and bad lines further down
    // are still reported.
    if (key == port) path = value;
  }
  if (!path.empty()) return path;
  return "/dev/ttyS" + std::to_string(port - 1);
}
