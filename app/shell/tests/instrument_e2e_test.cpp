// The instrument end to end, headless at fast pace in temporary folders: the main program alone
// (start, pages, stations over IEC 61850 and Modbus, a second copy, the exit key, signals,
// configuration missing) and the whole instrument through scripts/instrument.sh under the
// watchdog.
#include <modbus/modbus.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <set>

#include "ce/text.h"
#include "e2e_harness.h"
#include "gui/gdi.h"
#include "gui/panel_client.h"
#include "peer_support.h"
#include "socat_pair.h"

namespace {

namespace fs = std::filesystem;
using e2e::CInstrumentFolders;

constexpr const char* kStarted = "WARN: KX420 Started";
constexpr const char* kReleased[] = {"[DataCenter] DataManager Release Ok!", "[DataCenter] Communication Release Ok!"};
constexpr float kScenarioHz = 50.0f;  // app/config/scenario.ini

// The logs are GBK.
std::string Utf8(const std::string& gbk) {
  std::string text;
  ce::GbkToUtf8(gbk, &text);
  return text;
}

std::string Utf16(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) bytes += {c, '\0'};
  return bytes;
}

class TarvaneTest : public e2e::E2eTest {
 protected:
  TarvaneTest()
      : E2eTest({KX_E2E_APP_DIR "/Tarvane", KX_E2E_APP_DIR "/Velkor.so", KX_E2E_APP_DIR "/Pellan.so"}) {}

  // Replaces ASCII text of the program directory's TKPQCfg.ini.
  void EditConfig(const std::string& from, const std::string& to) {
    const std::string path = m_Folders.ProgramFile("TKPQCfg.ini");
    std::string bytes = CInstrumentFolders::ReadFile(path);
    const size_t at = bytes.find(Utf16(from));
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, Utf16(from).size(), Utf16(to));
    ASSERT_TRUE(CInstrumentFolders::WriteFile(path, bytes));
  }
  // The run's output holds every release line, in order.
  void ExpectReleased(const std::string& output) {
    size_t at = 0;
    for (const char* line : kReleased) {
      at = output.find(line, at);
      EXPECT_NE(at, std::string::npos) << line;
      if (at == std::string::npos) return;
    }
  }
};

// libmodbus as the master of slave 1 at 9600 baud.
class ModbusMaster {
 public:
  explicit ModbusMaster(const std::string& port) : m_Ctx(modbus_new_rtu(port.c_str(), 9600, 'N', 8, 1)) {
    if (m_Ctx && modbus_connect(m_Ctx) == 0) modbus_set_slave(m_Ctx, 1);
    if (m_Ctx) modbus_set_response_timeout(m_Ctx, 0, 500000);
  }
  ~ModbusMaster() {
    if (!m_Ctx) return;
    modbus_close(m_Ctx);
    modbus_free(m_Ctx);
  }
  // Value `index` of the data map (input registers 8192 + 2 x index), asked until the slave
  // answers with a measured value (it drops what arrives before its first silence, and the map
  // holds zeros until the first values are computed); the last answer, or NaN, after 20 s.
  float Value(int index) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    float value = NAN;
    uint16_t regs[2];
    while (std::chrono::steady_clock::now() < deadline) {
      if (modbus_read_input_registers(m_Ctx, 8192 + 2 * index, 2, regs) != 2) continue;
      value = modbus_get_float_dcba(regs);
      if (value != 0.0f) break;
    }
    return value;
  }

 private:
  modbus_t* m_Ctx;
};

// One run serves the rows of a normal start: the first page, both stations, a second copy, then
// SIGTERM.
TEST_F(TarvaneTest, RunsWithBothStationsAndEndsCleanlyOnSigterm) {
  const std::string pty = MakeTempFolder("kx-e2e-modbus");
  SocatPair pair;
  ASSERT_TRUE(pair.Start(pty + "/slave", pty + "/master")) << pair.Log();
  ASSERT_TRUE(CInstrumentFolders::WriteFile(m_Folders.DeviceFile("serial.ini"), "COM2=" + pty + "/slave\n"));
  ASSERT_NO_FATAL_FAILURE(EditConfig("[ModbusConfig]\r\nEnable=0", "[ModbusConfig]\r\nEnable=1"));
  ASSERT_TRUE(m_Run.Start("Tarvane"));
  ASSERT_TRUE(m_Run.WaitForSystemLog(kStarted)) << m_Run.Output();
  EXPECT_EQ(m_Run.SystemLog().find("Create Modbus channel Error!"), std::string::npos);

  {
    SCOPED_TRACE("the first page behind the tree, the run lamp on");
    EXPECT_EQ(m_Run.Panel("lamps").substr(0, 4), "ok 1");
    const std::string png = m_Folders.Root() + "start.png";
    ASSERT_EQ(m_Run.Panel("snapshot " + png), "ok");
    const gui::CBitmap screen = gui::CBitmap::LoadPng(png);
    EXPECT_EQ(screen.GetPixel(10, 10), gui::Rgb(12, 14, 16));
    EXPECT_NE(screen.GetPixel(583, 5), gui::Rgb(12, 14, 16));
  }
  {
    SCOPED_TRACE("a Modbus master reads the frequency");
    ModbusMaster master(pty + "/master");
    EXPECT_NEAR(master.Value(38), kScenarioHz, 0.05f);
  }
  {
    SCOPED_TRACE("the IEC 61850 station port reads the frequency");
    gui::CPanelClient station;
    ASSERT_TRUE(station.Connect(m_Folders.DeviceFile("run/iec61850")));
    // Zero until the first values are computed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string hz;
    do {
      hz = station.Command("read PQM MMXU1.Hz.mag.f", 10000);
      ASSERT_FALSE(hz.empty());
    } while (std::stof(hz) == 0.0f && std::chrono::steady_clock::now() < deadline);
    EXPECT_NEAR(std::stof(hz), kScenarioHz, 0.05f) << hz;
  }
  {
    SCOPED_TRACE("a second copy says so and leaves the first alone");
    e2e::CProgramRun second(m_Folders);
    ASSERT_TRUE(second.Start("Tarvane"));
    ASSERT_TRUE(second.WaitForOutput("程序已经被打开！")) << second.Output();
    EXPECT_EQ(second.Stop(SIGTERM), 0);
    EXPECT_TRUE(m_Run.Running());
    EXPECT_EQ(m_Run.Panel("lamps").substr(0, 4), "ok 1");
  }
  EXPECT_EQ(m_Run.Stop(SIGTERM), 0);
  ExpectReleased(m_Run.Output());
  EXPECT_FALSE(fs::exists(m_Folders.DeviceFile("run/panel")));
  pair.Stop();
  RemoveTree(pty);
}

TEST_F(TarvaneTest, TheExitKeyEndsItWithStatusZero) {
  ASSERT_TRUE(m_Run.Start("Tarvane"));
  ASSERT_TRUE(m_Run.WaitForSystemLog(kStarted)) << m_Run.Output();
  EXPECT_EQ(m_Run.Panel("key press 115"), "ok");
  EXPECT_EQ(m_Run.WaitForExit(), 0);
  ExpectReleased(m_Run.Output());
}

// Configuration that the start cannot do without: the error box, closed with OK, and exit
// status 1.
TEST_F(TarvaneTest, MissingConfigurationEndsTheStartWithStatusOne) {
  struct Row {
    const char* file;
    const char* trace;  // the first failure said
  } rows[] = {{"TKPQCfg.ini", "load tkpqcfg ini cfg file failed"}, {"protocol.ini", "init data center failed!"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    e2e::CInstrumentFolders folders({KX_E2E_APP_DIR "/Tarvane", KX_E2E_APP_DIR "/Velkor.so"});
    ASSERT_TRUE(folders.Ok());
    ASSERT_TRUE(CInstrumentFolders::RemoveFile(folders.ProgramFile(row.file)));
    e2e::CProgramRun run(folders);
    ASSERT_TRUE(run.Start("Tarvane"));
    ASSERT_TRUE(run.WaitForOutput("init system failed!")) << run.Output();
    EXPECT_NE(run.Output().find(row.trace), std::string::npos) << run.Output();
    run.Panel("key press 13");  // OK on the box; the process may end before it answers
    EXPECT_EQ(run.WaitForExit(), 1) << run.Output();
    EXPECT_EQ(run.SystemLog().find("KX420 Started"), std::string::npos);
  }
}

// The whole instrument as the run command starts it: the watchdog, the main program and the
// discovery responder; SIGTERM to the command stops them all, the main program through its
// exit path.
class InstrumentTest : public e2e::E2eTest {
 protected:
  InstrumentTest() : E2eTest({KX_INSTRUMENT_SCRIPT}) {}
};

TEST_F(InstrumentTest, StartsUnderTheWatchdogAndStopsEverythingOnSigterm) {
  std::error_code ec;
  ASSERT_TRUE(m_Run.Start("instrument.sh", {KX_E2E_BUILD_DIR}));
  ASSERT_TRUE(m_Run.WaitForSystemLog(kStarted)) << m_Run.Output();
  const std::string watchdogLog = m_Folders.StorageCard() + "Sentrel.log";
  EXPECT_TRUE(m_Run.WaitForFileText(watchdogLog, "启动受监护的程序成功！", e2e::kDefaultTimeoutMs, Utf8));
  EXPECT_NE(m_Run.Output().find("runs headless: panel port " + m_Folders.DeviceDir() + "run/panel"), std::string::npos);
  const std::string png = m_Folders.Root() + "screen.png";
  ASSERT_EQ(m_Run.Panel("snapshot " + png), "ok");
  EXPECT_EQ(gui::CBitmap::LoadPng(png).GetPixel(10, 10), gui::Rgb(12, 14, 16));
  // Sentrel and Tarvane (discovery beside them when its UDP port is free on this machine).
  std::set<std::string> programs;
  for (pid_t pid : m_Folders.DeviceProcesses())
    programs.insert(fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename().string());
  EXPECT_TRUE(programs.count("Sentrel") && programs.count("Tarvane")) << ::testing::PrintToString(programs);

  EXPECT_EQ(m_Run.Stop(SIGTERM), 0) << m_Run.Output();
  EXPECT_EQ(m_Folders.DeviceProcesses(), std::vector<pid_t>{});
  const std::string output = m_Run.Output();
  EXPECT_NE(output.find(kReleased[1]), std::string::npos) << output;
  EXPECT_NE(output.find("The instrument stopped."), std::string::npos) << output;
  EXPECT_NE(Utf8(CInstrumentFolders::ReadFile(watchdogLog)).find("INFOR: Stopped by TERM"), std::string::npos);
}

}  // namespace
