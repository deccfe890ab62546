// Keeps a test's instrument off the machine's serial ports and network: the folders of the
// shell, screen and end-to-end tests (and the gallery) are laid out with these.
#pragma once
#include <string>

namespace kxoffline {

// A loopback address where nothing listens, for the time server.
constexpr char kNoTimeServer[] = "127.0.0.9";

// Writes serial.ini of a device folder mapping every COM port to a file that does not exist.
void MapNoSerialPorts(const std::string& deviceDir);
// Points SERVERIPADDRESS of a UTF-16LE TKPQCfg.ini at kNoTimeServer; false when the file names
// another server or cannot be rewritten.
bool UseNoTimeServer(const std::string& configPath);

}  // namespace kxoffline
