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
// Puts the built Pellan.so in the program directory and sets [ModbusConfig] "Enable" in the
// configuration store (and its file).
void SetModbusEnabled(bool enabled);

// A headless desktop on the test clock that records the debug output, over a storage card
// without the records of earlier tests and a protocol.ini that asks for no channel.
class ShellTest : public gui::test::GuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The debug lines since the last call (from any thread), and forgets them.
  std::vector<std::string> TakeDebug();
  // The same, only the lines that contain `part`.
  std::vector<std::string> TakeDebug(const std::string& part);
  // The system log's text written since the test began (the log is one for the process).
  std::string SystemLog() const;

  std::mutex m_DebugMutex;
  std::vector<std::string> m_Debug;

 private:
  static std::string WholeSystemLog();
  size_t m_SystemLogStart = 0;
};

}  // namespace shelltest
