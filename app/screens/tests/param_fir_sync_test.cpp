// The synchronisation thread of the system settings page against real peers: chronyd serving
// SNTP on port 123 of a loopback address of this test's own, and a GPS receiver streaming
// "$GPRMC" sentences through a socat pty pair on COM2 (the shipped GPS slot).
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ce/time.h"
#include "chrony_server.h"
#include "gps_receiver.h"
#include "param_fir_fixture.h"
#include "offline_setup.h"
#include "screen_test_env.h"

namespace paramfirtest {
namespace {

#include "gprmc_sentences.inc"

constexpr unsigned kGpsCom = 2;
constexpr SYSTEMTIME kLongAgo{2001, 1, 0, 1, 0, 0, 0, 0};

// A loopback address no other test process uses: 127.123.x.y from the process id.
std::string OwnLoopbackAddress() {
  const unsigned pid = unsigned(getpid());
  return "127.123." + std::to_string((pid >> 8) & 0xFF) + "." + std::to_string((pid & 0xFF) | 1);
}

class SyncThreadTest : public ParamFirTest {
 protected:
  void TearDown() override {
    ClosePage();
    SetConfig("GPSTiming", "DefaultTimingType", "1");
    SetConfig("GPSTiming", "GetGpsTimeInterval", "3600");
    SetConfig("SERVERIPADDRESS", "SERVERIPADDRESS", "127.0.0.9");
    ParamFirTest::TearDown();
  }
  // Opens the page with synchronisation `type` every `seconds` s on the device clock set long
  // ago.
  void OpenWith(int type, const std::string& seconds = "1") {
    SetConfig("GPSTiming", "DefaultTimingType", std::to_string(type));
    SetConfig("GPSTiming", "GetGpsTimeInterval", seconds);
    ASSERT_TRUE(ce::SetSystemTime(kLongAgo));
    OpenPage();
  }
  std::string Status() { return Control(IDC_SYNC_STATUS)->GetWindowText(); }
  // The status line after the page's timer ran `ms` on the test clock (empty when the thread
  // wrote nothing within `waitMs` of real time).
  std::string StatusAfter(uint64_t ms, int waitMs = 20000) {
    Desk().AdvanceTime(ms);
    RunUntil([&] { return !Status().empty(); }, waitMs);
    return Status();
  }
  static int DeviceYear() {
    SYSTEMTIME now{};
    ce::GetSystemTime(&now);
    return now.wYear;
  }
};

// Each type with its first source, its fallback and neither: the status text and the clock.
TEST_F(SyncThreadTest, StatusTextsAgainstRealPeers) {
  if (geteuid() != 0) GTEST_SKIP() << "chronyd on port 123 needs root";
  const std::string address = OwnLoopbackAddress();
  CChronyServer chrony;
  ASSERT_TRUE(chrony.StartAt(address, 123)) << chrony.Log();
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  const int machineYear = std::gmtime(&now)->tm_year + 1900;
  struct Case {
    int type;
    bool gps, server;
    CParamFirDlg::SyncStatus status;
    int year;  // of the device clock afterwards
  };
  const Case cases[] = {
      {1, true, false, CParamFirDlg::kGpsOk, 2010},
      {1, false, true, CParamFirDlg::kGpsFailedServerOk, machineYear},
      {1, false, false, CParamFirDlg::kGpsFirstBothFailed, kLongAgo.wYear},
      {2, false, true, CParamFirDlg::kServerOk, machineYear},
      {2, true, false, CParamFirDlg::kServerFailedGpsOk, 2010},
      {2, false, false, CParamFirDlg::kServerFirstBothFailed, kLongAgo.wYear},
  };
  for (const Case& c : cases) {
    SetConfig("SERVERIPADDRESS", "SERVERIPADDRESS", c.server ? address : "127.0.0.9");
    auto gps = std::make_unique<GpsReceiver>();
    ASSERT_TRUE(gps->Start(DevicePath(), kGpsCom, c.gps ? kFixA : ""));
    OpenWith(c.type);
    EXPECT_EQ(StatusAfter(1000), CParamFirDlg::kSyncStatusTexts[c.status]) << c.type << c.gps << c.server;
    EXPECT_EQ(DeviceYear(), c.year) << c.type << c.gps << c.server;
    ClosePage();
    gps.reset();
    kxoffline::MapNoSerialPorts(DevicePath());
  }
}

TEST_F(SyncThreadTest, TypeThreeSynchronisesNothing) {
  GpsReceiver gps;
  ASSERT_TRUE(gps.Start(DevicePath(), kGpsCom, kFixA));
  OpenWith(3);
  EXPECT_EQ(StatusAfter(1000, 3000), "");
  EXPECT_EQ(DeviceYear(), kLongAgo.wYear);
}

// An interval of 0 runs a cycle every 2 s of the page's timer, with a trace line.
TEST_F(SyncThreadTest, IntervalZeroRunsEveryTwoSeconds) {
  OpenWith(1, "0");
  bool traced = false;
  for (const std::string& line : TakeDebug())
    traced |= line.find("GetGpsTimeInterval 0 out of range, 2 s used") != std::string::npos;
  EXPECT_TRUE(traced);
  EXPECT_EQ(StatusAfter(1999, 1000), "");
  EXPECT_EQ(StatusAfter(1), CParamFirDlg::kSyncStatusTexts[CParamFirDlg::kGpsFirstBothFailed]);
}

// Destroyed while the thread reads a silent receiver: the thread ends within one
// synchronisation, nothing is left running.
TEST_F(SyncThreadTest, DestroyedDuringAGpsRead) {
  GpsReceiver gps;
  ASSERT_TRUE(gps.Start(DevicePath(), kGpsCom, ""));
  OpenWith(1);
  Desk().AdvanceTime(1000);
  Pump();  // the timer sets the thread's event
  const auto start = std::chrono::steady_clock::now();
  ClosePage();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(DeviceYear(), kLongAgo.wYear);
}

// Holds every GPS synchronisation at its start until released (or 10 s passed) and records the
// types of the synchronisations in the order they start.
class CSyncGate {
 public:
  void Enter(int32_t type) {
    std::unique_lock lock(m_Mutex);
    m_Started.push_back(type);
    if (type != kSyncFromGps) return;
    m_Held = true;
    m_Changed.notify_all();
    m_Changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_Released; });
    m_Held = false;
  }
  bool WaitHeld() {
    std::unique_lock lock(m_Mutex);
    return m_Changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_Held; });
  }
  void Release() {
    std::lock_guard lock(m_Mutex);
    m_Released = true;
    m_Changed.notify_all();
  }
  std::vector<int32_t> Started() {
    std::lock_guard lock(m_Mutex);
    return m_Started;
  }

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  std::vector<int32_t> m_Started;
  bool m_Held = false;
  bool m_Released = false;
};

// The settings login, accepted, telling another thread that it was asked.
class CSignallingLogin : public ISoftKeyboard {
 public:
  int RunModal(const SoftKeyboardSetup&) override {
    std::lock_guard lock(m_Mutex);
    m_Asked = true;
    m_Changed.notify_all();
    return kIdOk;
  }
  bool WaitAsked() {
    std::unique_lock lock(m_Mutex);
    return m_Changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_Asked; });
  }

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  bool m_Asked = false;
};

class ManualDuringCycleTest : public SyncThreadTest {
 protected:
  void TearDown() override {
    m_Gate.Release();  // a cycle still held ends before the page closes
    SyncThreadTest::TearDown();
    UseScriptedLogin();
  }
  CSyncGate m_Gate;
  CSignallingLogin m_SignallingLogin;
};

// A manual setting made while a GPS cycle runs waits for it: the clock ends at the typed time.
TEST_F(ManualDuringCycleTest, ManualSettingWaitsForARunningCycle) {
  GpsReceiver gps;
  ASSERT_TRUE(gps.Start(DevicePath(), kGpsCom, kFixA));
  OpenWith(1);
  Page().SetSyncHook([this](int32_t type) { m_Gate.Enter(type); });
  Desk().AdvanceTime(1000);
  Pump();  // the timer sets the thread's event
  ASSERT_TRUE(m_Gate.WaitHeld());

  g_PasswordAuthen.SetKeyboard(&m_SignallingLogin);
  const int fields[][2] = {{IDC_YEAR, 2031}, {IDC_MONTH, 7},   {IDC_DAY, 14},
                           {IDC_HOUR, 9},    {IDC_MINUTE, 30}, {IDC_SECOND, 5}};
  for (const auto& f : fields) Edit(f[0]).SetIntValue(f[1]);
  std::vector<int32_t> startedWhileHeld;
  int yearWhileHeld = 0;
  std::thread releaser([&] {
    m_SignallingLogin.WaitAsked();  // the manual setting is under way
    startedWhileHeld = m_Gate.Started();
    yearWhileHeld = DeviceYear();
    m_Gate.Release();
  });
  EXPECT_TRUE(Boxes([&] { Click(IDC_SET_TIME); }).empty());
  releaser.join();

  EXPECT_EQ(startedWhileHeld, std::vector<int32_t>{kSyncFromGps});
  EXPECT_EQ(yearWhileHeld, kLongAgo.wYear);
  EXPECT_EQ(m_Gate.Started(), (std::vector<int32_t>{kSyncFromGps, kSyncSetLocalTime}));
  SYSTEMTIME now{};
  ce::GetLocalTime(&now);
  EXPECT_EQ((std::vector<int>{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute}),
            (std::vector<int>{2031, 7, 14, 9, 30}));
  EXPECT_EQ(StatusAfter(0), CParamFirDlg::kSyncStatusTexts[CParamFirDlg::kGpsOk]);
}

}  // namespace
}  // namespace paramfirtest
