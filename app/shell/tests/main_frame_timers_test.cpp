// The main window's timers on the test clock: the link state of the two ports, the heartbeat to
// the watchdog and the keyboard focus.
#include <fcntl.h>
#include <mqueue.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>

#include "ce/paths.h"
#include "ce/registry.h"
#include "shell/main_frame_dlg.h"
#include "foundation/message_hub.h"
#include "ui/msg_box.h"
#include "foundation/msg_queue.h"
#include "foundation/network_links.h"
#include "shell_test_env.h"
#include "ui/soft_keyboard.h"

namespace {

using namespace shelltest;

// python3: "Hello Word!".encode("utf-16-le")
const std::string kHeartbeat("\x48\x00\x65\x00\x6C\x00\x6C\x00\x6F\x00\x20\x00\x57\x00\x6F\x00\x72\x00\x64\x00\x21\x00",
                             22);

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Utf16(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) bytes += {c, '\0'};
  return bytes;
}

struct Adapter {
  std::string name;
  unsigned dhcp;
  std::string address;  // "AutoIP" with DHCP, "IPAddress" without
  unsigned admin = kIfAdminUp;
  unsigned oper = kIfOperOperational;
};

// The device folder's adapter table, settings and links hold exactly these adapters.
void InstallAdapters(const std::vector<Adapter>& adapters) {
  std::string table;
  int n = 0;
  for (const Adapter& a : adapters) {
    const std::string key = "comm\\" + a.name + "\\parms\\tcpip";
    ASSERT_TRUE(ce::registry::SetDword(key, "EnableDHCP", a.dhcp));
    ASSERT_TRUE(ce::registry::SetString(key, a.dhcp ? "AutoIP" : "IPAddress", a.address));
    table += a.name + "=00-11-22-33-44-5" + std::to_string(n++) + "\n";
  }
  WriteBytes(DeviceDir() + "network_adapters.ini", table);
  WriteBytes(DeviceDir() + "network_links.ini", "");
  for (const Adapter& a : adapters) ASSERT_TRUE(SetAdapterLinkStatus(a.name, a.admin, a.oper));
}

class CLinkListener : public CMessageListener {
 public:
  void OnMessage(int32_t id, int32_t param) override { states.push_back(param); }
  std::vector<int32_t> states;
};

class MainFrameTimersTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    m_Config = ReadBytes(ProgramDir() + "TKPQCfg.ini");
    ce::MessageQueue::RemoveStale(kHeartbeatQueueName);
    InstallAdapters({{"DM9CE1", 1, "10.0.0.5"}, {"DM9CE2", 1, "10.0.1.5"}});
  }
  void TearDown() override {
    if (m_Started) {
      frame.GetDataCenter().Release();
      frame.DestroyWindow();
    }
    WriteBytes(ProgramDir() + "TKPQCfg.ini", m_Config);
    ce::MessageQueue::RemoveStale(kHeartbeatQueueName);
    ShellTest::TearDown();
  }
  // Replaces ASCII text of the configuration (before the start, which reads the LAN names).
  void EditConfig(const std::string& from, const std::string& to) {
    std::string bytes = ReadBytes(ProgramDir() + "TKPQCfg.ini");
    const size_t at = bytes.find(Utf16(from));
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, Utf16(from).size(), Utf16(to));
    WriteBytes(ProgramDir() + "TKPQCfg.ini", bytes);
  }
  void Start() {
    Desk().SetMainWindow(&frame);
    ASSERT_TRUE(frame.Create(true));
    m_Started = true;
    Pump();
  }
  int LinkIcon() { return frame.GetStatusClock().GetLinkState(); }

  CMainFrameDlg frame;
  std::string m_Config;
  bool m_Started = false;
};

TEST_F(MainFrameTimersTest, LinkStateOfTheTwoPorts) {
  ASSERT_NO_FATAL_FAILURE(Start());
  struct Row {
    const char* name;
    std::vector<Adapter> adapters;
    int state;
  } rows[] = {
      {"both DHCP ports up", {{"DM9CE1", 1, "10.0.0.5"}, {"DM9CE2", 1, "10.0.1.5"}}, 3},
      {"port B without link", {{"DM9CE1", 1, "10.0.0.5"}, {"DM9CE2", 1, "10.0.1.5", 1, 0}}, 1},
      {"a DHCP port is up with any address", {{"DM9CE1", 1, "0.0.0.0"}}, 1},
      {"a DHCP port without link is down", {{"DM9CE2", 1, "10.0.1.5", 1, 0}}, 0},
      {"a static port is up with an address, link or not", {{"DM9CE2", 0, "192.168.1.9", 1, 0}}, 2},
      {"a static port with 0.0.0.0 is down", {{"DM9CE1", 0, "0.0.0.0"}, {"DM9CE2", 0, "192.168.1.9"}}, 2},
      {"a static port with 255.255.255.255 is down", {{"DM9CE1", 0, "255.255.255.255"}}, 0},
      {"a static port with a text that is no address is down", {{"DM9CE1", 0, "ten.0.0.5"}}, 0},
      {"administratively down is down", {{"DM9CE1", 1, "10.0.0.5", 0, 5}, {"DM9CE2", 0, "10.0.1.5", 0, 5}}, 0},
      {"other adapters and the table order do not count",
       {{"eth0", 1, "10.0.9.9"}, {"DM9CE2", 1, "1.2.3.4"}, {"dm9ce1", 1, "1.2.3.5"}},
       2},
      {"no adapter", {}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(InstallAdapters(row.adapters));
    EXPECT_EQ(frame.CheckNetworkAdapter(), row.state);
  }
}

TEST_F(MainFrameTimersTest, ALinkChangeIsReportedOnceFromTheSecondCheckOnAndTheIconFollows) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CLinkListener listener;
  CMessageHub::GetInstance().Register(kHubLinkStateChanged, &listener);
  Desk().AdvanceTime(kLinkCheckPeriodMs);  // the first check: both up, no message
  EXPECT_EQ(listener.states, std::vector<int32_t>{});
  EXPECT_EQ(LinkIcon(), CTimerStaticCtrl::kLinkBoth);
  ASSERT_TRUE(SetAdapterLinkStatus("DM9CE2", kIfAdminUp, kIfOperNonOperational));
  Desk().AdvanceTime(kLinkCheckPeriodMs);
  EXPECT_EQ(listener.states, std::vector<int32_t>{1});
  EXPECT_EQ(LinkIcon(), CTimerStaticCtrl::kLinkA);
  Desk().AdvanceTime(3 * kLinkCheckPeriodMs);
  EXPECT_EQ(listener.states, std::vector<int32_t>{1});
  ASSERT_TRUE(SetAdapterLinkStatus("DM9CE1", kIfAdminDown, kIfOperOperational));
  Desk().AdvanceTime(kLinkCheckPeriodMs);
  EXPECT_EQ(listener.states, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(LinkIcon(), CTimerStaticCtrl::kDisconnected);
  // A state outside 0-3 is traced and leaves the icon.
  TakeDebug();
  frame.SetNetworkConnectType(4);
  const std::vector<std::string> traced = TakeDebug("Network");
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_NE(traced[0].find("Info:Error Network Connect Type!"), std::string::npos) << traced[0];
  EXPECT_EQ(LinkIcon(), CTimerStaticCtrl::kDisconnected);
  CMessageHub::GetInstance().Unregister(kHubLinkStateChanged, &listener);
}

TEST_F(MainFrameTimersTest, TheFirstCheckReportsNothingEvenWhenAPortIsDown) {
  ASSERT_NO_FATAL_FAILURE(InstallAdapters({{"DM9CE1", 1, "10.0.0.5"}, {"DM9CE2", 1, "10.0.1.5", 1, 0}}));
  ASSERT_NO_FATAL_FAILURE(Start());
  CLinkListener listener;
  CMessageHub::GetInstance().Register(kHubLinkStateChanged, &listener);
  Desk().AdvanceTime(2 * kLinkCheckPeriodMs);
  EXPECT_EQ(listener.states, std::vector<int32_t>{});
  EXPECT_EQ(LinkIcon(), CTimerStaticCtrl::kLinkA);
  CMessageHub::GetInstance().Unregister(kHubLinkStateChanged, &listener);
}

TEST_F(MainFrameTimersTest, TheSameNameForBothPortsReportsPortAOnly) {
  ASSERT_NO_FATAL_FAILURE(EditConfig("DriverDirectory=DM9CE2", "DriverDirectory=DM9CE1"));
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(frame.CheckNetworkAdapter(), 1);
}

TEST_F(MainFrameTimersTest, MissingAdapterNamesGiveNoPortUp) {
  ASSERT_NO_FATAL_FAILURE(EditConfig("[LAN1]", "[LANX]"));
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(frame.CheckNetworkAdapter(), 0);
}

TEST_F(MainFrameTimersTest, OneHeartbeatASecondReachesTheWatchdogsReader) {
  CMsgQueue reader;  // opened before the main program, as the watchdog does
  reader.Open(kHeartbeatQueueName, 1024, 0, 10);
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::string> messages;
  reader.SetReceiver([&](const void* data, uint32_t length) {
    std::lock_guard lock(mutex);
    messages.emplace_back(static_cast<const char*>(data), length);
    arrived.notify_all();
  });
  ASSERT_NO_FATAL_FAILURE(Start());
  for (int second = 1; second <= 3; ++second) {
    Desk().AdvanceTime(kHeartbeatPeriodMs);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10), [&] { return messages.size() == size_t(second); }))
        << "after " << second << " s: " << messages.size();
  }
  Desk().AdvanceTime(kHeartbeatPeriodMs - 1);
  reader.SetReceiver(nullptr);
  EXPECT_EQ(messages, std::vector<std::string>(3, kHeartbeat));
}

TEST_F(MainFrameTimersTest, WithNobodyReadingTwoHeartbeatsStayQueuedAndTheRestAreLost) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Desk().AdvanceTime(5 * kHeartbeatPeriodMs);
  EXPECT_TRUE(frame.IsShown());
  // Read without taking the queue over (a reader end of ours would remove it first).
  const std::string path = "/" + ce::ScopedName(kHeartbeatQueueName);
  mqd_t queue = mq_open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_NE(queue, mqd_t(-1));
  mq_attr attr{};
  ASSERT_EQ(mq_getattr(queue, &attr), 0);
  EXPECT_EQ(attr.mq_curmsgs, 2);
  char buffer[1024];
  for (int i = 0; i < 2; ++i) {
    const ssize_t n = mq_receive(queue, buffer, sizeof buffer, nullptr);
    ASSERT_EQ(n, 22);
    EXPECT_EQ(std::string(buffer, size_t(n)), kHeartbeat);
  }
  mq_close(queue);
}

TEST_F(MainFrameTimersTest, TimerThreeTakesTheFocusBackButNotFromAModalBox) {
  ASSERT_NO_FATAL_FAILURE(Start());
  frame.GetNaviTree().SetFocus();
  Desk().AdvanceTime(kFocusPeriodMs);
  EXPECT_EQ(gui::CWnd::GetFocus(), &frame);

  struct Row {
    const char* name;
    std::function<void()> run;  // runs the box modally
  } rows[] = {
      {"message box", [] { CPQMsgBox(MSGBOX_ICON_WARNING, MSGBOX_BTN_YES, "text").DoModal(); }},
      {"on-screen keyboard", [this] { CSoftKeybordDlg(&frame).DoModal(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int step = 0;
    gui::CWnd* before = nullptr;
    gui::CWnd* after = nullptr;
    Desk().SetIdleHook([&] {
      if (step == 0) {
        before = gui::CWnd::GetFocus();
        m_Clock.Set(m_Clock.NowMs() + kFocusPeriodMs);  // timer 3 is due while the box runs
      } else if (step == 1) {
        after = gui::CWnd::GetFocus();
        for (gui::CWnd* window : Desk().TopLevels())
          if (auto* box = dynamic_cast<gui::CDialog*>(window); box && box->IsModal()) box->EndDialog(gui::IDCANCEL);
      }
      ++step;
    });
    row.run();
    Desk().SetIdleHook(nullptr);
    EXPECT_GE(step, 2);
    EXPECT_NE(before, &frame);
    EXPECT_EQ(after, before);
  }
}

}  // namespace
