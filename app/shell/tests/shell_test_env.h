// The program directory and device folder of the shell tests: the shipped configuration, the
// pictures and the LED font in a fresh program directory (the time server a loopback address
// where nothing listens), a device folder with no serial port mapped, fast pace.
// Fixed for the whole test process (the program directory is read once).
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "gui_fixture.h"

namespace shelltest {

const std::string& ProgramDir();
const std::string& DeviceDir();
// Replaces the program directory's protocol.ini (UTF-16 as shipped); an empty text removes it.
void WriteProtocolIni(const std::string& text);
// Puts the fake protocol plug-in in place of Velkor.so.
void InstallFakeProtocolLibrary();
// Puts the built Pellan.so in the program directory and sets [ModbusConfig] "Enable" to 1 (read
// by the configuration's first use in the process).
void EnableModbus();

// A headless desktop on the test clock that records the debug output.
class ShellTest : public gui::test::GuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The debug lines since the last call (from any thread), and forgets them.
  std::vector<std::string> TakeDebug();
  // The same, only the lines that contain `part`.
  std::vector<std::string> TakeDebug(const std::string& part);
  // The system log's text.
  static std::string SystemLog();

  std::mutex m_DebugMutex;
  std::vector<std::string> m_Debug;
};

}  // namespace shelltest
