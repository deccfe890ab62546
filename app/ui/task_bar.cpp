#include "ui/task_bar.h"

#include "gui/desktop.h"
#include "gui/window.h"

static gui::CWnd* FindTaskBar() {
  gui::CDesktop* desktop = gui::CDesktop::Get();
  return desktop ? desktop->FindTopLevel("HHTaskBar") : nullptr;
}

void CTaskBarHelper::HideTaskBar() {
  gui::CWnd* bar = FindTaskBar();
  if (!bar) return;
  bar->ShowWindow(false);
  gui::CDesktop::Get()->SetWorkArea({0, 0, gui::kScreenWidth, gui::kScreenHeight});
}

void CTaskBarHelper::ShowTaskBar() {
  if (gui::CWnd* bar = FindTaskBar()) bar->ShowWindow(true);
}
