// A stand-in instrument for the harness's own tests: a headless screen behind the panel port
// that tells its keys, touches and stop requests in the storage card's log/fake.log and on its
// debug output, and ends with 0 on a stop request.
//   e2e_fake_instrument [--child] [--box] [--exit <code>]
//   --child  starts a child process that only waits (it says "child <pid>")
//   --box    shows a system message box first ("box closed" once it is gone)
//   --exit   ends at once with that code
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ce/debug.h"
#include "ce/paths.h"
#include "ce/text.h"
#include "gui/backend.h"
#include "gui/desktop.h"
#include "gui/message_box.h"
#include "gui/window.h"

namespace {

void Tell(const std::string& line) {
  const std::string folder = ce::StorageCardDir() + "log/";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::ofstream(folder + "fake.log", std::ios::app) << line << "\n";
  ce::DebugOutput(line + "\n");
}

class CPanel final : public gui::IFrontPanel {
 public:
  bool GetLamp(int index) const override { return index == 0; }
  bool GetRelay(int) const override { return false; }
  bool GetInput(int index) const override { return m_Inputs[index]; }
  void SetInput(int index, bool on) override {
    m_Inputs[index] = on;
    Tell("input " + std::to_string(index) + (on ? " on" : " off"));
  }

  bool GetLink(int index) const override { return m_Links[index]; }
  void SetLink(int index, bool up) override { m_Links[index] = up; }

 private:
  bool m_Inputs[2] = {false, false};
  bool m_Links[2] = {true, true};
};

constexpr uint32_t kStopCommand = gui::WM_APP + 1;

class CScreen final : public gui::CWnd {
 public:
  gui::LRESULT WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) override {
    if (msg == gui::WM_KEYDOWN || msg == gui::WM_KEYUP) {
      Tell(std::string(msg == gui::WM_KEYDOWN ? "key down " : "key up ") + std::to_string(w));
      if (msg == gui::WM_KEYUP && w == gui::VK_RETURN) {
        m_Ok = true;
        Invalidate();
      }
    }
    if (msg == gui::WM_LBUTTONDOWN)
      Tell("touch " + std::to_string(gui::LowWord(l)) + "," + std::to_string(gui::HighWord(l)));
    if (msg == kStopCommand) gui::CDesktop::Get()->PostQuit(0);
    return CWnd::WindowProc(msg, w, l);
  }
  void OnPaint(gui::CDC& dc) override {
    dc.FillSolidRect(GetClientRect(), m_Ok ? gui::Rgb(0, 200, 0) : gui::Rgb(0, 0, 200));
  }

 private:
  bool m_Ok = false;
};

}  // namespace

int main(int argc, char** argv) {
  bool child = false, box = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--child") child = true;
    if (a == "--box") box = true;
    if (a == "--exit" && i + 1 < argc) return std::atoi(argv[i + 1]);
  }
  const char* pace = std::getenv("KX_SAMPLE_PACE");
  const char* display = std::getenv("DISPLAY");
  Tell(std::string("pace ") + (pace ? pace : "none") + ", display " + (display ? display : "none") + ", program dir " +
       ce::ProgramDir());
  if (child) {
    pid_t pid = fork();
    if (pid == 0) {
      for (;;) pause();
    }
    Tell("child " + std::to_string(pid));
  }
  CPanel panel;
  if (!gui::CDesktop::Start(gui::CreateBackendForEnvironment(&panel))) return 2;
  gui::CDesktop& desktop = *gui::CDesktop::Get();
  desktop.CatchStopSignals();
  if (!desktop.OpenPanelPort(&panel)) return 3;
  if (box) {
    gui::SystemMessageBox("程序已经被打开！", "警告");
    Tell("box closed");
  }
  CScreen screen;
  screen.CreateWindow(nullptr, {0, 0, gui::kScreenWidth, gui::kScreenHeight}, gui::WS_VISIBLE, 0);
  screen.SetFocus();
  desktop.SetStopHandler([&](gui::StopSource source) {
    Tell(source == gui::StopSource::Signal ? "stop requested by a signal" : "stop requested by the window");
    screen.PostMessage(kStopCommand);
  });
  // A system log line, GBK as the program's own.
  std::string gbk;
  ce::Utf8ToGbk("[2026-01-01 00:00:00]WARN: 仿真仪器已启动\n", &gbk);
  std::ofstream(ce::StorageCardDir() + "PQsysLog.log", std::ios::app) << gbk;
  Tell("fake instrument ready");
  const int code = desktop.Run();
  gui::CDesktop::Stop();
  Tell("fake instrument ends");
  return code;
}
