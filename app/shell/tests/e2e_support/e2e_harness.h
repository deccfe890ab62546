// The end-to-end harness: a program of the instrument run as on the device, in temporary
// folders, worked through its panel port and watched through its output and files.
//
// Waits are bounded and event-driven (inotify on the folders, the process's pidfd), never
// sleeps. Every program runs in its own process group with its output in files; the group is
// ended and reaped when the run object goes, whatever the test's expectations did.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/panel_client.h"

namespace e2e {

// The time-out of the harness's waits unless a test gives its own.
constexpr int kDefaultTimeoutMs = 60000;

// A file of the build tree's program folder (app/).
inline std::string BuiltFile(const std::string& name) { return std::string(KX_E2E_APP_DIR) + "/" + name; }

// A program directory and a device folder in one temporary folder, removed at the end.
// Program directory: each built file (program, shared library, plug-in) linked by its name, the
// shipped configuration of app/config copied as scripts/run.sh lays it out, res/ and
// digifaw.ttf copied, the time server a loopback address where nothing listens. Device folder:
// "Storage Card/", "run/", the shipped scenario.ini, registry and adapter table, and a serial.ini
// that maps every COM port to nothing.
class CInstrumentFolders {
 public:
  explicit CInstrumentFolders(const std::vector<std::string>& builtFiles);
  ~CInstrumentFolders();
  CInstrumentFolders(const CInstrumentFolders&) = delete;
  CInstrumentFolders& operator=(const CInstrumentFolders&) = delete;

  bool Ok() const { return m_Ok; }
  // Folder paths end with '/'.
  const std::string& Root() const { return m_Root; }
  std::string ProgramDir() const { return m_Root + "prog/"; }
  std::string DeviceDir() const { return m_Root + "device/"; }
  std::string StorageCard() const { return DeviceDir() + "Storage Card/"; }
  std::string ProgramFile(const std::string& name) const { return ProgramDir() + name; }
  std::string DeviceFile(const std::string& name) const { return DeviceDir() + name; }

  // Replaces (or creates) a file; a linked built file is unlinked first, so the build stays as
  // it is. False when it cannot be written.
  static bool WriteFile(const std::string& path, const std::string& bytes);
  // The processes of the device folder (KX_DEVICE_DIR), the test's own aside.
  std::vector<pid_t> DeviceProcesses() const;
  static bool RemoveFile(const std::string& path);
  // Replaces every `from` in a file by `to`; false when `from` is not there or the file cannot
  // be written.
  static bool ReplaceInFile(const std::string& path, const std::string& from, const std::string& to);
  // The same in a configuration file of the program directory (UTF-16LE; the texts are UTF-8).
  bool EditConfig(const std::string& from, const std::string& to, const std::string& file = "TKPQCfg.ini") const;
  static std::string ReadFile(const std::string& path);

 private:
  std::string m_Root;
  bool m_Ok = false;
};

// Turns a file's bytes into text to search (the system log is GBK, for instance).
using Decoder = std::function<std::string(const std::string&)>;

// One run of one program.
class CProgramRun {
 public:
  explicit CProgramRun(const CInstrumentFolders& folders) : m_Folders(folders) {}
  // Ends the process group (SIGKILL) and reaps the program when it still runs.
  ~CProgramRun();
  CProgramRun(const CProgramRun&) = delete;
  CProgramRun& operator=(const CProgramRun&) = delete;

  // Starts the program of the program directory with KX_SAMPLE_PACE=fast, KX_DEVICE_DIR,
  // KX_PROGRAM_DIR and `env` ("NAME=value", which may replace the first three), without DISPLAY or WAYLAND_DISPLAY, in
  // a new process group, its standard output and error to files of the root folder named after the program and the run
  // ("Tarvane-1.stderr", ...). A run object starts once.
  bool Start(const std::string& program, const std::vector<std::string>& args = {},
             const std::vector<std::string>& env = {});

  // Waits until `text` appears in the program's standard error (its debug output) or output.
  bool WaitForOutput(const std::string& text, int timeoutMs = kDefaultTimeoutMs);
  // Waits until `text` appears in the file (decoded first when `decode` is given).
  bool WaitForFileText(const std::string& path, const std::string& text, int timeoutMs = kDefaultTimeoutMs,
                       const Decoder& decode = nullptr);
  // Waits until `text` (UTF-8) appears in the system log, PQsysLog.log of the storage card
  // (GBK).
  bool WaitForSystemLog(const std::string& text, int timeoutMs = kDefaultTimeoutMs);
  // The system log as UTF-8.
  std::string SystemLog() const;
  // Waits until `done` holds, looking again whenever a file anywhere under the root folder
  // changes (res/ aside) and, with `lookEveryMs` > 0, after that long without a change (for
  // what no file shows, the screen for instance); false on time-out or when the program ended
  // without it.
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kDefaultTimeoutMs, int lookEveryMs = 0);

  // One panel port command; connects first (waiting for the port). The answer, or "" when the
  // port could not be reached or did not answer in time.
  std::string Panel(const std::string& command, int timeoutMs = kDefaultTimeoutMs);

  // Sends `signal` to the process group; false when the program is not running.
  bool Signal(int signal);
  // Sends `signal` to the process group and waits for the program to end: see WaitForExit.
  int Stop(int signal = SIGTERM, int timeoutMs = kDefaultTimeoutMs);
  // The exit status once the program ended (128 + n when signal n ended it); -1 when it did not
  // end within the time-out or was never started.
  int WaitForExit(int timeoutMs = kDefaultTimeoutMs);
  bool Running() const { return m_Pid > 0 && !m_Reaped; }
  pid_t Pid() const { return m_Pid; }

  std::string StdoutPath() const { return m_Folders.Root() + m_Name + ".stdout"; }
  std::string StderrPath() const { return m_Folders.Root() + m_Name + ".stderr"; }
  // Standard output and error, for failure messages.
  std::string Output() const;

 private:
  bool Reap(bool wait);
  // Adds an inotify watch for every folder under the root.
  void WatchFolders(int notify) const;

  const CInstrumentFolders& m_Folders;
  std::string m_Name;
  pid_t m_Pid = -1;
  int m_PidFd = -1;
  bool m_Reaped = false;
  int m_Status = -1;
  gui::CPanelClient m_Panel;
  bool m_PanelConnected = false;
};

// A test with its folders and one run; on a failure the run's output is shown.
class E2eTest : public ::testing::Test {
 protected:
  explicit E2eTest(const std::vector<std::string>& builtFiles) : m_Folders(builtFiles), m_Run(m_Folders) {}
  void SetUp() override { ASSERT_TRUE(m_Folders.Ok()) << "cannot lay out " << m_Folders.Root(); }
  void TearDown() override;

  CInstrumentFolders m_Folders;
  CProgramRun m_Run;
};

}  // namespace e2e
