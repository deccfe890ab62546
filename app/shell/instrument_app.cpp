#include "shell/instrument_app.h"

#include "shell/board_front_panel.h"
#include "ce/ipc.h"
#include "gui/desktop.h"
#include "gui/message_box.h"
#include "shell/main_frame_dlg.h"
#include "foundation/string_table.h"
#include "ui/task_bar.h"

namespace {

constexpr const char* kInstanceMutex = "{0D5CBD9B-D5BF-43f1-9780-CF34B2CA0A57}";
constexpr unsigned kStrAlreadyRunning = 170;  // "程序已经被打开！"
constexpr unsigned kStrWarning = 171;         // "警告"

std::string LoadText(unsigned id) {
  std::string text;
  LoadResString(text, id);
  return text;
}

}  // namespace

bool CInstrumentApp::InitInstance() {
  gui::CDesktop* desktop = gui::CDesktop::Get();
  desktop->SetCursorPos({0, 0});
  CTaskBarHelper::HideTaskBar();
  ce::NamedMutex instance;
  ce::NamedMutex::Result created = instance.Create(kInstanceMutex);
  if (created == ce::NamedMutex::Result::AlreadyExists) {
    // The box closes on OK or on a stop request; the running copy is left alone.
    gui::SystemMessageBox(LoadText(kStrAlreadyRunning), LoadText(kStrWarning));
    return false;
  }
  // The panel port exists only for the copy that runs.
  desktop->OpenPanelPort(&BoardFrontPanel());
  CMainFrameDlg* mainFrame = new CMainFrameDlg(nullptr);
  desktop->SetMainWindow(mainFrame);
  gui::StopHandler previous = desktop->SetStopHandler([mainFrame](gui::StopSource) { mainFrame->OnStopRequest(); });
  mainFrame->DoModal();
  desktop->SetStopHandler(previous);
  desktop->SetMainWindow(nullptr);
  CTaskBarHelper::ShowTaskBar();
  delete mainFrame;
  m_ExitCode = 0;
  return false;
}
