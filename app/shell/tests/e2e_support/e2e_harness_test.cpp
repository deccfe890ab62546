// The harness on a stand-in instrument: the folders, a run through the panel port (and
// scripts/panel.py), stop by signal, exit status, and a teardown that leaves nothing running.
#include <sys/wait.h>

#include <csignal>

#include <cstdio>
#include <filesystem>

#include "e2e_harness.h"
#include "gui/gdi.h"

namespace {

namespace fs = std::filesystem;

class HarnessTest : public e2e::E2eTest {
 protected:
  HarnessTest() : E2eTest({KX_E2E_FAKE}) {}
  const std::string kFake = fs::path(KX_E2E_FAKE).filename().string();

  // Runs scripts/panel.py; its output, and its exit status in `status`.
  std::string PanelScript(const std::string& device, const std::string& command, int* status) {
    std::string line = "python3 '" + std::string(KX_PANEL_SCRIPT) + "' '" + device + "' " + command;
    FILE* pipe = popen(line.c_str(), "r");
    std::string out;
    char chunk[256];
    while (pipe && fgets(chunk, sizeof(chunk), pipe)) out += chunk;
    int raw = pipe ? pclose(pipe) : -1;
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
  }
};

TEST_F(HarnessTest, LaysOutProgramAndDeviceFolders) {
  EXPECT_TRUE(fs::is_symlink(m_Folders.ProgramFile(kFake)));
  // The shipped configuration with the time server on a loopback address where nothing listens.
  auto utf16 = [](const std::string& ascii) {
    std::string bytes;
    for (char c : ascii) bytes += {c, '\0'};
    return bytes;
  };
  std::string shipped = e2e::CInstrumentFolders::ReadFile(std::string(KX_E2E_CONFIG_DIR) + "/TKPQCfg.ini");
  const size_t server = shipped.find(utf16("SERVERIPADDRESS=192.168.1.1\r\n"));
  ASSERT_NE(server, std::string::npos);
  shipped.replace(server, utf16("SERVERIPADDRESS=192.168.1.1").size(), utf16("SERVERIPADDRESS=127.0.0.9"));
  EXPECT_EQ(e2e::CInstrumentFolders::ReadFile(m_Folders.ProgramFile("TKPQCfg.ini")), shipped);
  // Every serial port mapped to a file that does not exist.
  std::string serial;
  for (int n = 1; n <= 9; ++n)
    serial += "COM" + std::to_string(n) + "=" + m_Folders.DeviceFile("no-serial-port") + "\n";
  EXPECT_EQ(e2e::CInstrumentFolders::ReadFile(m_Folders.DeviceFile("serial.ini")), serial);
  EXPECT_FALSE(fs::exists(m_Folders.DeviceFile("no-serial-port")));
  for (const char* name :
       {"settingroup.ini", "device.icd", "protocol.ini", "loop.out", "digifaw.ttf", "res/screenSplash.bmp"})
    EXPECT_TRUE(fs::is_regular_file(m_Folders.ProgramFile(name))) << name;
  EXPECT_TRUE(fs::is_regular_file(m_Folders.DeviceFile("scenario.ini")));
  EXPECT_TRUE(fs::is_directory(m_Folders.StorageCard()));

  // A test's change to a built file leaves the build alone.
  const std::string built = e2e::CInstrumentFolders::ReadFile(KX_E2E_FAKE);
  ASSERT_TRUE(e2e::CInstrumentFolders::WriteFile(m_Folders.ProgramFile(kFake), "changed"));
  EXPECT_EQ(e2e::CInstrumentFolders::ReadFile(m_Folders.ProgramFile(kFake)), "changed");
  EXPECT_EQ(e2e::CInstrumentFolders::ReadFile(KX_E2E_FAKE), built);
  ASSERT_TRUE(e2e::CInstrumentFolders::RemoveFile(m_Folders.ProgramFile("res/screenSplash.bmp")));
  EXPECT_TRUE(fs::exists(e2e::BuiltFile("res/screenSplash.bmp")));
}

TEST_F(HarnessTest, RunsTheProgramThroughThePanelPortAndStopsItBySignal) {
  ASSERT_TRUE(m_Run.Start(kFake));
  ASSERT_TRUE(m_Run.WaitForOutput("fake instrument ready"));
  EXPECT_NE(m_Run.Output().find("pace fast, display none, program dir " + m_Folders.ProgramDir()), std::string::npos);
  EXPECT_TRUE(m_Run.WaitForSystemLog("WARN: 仿真仪器已启动"));

  EXPECT_EQ(m_Run.Panel("lamps"), "ok 100000");
  EXPECT_EQ(m_Run.Panel("key press 13"), "ok");
  EXPECT_TRUE(m_Run.WaitForFileText(m_Folders.StorageCard() + "log/fake.log", "key up 13"));
  EXPECT_EQ(m_Run.Panel("touch 5 6"), "ok");
  EXPECT_TRUE(m_Run.WaitForOutput("touch 5,6"));
  const std::string png = m_Folders.Root() + "screen.png";
  EXPECT_EQ(m_Run.Panel("snapshot " + png), "ok");
  EXPECT_EQ(gui::CBitmap::LoadPng(png).GetPixel(100, 100), gui::Rgb(0, 200, 0));

  int status = -1;
  EXPECT_EQ(PanelScript(m_Folders.DeviceDir(), "input 1 on \\; relays", &status), "ok\nok 00\n");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(m_Run.WaitForOutput("input 1 on"));
  EXPECT_EQ(PanelScript(m_Folders.DeviceDir(), "key press 65", &status).rfind("error ", 0), 0u);
  EXPECT_EQ(status, 1);
  PanelScript(m_Folders.Root() + "nowhere", "lamps", &status);
  EXPECT_EQ(status, 2);

  EXPECT_EQ(m_Run.Stop(SIGTERM), 0);
  EXPECT_NE(m_Run.Output().find("stop requested by a signal"), std::string::npos);
  EXPECT_NE(m_Run.Output().find("fake instrument ends"), std::string::npos);
  EXPECT_FALSE(fs::exists(m_Folders.DeviceFile("run/panel")));
}

// A stop request while the start-up box is shown closes the box; the program goes on.
TEST_F(HarnessTest, SignalClosesTheStartUpBox) {
  ASSERT_TRUE(m_Run.Start(kFake, {"--box"}));
  ASSERT_TRUE(m_Run.WaitForOutput("[MessageBox] 警告: 程序已经被打开！"));
  ASSERT_TRUE(m_Run.Signal(SIGINT));
  ASSERT_TRUE(m_Run.WaitForOutput("fake instrument ready"));
  EXPECT_NE(m_Run.Output().find("box closed"), std::string::npos);
  EXPECT_EQ(m_Run.Stop(SIGINT), 0);
}

// A program that ends by itself: its status, and waits that end with it instead of timing out.
TEST_F(HarnessTest, ExitStatusAndWaitsEndingWithTheProgram) {
  ASSERT_TRUE(m_Run.Start(kFake, {"--exit", "3"}));
  EXPECT_FALSE(m_Run.WaitForOutput("never said", 24 * 3600 * 1000));
  EXPECT_FALSE(m_Run.Running());
  EXPECT_EQ(m_Run.WaitForExit(), 3);
  EXPECT_EQ(m_Run.Panel("lamps", 0), "");
}

// The run's end takes the whole process group with it, the program's children too.
TEST_F(HarnessTest, EndingTheRunEndsTheWholeGroup) {
  pid_t leader = -1, child = -1;
  {
    e2e::CProgramRun run(m_Folders);
    ASSERT_TRUE(run.Start(kFake, {"--child"}));
    ASSERT_TRUE(run.WaitForOutput("fake instrument ready"));
    const std::string out = run.Output();
    const size_t at = out.find("child ");
    ASSERT_NE(at, std::string::npos);
    child = std::stoi(out.substr(at + 6));
    leader = run.Pid();
  }
  EXPECT_EQ(waitpid(leader, nullptr, WNOHANG), -1);  // reaped already
  // Gone, or a zombie waiting for its new parent.
  std::string stat = e2e::CInstrumentFolders::ReadFile("/proc/" + std::to_string(child) + "/stat");
  const size_t close = stat.rfind(')');
  EXPECT_TRUE(stat.empty() || (close != std::string::npos && stat.substr(close + 2, 1) == "Z")) << stat;
}

}  // namespace
