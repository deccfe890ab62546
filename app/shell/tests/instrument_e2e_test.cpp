// The instrument end to end, headless at fast pace in temporary folders: the main program alone
// (start, pages, stations over IEC 61850 and Modbus, a second copy, the exit key, signals,
// configuration missing or out of range, a box during the start) and the whole instrument
// through scripts/instrument.sh under the watchdog.
#include <sysexits.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "ce/text.h"
#include "device_queues.h"
#include "e2e_harness.h"
#include "gui/bmp.h"
#include "gui/gdi.h"
#include "gui/panel_client.h"
#include "modbus_master.h"
#include "socat_pair.h"
#include "temp_folder.h"
#include "x_display.h"

namespace {

namespace fs = std::filesystem;
using e2e::CInstrumentFolders;

constexpr const char* kStarted = "WARN: KX420 Started";
constexpr const char* kHeartbeatQueue = "MsgQueueTest";
constexpr const char* kReleased[] = {"[DataCenter] DataManager Release Ok!", "[DataCenter] Communication Release Ok!"};
constexpr float kScenarioHz = 50.0f;  // app/config/scenario.ini
// A stop ends the program within this time.
constexpr int kStopBoundMs = 30000;
// Points of the title bands of the start-up error box and the on-screen keyboard.
constexpr gui::Point kBoxTitle{300, 190};
constexpr gui::Color kBoxTitleColour = gui::Rgb(24, 44, 54);
constexpr gui::Point kKeyboardTitle{300, 150};
constexpr gui::Color kKeyboardTitleColour = gui::Rgb(113, 125, 145);

// The logs are GBK.
std::string Utf8(const std::string& gbk) {
  std::string text;
  ce::GbkToUtf8(gbk, &text);
  return text;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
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

class TarvaneTest : public e2e::E2eTest {
 protected:
  TarvaneTest() : E2eTest({e2e::BuiltFile("Tarvane"), e2e::BuiltFile("Velkor.so"), e2e::BuiltFile("Pellan.so")}) {}
};

// Value `index` of the data map, asked until the slave answers with a measured value (the map
// holds zeros until the first values are computed); the last answer, or NaN, after 20 s.
float MeasuredValue(ModbusMaster& master, int index) {
  float value = NAN;
  if (!master.Reached(20)) return value;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline && ((value = master.Value(index)) == 0.0f || std::isnan(value))) {
  }
  return value;
}

// An object of the IEC 61850 station port, asked until the first values are computed (zero
// until then); the last answer, or NaN when the port cannot be reached or does not answer.
float StationValue(const CInstrumentFolders& folders, const std::string& object) {
  gui::CPanelClient station;
  if (!station.Connect(folders.DeviceFile("run/iec61850"))) return NAN;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  float value = 0;
  do {
    const std::string answer = station.Command("read PQM " + object, 10000);
    if (answer.empty()) return NAN;
    value = std::stof(answer);
  } while (value == 0.0f && std::chrono::steady_clock::now() < deadline);
  return value;
}

// One run serves the rows of a normal start: the first page, both stations, a second copy, then
// SIGTERM.
TEST_F(TarvaneTest, RunsWithBothStationsAndEndsCleanlyOnSigterm) {
  const TempFolder pty("kx-e2e-modbus-");
  SocatPair pair;
  ASSERT_TRUE(pair.Start(pty / "slave", pty / "master")) << pair.Log();
  ASSERT_TRUE(CInstrumentFolders::WriteFile(m_Folders.DeviceFile("serial.ini"), "COM2=" + pty / "slave" + "\n"));
  ASSERT_TRUE(m_Folders.EditConfig("[ModbusConfig]\r\nEnable=0", "[ModbusConfig]\r\nEnable=1"));
  ASSERT_TRUE(m_Run.Start("Tarvane"));
  ASSERT_TRUE(m_Run.WaitForSystemLog(kStarted)) << m_Run.Output();
  EXPECT_EQ(m_Run.SystemLog().find("Create Modbus channel Error!"), std::string::npos);
  // The factory registry gives both adapters their addresses.
  EXPECT_EQ(m_Run.Output().find("获取DHCP失败"), std::string::npos);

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
    ModbusMaster master(pty / "master");
    EXPECT_NEAR(MeasuredValue(master, 38), kScenarioHz, 0.05f);
  }
  {
    SCOPED_TRACE("the IEC 61850 station port reads the frequency");
    EXPECT_NEAR(StationValue(m_Folders, "MMXU1.Hz.mag.f"), kScenarioHz, 0.05f);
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
  EXPECT_FALSE(QueueExists(kHeartbeatQueue, m_Folders.DeviceDir()));  // it was the queue's only end
  pair.Stop();
}

TEST_F(TarvaneTest, TheExitKeyEndsItWithStatusZero) {
  ASSERT_TRUE(m_Run.Start("Tarvane"));
  ASSERT_TRUE(m_Run.WaitForSystemLog(kStarted)) << m_Run.Output();
  EXPECT_EQ(m_Run.Panel("key press 115"), "ok");
  EXPECT_EQ(m_Run.WaitForExit(), 0);
  ExpectReleased(m_Run.Output());
}

// Values outside the ranges the settings pages accept (the converter scale, the wiring, the
// nominal frequency, the transformer ratios): each is logged with its file and key and not
// used, and the instrument measures the scenario's feeder with the shipped ones.
TEST_F(TarvaneTest, ConfigurationValuesOutOfRangeAreLoggedAndNotUsed) {
  ASSERT_TRUE(m_Folders.EditConfig("\r\nPT=20.00\r\n", "\r\nPT=0\r\n"));
  ASSERT_TRUE(m_Folders.EditConfig("\r\nCategory=4\r\n", "\r\nCategory=99\r\n"));
  ASSERT_TRUE(m_Folders.EditConfig("\r\nfrequency=50\r\n", "\r\nfrequency=1000\r\n"));
  ASSERT_TRUE(m_Folders.EditConfig("[SettingGroup1]\r\nPtRatio=100.00\r\nCtRatio=120.00\r\n",
                                   "[SettingGroup1]\r\nPtRatio=-100\r\nCtRatio=1e30\r\n", "settingroup.ini"));
  ASSERT_TRUE(m_Run.Start("Tarvane"));
  ASSERT_TRUE(m_Run.WaitForSystemLog(kStarted)) << m_Run.Output();
  const std::string log = m_Run.SystemLog();
  for (const char* line : {"TKPQCfg.ini [SysInfor] PT=0: out of range, 20 used",
                           "TKPQCfg.ini [WireConnectType] Category=99: out of range, 4 used",
                           "TKPQCfg.ini [Dsp] frequency=1000: out of range, 50 used",
                           "settingroup.ini [SettingGroup1] PtRatio=-100: out of range, 100 used",
                           "settingroup.ini [SettingGroup1] CtRatio=1e30: out of range, 120 used"})
    EXPECT_EQ(Occurrences(log, std::string("WARN: ") + line + "\n"), 1u) << line << "\n" << log;
  EXPECT_NEAR(StationValue(m_Folders, "MMXU1.Hz.mag.f"), kScenarioHz, 0.05f);
  // app/config/scenario.ini: 5774 V (the image holds kV) and 300 A on L1.
  EXPECT_NEAR(StationValue(m_Folders, "MMXU1.PhV.phsA.cVal.mag.f"), 5.774f, 0.06f);
  EXPECT_NEAR(StationValue(m_Folders, "MMXU1.A.phsA.cVal.mag.f"), 300.0f, 3.0f);
  EXPECT_EQ(m_Run.Stop(SIGTERM), 0);
}

// A registry that cannot be read: the file manager's warning box opens while the splash is up,
// above it where it can be seen, and OK on it lets the start go on.
TEST_F(TarvaneTest, AStartUpBoxIsShownAboveTheSplash) {
  ASSERT_TRUE(CInstrumentFolders::WriteFile(m_Folders.DeviceFile("registry.ini"), "\x01\x02 damaged\n"));
  ASSERT_TRUE(m_Run.Start("Tarvane"));
  const std::string png = m_Folders.Root() + "box.png";
  EXPECT_TRUE(m_Run.WaitUntil(
      [&] {
        return m_Run.Panel("snapshot " + png) == "ok" &&
               gui::CBitmap::LoadPng(png).GetPixel(kBoxTitle.x, kBoxTitle.y) == kBoxTitleColour;
      },
      e2e::kDefaultTimeoutMs, 500))
      << m_Run.Output();
  EXPECT_EQ(m_Run.SystemLog().find("KX420 Started"), std::string::npos);  // the start waits for the box
  EXPECT_EQ(m_Run.Panel("key press 13"), "ok");
  ASSERT_TRUE(m_Run.WaitForSystemLog(kStarted)) << m_Run.Output();
  EXPECT_EQ(m_Run.Stop(SIGTERM), 0);
}

// Configuration and the station plug-in, which the start cannot do without: the error box on
// top of the splash, closed with OK or by a stop signal, and exit status 1.
TEST_F(TarvaneTest, MissingConfigurationEndsTheStartWithStatusOne) {
  struct Row {
    const char* file;
    const char* trace;  // the first failure said
    int signal;         // closes the box; 0: OK
  } rows[] = {{"TKPQCfg.ini", "load tkpqcfg ini cfg file failed", 0},
              {"protocol.ini", "init data center failed!", SIGTERM},
              {"Velkor.so", "init data center failed!", SIGINT}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    e2e::CInstrumentFolders folders({e2e::BuiltFile("Tarvane"), e2e::BuiltFile("Velkor.so")});
    ASSERT_TRUE(folders.Ok());
    ASSERT_TRUE(CInstrumentFolders::RemoveFile(folders.ProgramFile(row.file)));
    e2e::CProgramRun run(folders);
    ASSERT_TRUE(run.Start("Tarvane"));
    ASSERT_TRUE(run.WaitForOutput("init system failed!")) << run.Output();
    EXPECT_NE(run.Output().find(row.trace), std::string::npos) << run.Output();
    const std::string png = folders.Root() + "box.png";
    ASSERT_EQ(run.Panel("snapshot " + png), "ok");
    EXPECT_EQ(gui::CBitmap::LoadPng(png).GetPixel(kBoxTitle.x, kBoxTitle.y), kBoxTitleColour);
    if (row.signal) EXPECT_TRUE(run.Signal(row.signal));
    else run.Panel("key press 13");  // OK on the box; the process may end before it answers
    EXPECT_EQ(run.WaitForExit(kStopBoundMs), 1) << run.Output();
    EXPECT_EQ(run.SystemLog().find("KX420 Started"), std::string::npos);
  }
}

// SIGTERM while the password keyboard runs over a settings page: the keyboard closes and the
// program ends through its exit path with status 0.
TEST_F(TarvaneTest, SigtermOverThePasswordKeyboardEndsThroughTheExitPath) {
  ASSERT_TRUE(m_Run.Start("Tarvane"));
  ASSERT_TRUE(m_Run.WaitForSystemLog(kStarted)) << m_Run.Output();
  // "系统设置", "参数设置", the recording page; its manual start (Down, OK) asks the password.
  for (const char* step : {"touch 583 324", "touch 583 276", "touch 583 354", "key press 40", "key press 13"}) {
    ASSERT_EQ(m_Run.Panel(step), "ok") << step;
    ASSERT_EQ(m_Run.Panel("idle"), "ok");
  }
  const std::string png = m_Folders.Root() + "keyboard.png";
  ASSERT_EQ(m_Run.Panel("snapshot " + png), "ok");
  EXPECT_EQ(gui::CBitmap::LoadPng(png).GetPixel(kKeyboardTitle.x, kKeyboardTitle.y), kKeyboardTitleColour);
  EXPECT_EQ(m_Run.Stop(SIGTERM, kStopBoundMs), 0) << m_Run.Output();
  ExpectReleased(m_Run.Output());
}

// The whole instrument as the run command starts it: the watchdog, the main program and the
// discovery responder; SIGTERM to the command stops them all, the main program through its
// exit path.
class InstrumentTest : public e2e::E2eTest {
 protected:
  InstrumentTest() : E2eTest({KX_INSTRUMENT_SCRIPT}) {}
};

// The card's recordings are whole: every COMTRADE set's data file holds the samples its
// configuration names (binary: time stamps, the analog values, the digital words), and every
// SOE file whole records. `sets` counts the sets.
void ExpectWholeRecordings(const std::string& card, size_t* sets) {
  constexpr size_t kSoeRecordBytes = 36;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(card, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path path = it->path();
    if (path.extension() == ".soe") {
      // A header (the monitor name's length as 4 bytes, the name), then the records.
      const std::string soe = CInstrumentFolders::ReadFile(path.string());
      uint32_t name = 0;
      if (soe.size() >= 4) std::memcpy(&name, soe.data(), 4);
      const size_t header = 4 + name;
      EXPECT_TRUE(soe.size() > header && (soe.size() - header) % kSoeRecordBytes == 0)
          << path << ": " << soe.size() << " bytes";
      continue;
    }
    if (path.extension() != ".CFG") continue;
    ++*sets;
    std::istringstream cfg(CInstrumentFolders::ReadFile(path.string()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(cfg, line);) lines.push_back(line.substr(0, line.find_last_not_of("\r") + 1));
    ASSERT_GT(lines.size(), 2u) << path;
    int total = 0, analog = 0, digital = 0;
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "%d,%dA,%dD", &total, &analog, &digital), 3) << path << ": " << lines[1];
    size_t at = 2 + size_t(analog) + size_t(digital) + 1;  // the channels, then the line frequency
    ASSERT_LT(at, lines.size()) << path;
    // nrates 0 (no fixed rate) is followed by the one line "0,<last sample>".
    const int rates = std::max(std::stoi(lines[at]), 1);
    ASSERT_LT(at + size_t(rates), lines.size()) << path;
    const std::string& last = lines[at + size_t(rates)];
    const long samples = std::stol(last.substr(last.find(',') + 1));
    at += 1 + size_t(rates) + 2;  // the rates, then the first sample's and the trigger's times
    ASSERT_LT(at, lines.size()) << path;
    EXPECT_EQ(lines[at], "BINARY") << path;
    const size_t recordBytes = 8 + 2 * size_t(analog) + 2 * ((size_t(digital) + 15) / 16);
    fs::path dat = path;
    dat.replace_extension(".DAT");
    EXPECT_EQ(fs::file_size(dat, ec), size_t(samples) * recordBytes) << dat;
  }
}

// SIGTERM to the command, and SIGINT to its process group as a terminal's Ctrl-C sends it: every
// program ends, the main program through its exit path, after a dip's recording was made.
TEST(InstrumentStop, EverySignalStopsEverythingAndTheCardIsWhole) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    CInstrumentFolders folders({KX_INSTRUMENT_SCRIPT});
    ASSERT_TRUE(folders.Ok());
    e2e::CProgramRun run(folders);
    std::error_code ec;
    ASSERT_TRUE(run.Start("instrument.sh", {KX_E2E_BUILD_DIR}));
    ASSERT_TRUE(run.WaitForSystemLog(kStarted)) << run.Output();
    const std::string watchdogLog = folders.StorageCard() + "Sentrel.log";
    EXPECT_TRUE(run.WaitForFileText(watchdogLog, "启动受监护的程序成功！", e2e::kDefaultTimeoutMs, Utf8));
    EXPECT_NE(run.Output().find("runs headless: panel port " + folders.DeviceDir() + "run/panel"), std::string::npos);
    const std::string png = folders.Root() + "screen.png";
    ASSERT_EQ(run.Panel("snapshot " + png), "ok");
    EXPECT_EQ(gui::CBitmap::LoadPng(png).GetPixel(10, 10), gui::Rgb(12, 14, 16));
    // Sentrel and Tarvane (discovery beside them when its UDP port is free on this machine).
    std::set<std::string> programs;
    for (pid_t pid : folders.DeviceProcesses())
      programs.insert(fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename().string());
    EXPECT_TRUE(programs.count("Sentrel") && programs.count("Tarvane")) << ::testing::PrintToString(programs);
    // The shipped scenario's first dip: its recording is being written or written.
    EXPECT_TRUE(run.WaitUntil(
        [&] {
          for (fs::recursive_directory_iterator it(folders.StorageCard(), ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".CFG" || it->path().extension() == ".DAT") return true;
          return false;
        },
        180000));

    EXPECT_EQ(run.Stop(signal), 0) << run.Output();
    EXPECT_EQ(folders.DeviceProcesses(), std::vector<pid_t>{});
    EXPECT_FALSE(QueueExists(kHeartbeatQueue, folders.DeviceDir()));
    const std::string output = run.Output();
    ExpectReleased(output);
    EXPECT_NE(output.find("The instrument stopped."), std::string::npos) << output;
    // The scan for the device's programs says nothing of those that end while it looks.
    EXPECT_EQ(output.find("/proc/"), std::string::npos) << output;
    // What the programs wrote is their user's alone.
    for (const std::string& file : {watchdogLog, folders.StorageCard() + "PQsysLog.log"}) {
      const fs::perms shared = fs::status(file, ec).permissions() & (fs::perms::group_all | fs::perms::others_all);
      EXPECT_EQ(shared, fs::perms::none) << file;
    }
    EXPECT_NE(Utf8(CInstrumentFolders::ReadFile(watchdogLog)).find("INFOR: Stopped by"), std::string::npos);
    size_t sets = 0;
    ExpectWholeRecordings(folders.StorageCard(), &sets);
    EXPECT_GE(sets, 1u);
  }
}

// The desktop window under Xvfb shows the screen the panel port sees; closing it stops the
// whole instrument as Ctrl-C does. At real pace, as a user runs it (the sanitizers' build
// drawing every notice of the fast pace into the window falls behind).
TEST_F(InstrumentTest, ClosingTheDesktopWindowStopsEverything) {
  const e2e::CXvfb x(m_Folders.Root() + "Xvfb.log");
  ASSERT_TRUE(x.Ok()) << CInstrumentFolders::ReadFile(m_Folders.Root() + "Xvfb.log");
  ASSERT_TRUE(m_Run.Start("instrument.sh", {KX_E2E_BUILD_DIR}, {"DISPLAY=" + x.Display(), "KX_SAMPLE_PACE=real"}));
  ASSERT_TRUE(m_Run.WaitForSystemLog(kStarted)) << m_Run.Output();
  EXPECT_NE(m_Run.Output().find("runs in a desktop window"), std::string::npos);
  unsigned long window = 0;
  ASSERT_TRUE(m_Run.WaitUntil([&] { return (window = x.FindWindow("KX420")) != 0; }, e2e::kDefaultTimeoutMs, 200));
  // The screen changes every second: looked at until a snapshot and the window agree.
  const std::string png = m_Folders.Root() + "screen.png";
  EXPECT_TRUE(m_Run.WaitUntil(
      [&] {
        if (m_Run.Panel("snapshot " + png) != "ok") return false;
        const gui::CBitmap shot = gui::CBitmap::LoadPng(png);
        const std::vector<uint32_t> shown = x.WindowPixels(window, 640, 480);
        if (shot.IsNull() || shown.size() != 640u * 480u) return false;
        for (int y = 0; y < 480; ++y)
          for (int px = 0; px < 640; ++px)
            if (shot.GetPixel(px, y).Pixel() != shown[size_t(y) * 640 + size_t(px)]) return false;
        return true;
      },
      e2e::kDefaultTimeoutMs, 300));

  EXPECT_TRUE(x.CloseWindow(window));
  EXPECT_EQ(m_Run.WaitForExit(), 0) << m_Run.Output();
  EXPECT_EQ(m_Folders.DeviceProcesses(), std::vector<pid_t>{});
  const std::string output = m_Run.Output();
  EXPECT_NE(output.find("The desktop window was closed."), std::string::npos) << output;
  ExpectReleased(output);
  EXPECT_NE(output.find("The instrument stopped."), std::string::npos) << output;
}

// The watchdog's config.ini damaged while the instrument runs: after the next reboot Sentrel
// starts nothing, and the command says why and ends with Sentrel's status.
TEST_F(InstrumentTest, AnUnusableWatchdogConfigurationEndsTheCommand) {
  ASSERT_TRUE(m_Run.Start("instrument.sh", {KX_E2E_BUILD_DIR}));
  ASSERT_TRUE(m_Run.WaitForSystemLog(kStarted)) << m_Run.Output();
  // Cut short in the middle of its first line.
  const std::string config = m_Folders.ProgramFile("config.ini");
  ASSERT_TRUE(CInstrumentFolders::WriteFile(config, CInstrumentFolders::ReadFile(config).substr(0, 21)));
  // An error window on screen makes the watchdog reboot the device.
  std::error_code ec;
  fs::create_directories(m_Folders.DeviceFile("run/windows"), ec);
  ASSERT_TRUE(CInstrumentFolders::WriteFile(m_Folders.DeviceFile("run/windows/Application Error"), ""));
  EXPECT_EQ(m_Run.WaitForExit(), EX_CONFIG) << m_Run.Output();
  const std::string output = m_Run.Output();
  EXPECT_NE(output.find("The device rebooted"), std::string::npos) << output;
  EXPECT_NE(output.find("config.ini cannot be used: nothing runs."), std::string::npos) << output;
  EXPECT_NE(output.find("Sentrel ended with status 78."), std::string::npos) << output;
  EXPECT_EQ(output.find("The instrument stopped."), std::string::npos) << output;
  EXPECT_EQ(m_Folders.DeviceProcesses(), std::vector<pid_t>{});
}

// The programs of the device folder by their program file's name.
std::multimap<std::string, pid_t> ProgramsOf(const CInstrumentFolders& folders) {
  std::multimap<std::string, pid_t> programs;
  std::error_code ec;
  for (pid_t pid : folders.DeviceProcesses())
    programs.emplace(fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename().string(), pid);
  return programs;
}

// True when the 24 x 24 link icon of the status clock (screen 532,454) shows `iconFile`: every
// pixel of the icon that is not its transparent black.
bool ShowsLinkIcon(const std::string& snapshotPng, const std::string& iconFile) {
  const gui::CBitmap screen = gui::CBitmap::LoadPng(snapshotPng);
  const gui::CBitmap icon = gui::LoadBmp(iconFile);
  if (screen.IsNull() || icon.IsNull()) return false;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x)
      if (icon.GetPixel(x, y) != gui::Rgb(0, 0, 0) && screen.GetPixel(532 + x, 454 + y) != icon.GetPixel(x, y))
        return false;
  return true;
}

// One run of the whole instrument through its life on the device: a port's link going down,
// F4 (the main program ends through its exit path and the watchdog starts it again with the
// discovery responder), the heartbeat keeping the watchdog quiet for 90 s, then a main program
// that hangs: the watchdog reboots the device and the command starts everything again. At the
// converter's real pace: at fast pace the sanitizers' main program cannot keep up with the
// display notices, and its timers (the heartbeat's among them), which come only when no other
// message waits, as on the device, stop for longer than the watchdog allows.
TEST_F(InstrumentTest, RestartsTheMainProgramOnF4AndRebootsWhenItHangs) {
  ASSERT_TRUE(m_Run.Start("instrument.sh", {KX_E2E_BUILD_DIR}, {"KX_SAMPLE_PACE=real"}));
  ASSERT_TRUE(m_Run.WaitForSystemLog(kStarted)) << m_Run.Output();
  const std::string watchdogLog = m_Folders.StorageCard() + "Sentrel.log";
  auto watchdogText = [&] { return Utf8(CInstrumentFolders::ReadFile(watchdogLog)); };
  // The watchdog has started the main program `times` times, and the last one runs with its
  // run lamp on (the system log starts afresh with each start of the main program).
  auto started = [&](size_t times) {
    return m_Run.WaitUntil([&] { return Occurrences(watchdogText(), "启动受监护的程序成功！") >= times; }, 120000) &&
           m_Run.WaitUntil([&] { return m_Run.Panel("lamps").substr(0, 4) == "ok 1"; }, 120000, 1000);
  };
  const std::multimap<std::string, pid_t> first = ProgramsOf(m_Folders);
  ASSERT_EQ(first.count("Tarvane"), 1u);
  ASSERT_EQ(first.count("Sentrel"), 1u);
  const pid_t firstTarvane = first.find("Tarvane")->second;
  {
    SCOPED_TRACE("LAN2 set down: the status clock shows the port-A icon");
    // The device folder's link table: administrative and operational status 0 (the factory
    // addresses are static, and a static port with an address counts as up without a link).
    ASSERT_TRUE(CInstrumentFolders::WriteFile(m_Folders.DeviceFile("network_links.ini"), "DM9CE2=0,0\n"));
    // Snapshots outside the watched folders (each would wake the wait again), one a second.
    const TempFolder shots("kx-e2e-shots-");
    const std::string icon = m_Folders.ProgramFile("res/networkConnect/connA.bmp");
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    auto shown = [&] {
      if (std::chrono::steady_clock::now() - last < std::chrono::seconds(1)) return false;
      last = std::chrono::steady_clock::now();
      return m_Run.Panel("snapshot " + shots / "link.png") == "ok" && ShowsLinkIcon(shots / "link.png", icon);
    };
    EXPECT_TRUE(m_Run.WaitUntil(shown, e2e::kDefaultTimeoutMs, 1000));
  }
  {
    SCOPED_TRACE("F4: the main program ends through its exit path and the watchdog starts it again");
    EXPECT_EQ(m_Run.Panel("key press 115"), "ok");
    ASSERT_TRUE(started(2)) << m_Run.Output();
    ExpectReleased(m_Run.Output());
    EXPECT_NE(watchdogText().find("监护程序退出"), std::string::npos);
    const std::multimap<std::string, pid_t> now = ProgramsOf(m_Folders);
    ASSERT_EQ(now.count("Tarvane"), 1u);
    EXPECT_NE(now.find("Tarvane")->second, firstTarvane);
    ASSERT_EQ(now.count("Sentrel"), 1u);
    EXPECT_EQ(now.find("Sentrel")->second, first.find("Sentrel")->second);
    // The responder is started again beside it (it runs when its UDP port is free here).
    EXPECT_EQ(watchdogText().find("启动发现进程失败！"), std::string::npos);
  }
  {
    SCOPED_TRACE("the heartbeat keeps the watchdog quiet for 90 s");
    EXPECT_FALSE(m_Run.WaitUntil([&] { return watchdogText().find("系统崩溃") != std::string::npos; }, 90000))
        << watchdogText();
  }
  {
    SCOPED_TRACE("a hung main program: the watchdog reboots the device, which starts again");
    const std::multimap<std::string, pid_t> before = ProgramsOf(m_Folders);
    ASSERT_EQ(before.count("Tarvane"), 1u);
    const pid_t hung = before.find("Tarvane")->second;
    ASSERT_EQ(::kill(hung, SIGSTOP), 0);
    const auto stopped = std::chrono::steady_clock::now();
    // 3000 heartbeat passes of 20 ms: 60 s and the passes' own time on a loaded machine.
    EXPECT_TRUE(m_Run.WaitForOutput("The device rebooted", 90000)) << m_Run.Output();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
    RecordProperty("reboot_after_s", std::to_string(seconds));
    EXPECT_GE(seconds, 59.0);
    EXPECT_NE(watchdogText().find("系统崩溃,重启操作系统!"), std::string::npos);
    ASSERT_TRUE(started(3)) << m_Run.Output();
    EXPECT_NE(::kill(hung, 0), 0);  // the reboot ended it
    const std::multimap<std::string, pid_t> now = ProgramsOf(m_Folders);
    EXPECT_EQ(now.count("Tarvane"), 1u);
    ASSERT_EQ(now.count("Sentrel"), 1u);
    EXPECT_NE(now.find("Sentrel")->second, first.find("Sentrel")->second);
  }
  EXPECT_EQ(m_Run.Stop(SIGTERM), 0) << m_Run.Output();
  EXPECT_EQ(m_Folders.DeviceProcesses(), std::vector<pid_t>{});
  EXPECT_FALSE(QueueExists(kHeartbeatQueue, m_Folders.DeviceDir()));
}

}  // namespace
