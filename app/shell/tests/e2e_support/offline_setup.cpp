#include "offline_setup.h"

#include <fstream>
#include <iterator>
#include <string_view>

namespace kxoffline {

namespace {

constexpr char kShippedTimeServer[] = "SERVERIPADDRESS=192.168.1.1";

// An ASCII text as the UTF-16LE bytes of the configuration files.
std::string Utf16Bytes(std::string_view ascii) {
  std::string bytes;
  for (char c : ascii) bytes += {c, '\0'};
  return bytes;
}

}  // namespace

void MapNoSerialPorts(const std::string& deviceDir) {
  std::ofstream ini(deviceDir + "serial.ini", std::ios::trunc);
  for (int port = 1; port <= 9; ++port) ini << "COM" << port << "=" << deviceDir << "no-serial-port\n";
}

bool UseNoTimeServer(const std::string& configPath) {
  std::ifstream in(configPath, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string shipped = Utf16Bytes(kShippedTimeServer);
  const size_t at = text.find(shipped);
  if (at == std::string::npos) return false;
  text.replace(at, shipped.size(), Utf16Bytes(std::string("SERVERIPADDRESS=") + kNoTimeServer));
  std::ofstream out(configPath, std::ios::binary | std::ios::trunc);
  out << text;
  return bool(out.flush());
}

}  // namespace kxoffline
