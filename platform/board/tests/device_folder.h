// A temporary device folder for the board tests, set up before any test runs.
#pragma once
#include <string>

namespace board::test {

// The folder (ends with '/'); every device file in it is removed by ClearDeviceFolder.
const std::string& DeviceFolder();
void ClearDeviceFolder();
// An empty device folder and every device in its power-on state.
void FreshBoard();
void WriteDeviceFile(const std::string& name, const std::string& contents);

}  // namespace board::test
