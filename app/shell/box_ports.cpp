#include "shell/box_ports.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "gui/desktop.h"
#include "ui/msg_box.h"
#include "foundation/password_authen.h"
#include "recording/record_deletion.h"
#include "ui/soft_keyboard.h"
#include "foundation/wire_conn_mgr.h"

namespace {

enum class BoxKind { Error, Warning };

struct BoxQueue {
  std::mutex mutex;
  std::deque<std::pair<BoxKind, std::string>> boxes;
  std::thread::id uiThread;
  std::atomic<gui::WindowHandle> mainWnd{0};
};

BoxQueue& Queue() {
  static BoxQueue queue;
  return queue;
}

int RunBox(BoxKind kind, const std::string& text) {
  return kind == BoxKind::Error ? ShowErrorBox(text) : ShowWarningBox(text);
}

// 0 when the box was queued for the UI thread.
int ShowOrQueue(BoxKind kind, const std::string& text) {
  BoxQueue& q = Queue();
  if (std::this_thread::get_id() == q.uiThread) return RunBox(kind, text);
  {
    std::lock_guard lock(q.mutex);
    q.boxes.emplace_back(kind, text);
  }
  gui::PostMessage(q.mainWnd.load(), WM_SHOW_QUEUED_BOXES, 0, 0);
  return 0;
}

int ErrorBoxPort(const char* text) { return ShowOrQueue(BoxKind::Error, text ? text : ""); }
void QueueWarningBox(const std::string& text) { ShowOrQueue(BoxKind::Warning, text); }

// The login prompt on the on-screen keyboard.
class CPasswordKeyboard : public ISoftKeyboard {
 public:
  int RunModal(const SoftKeyboardSetup& setup) override {
    CSoftKeybordDlg keyboard(nullptr);
    keyboard.SetTitle(setup.title);
    keyboard.SetPrompt(setup.prompt);
    keyboard.SetErrorText(setup.errorText);
    keyboard.SetMaxLength(setup.maxLength);
    keyboard.SetLayout(setup.layout);
    if (CheckFunc check = setup.validator) keyboard.SetValidator([check](std::string& text) { return check(text); });
    if (CheckFunc check = setup.filter) keyboard.SetInputFilter([check](std::string& text) { return check(text); });
    return keyboard.DoModal() == gui::IDOK ? kIdOk : kIdCancel;
  }
};

CPasswordKeyboard g_PasswordKeyboard;

}  // namespace

void InstallBoxPorts(gui::WindowHandle mainWnd) {
  BoxQueue& q = Queue();
  q.uiThread = std::this_thread::get_id();
  q.mainWnd = mainWnd;
  CWireConnMgr* wiring = CWireConnMgr::GetInstance();
  WiringPorts ports = wiring->GetPorts();
  ports.showErrorBox = &ErrorBoxPort;
  wiring->SetPorts(ports);
  SetWarningBoxPort(&QueueWarningBox);
  g_PasswordAuthen.SetKeyboard(&g_PasswordKeyboard);
}

void RemoveBoxPorts() {
  CWireConnMgr* wiring = CWireConnMgr::GetInstance();
  WiringPorts ports = wiring->GetPorts();
  ports.showErrorBox = nullptr;
  wiring->SetPorts(ports);
  SetWarningBoxPort(nullptr);
  g_PasswordAuthen.SetKeyboard(nullptr);
  Queue().mainWnd = 0;
}

void ShowQueuedBoxes() {
  BoxQueue& q = Queue();
  for (;;) {
    std::pair<BoxKind, std::string> box;
    {
      std::lock_guard lock(q.mutex);
      if (q.boxes.empty()) return;
      box = std::move(q.boxes.front());
      q.boxes.pop_front();
    }
    RunBox(box.first, box.second);
  }
}
