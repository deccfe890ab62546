// Renders the toolkit's controls with the program's own pictures on a headless screen, one
// 640 x 480 PNG per scene, and lists the files written on standard output:
// toolkit_gallery <output folder>. The program directory (with its res folder) is KX_PROGRAM_DIR.
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/bitmap_item.h"
#include "ui/combo_box_extend.h"
#include "ui/faster_list_ctrl.h"
#include "foundation/module_paths.h"
#include "gui/backend.h"
#include "gui/desktop.h"
#include "ui/msg_box.h"
#include "shell/navigation_items.h"
#include "ui/picture_tree.h"
#include "screen_shot.h"
#include "ui/skin_list_ctrl.h"
#include "ui/soft_keyboard.h"
#include "ui/splash_window.h"
#include "ui/status_clock.h"
#include "ui/ui_resources.h"

using namespace gui;

namespace {

std::string g_Out;
int g_Failures = 0;

CDesktop& Desk() { return *CDesktop::Get(); }

void Shoot(const std::string& name) {
  if (!ShootScreen(g_Out, name)) ++g_Failures;
}

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "toolkit_gallery: %s failed\n", what);
  ++g_Failures;
}

std::string Res(const std::string& path) { return GetModuleDir() + "res/" + path; }

// The main window's right column: the navigation tree with the settings branch open, and the
// status clock below it.
class CFrameColumn {
 public:
  explicit CFrameColumn(CWnd* main) {
    Require(m_Tree.CreateWindow(main, {526, 0, 640, 448}, WS_CHILD | WS_VISIBLE, 1), "navigation tree");
    m_Tree.SetMainWnd(main->GetHandle());
    m_Tree.SetBackground(Res("naviItems/bkgnd.bmp"), false);
    InsertNavigationItems(m_Tree, Res("naviItems/"));
    m_Tree.SelectItem(80);  // the settings branch
    m_Tree.SelectItem(82);
    Require(m_Clock.CreateWindow(main, {526, 448, 640, 480}, WS_CHILD | WS_VISIBLE, 2), "status clock");
    m_Clock.Init(main->GetHandle());
    m_Clock.SetLinkA();
  }

 private:
  CPictureTreeCtrl m_Tree;
  CTimerStaticCtrl m_Clock;
};

// A settings page: its background, a row of tabs on the tab skin and labels.
class CSettingsPage : public CWnd {
 public:
  CSettingsPage() : m_Skin(LoadDIBitmap(Res("pushbutton.bmp"))), m_Font(CreateUIFont(UI_FONT_LARGE, kUiFaceName, 400)) {
    const char* captions[4] = {"系统设置", "网络设置", "对时设置", "系统信息"};
    for (int i = 0; i < 4; ++i) {
      m_Tabs[i].SetBitmap(&m_Skin, false);
      m_Tabs[i].SetRect({15 + 130 * i, 32, 125 + 130 * i, 70});
      m_Tabs[i].SetText(captions[i]);
    }
    m_Tabs[0].SetState(BITMAP_ITEM_SELECTED);
  }
  ~CSettingsPage() override { DeleteUIFont(m_Font); }
  bool OnEraseBkgnd(CDC&) override { return true; }
  void OnPaint(CDC& dc) override {
    Rect r = GetClientRect();
    dc.GradientFill({0, 0, r.right, 99}, Rgb(24, 30, 38), Rgb(52, 64, 75), true);
    dc.FillSolidRect({0, 99, r.right, r.bottom}, Rgb(49, 57, 66));
    if (m_Font) dc.SelectFont(*m_Font);
    for (CBitmapItem& tab : m_Tabs) tab.Draw(dc);
    dc.SetBkMode(BkMode::Transparent);
    dc.SetTextColor(Rgb(200, 200, 200));
    dc.TextOut(40, 112, "波特率");
    dc.TextOut(40, 162, "IP地址");
  }

 private:
  CBitmap m_Skin;
  CFont* m_Font;
  CBitmapItem m_Tabs[4];
};

void SettingsScenes() {
  CWnd main;
  Require(main.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0), "main window");
  CSettingsPage page;
  Require(page.CreateWindow(&main, {0, 0, 526, 480}, WS_CHILD | WS_VISIBLE, 3), "settings page");
  CComboBoxExtend box;
  Require(box.CreateWindow(&page, {140, 108, 320, 136}, WS_CHILD | WS_VISIBLE, 4), "drop-down box");
  CComboSkin& skin = box.Skin();
  skin.SetHeadBitmap("res\\comboboxHead.bmp");
  skin.SetBoxColors(Rgb(213, 216, 219), Rgb(37, 49, 58), Rgb(0, 0, 0), Rgb(0, 0, 0));
  skin.SetListFrameColors(Rgb(213, 216, 219), Rgb(0, 0, 0), Rgb(0, 0, 0));
  skin.SetListColors(Rgb(167, 177, 184), Rgb(203, 211, 217), Rgb(62, 83, 98), Rgb(82, 108, 129), Rgb(82, 108, 129));
  box.Initialize(4);
  for (const char* rate : {"2400", "4800", "9600", "19200", "38400", "57600", "115200"}) box.AddString(rate);
  box.SetCurSel(2);
  CFrameColumn column(&main);
  Shoot("settings_page");
  box.ShowDropDown();
  Shoot("settings_drop_down");
  box.HideDropDown();
  main.DestroyWindow();
}

// A page of one colour, with a title strip over its top rows when it has one.
class CPlainPage : public CWnd {
 public:
  CPlainPage(Color colour, const CBitmap* title) : m_Colour(colour), m_Title(title) {}
  bool OnEraseBkgnd(CDC&) override { return true; }
  void OnPaint(CDC& dc) override {
    Rect r = GetClientRect();
    dc.FillSolidRect(r, m_Colour);
    if (!m_Title || m_Title->IsNull()) return;
    CDC memory(*m_Title);
    dc.StretchBlt(0, 0, r.right, 31, memory, 0, 0, m_Title->GetSize().cx, m_Title->GetSize().cy);
  }

 private:
  Color m_Colour;
  const CBitmap* m_Title;
};

void HarmonicTableScene() {
  CWnd main;
  Require(main.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0), "main window");
  CBitmap title = LoadDIBitmap(Res("bgtitle.bmp"));
  CPlainPage page(Rgb(12, 14, 16), &title);
  Require(page.CreateWindow(&main, {0, 0, 526, 480}, WS_CHILD | WS_VISIBLE, 3), "live page");
  CSkinListCtrl list;
  Require(list.CreateWindow(&page, {0, 32, 525, 448}, WS_CHILD | WS_VISIBLE | LVS_OWNERDRAWFIXED, 5), "list");
  list.SetItemHeight(24);
  list.SetHeaderHeight(38);
  const Color colours[2] = {Rgb(130, 140, 176), Rgb(193, 198, 215)};
  const char* captions[3] = {"序号", "电压(V)", "相位角(°)"};
  const int widths[3] = {35, 62, 78};
  for (int c = 0; c < 9; ++c) list.InsertColumn(c, title, captions[c % 3], widths[c % 3], colours[c % 3 == 0 ? 0 : 1]);
  for (int r = 0; r < 17; ++r) {
    list.InsertItem(r, std::to_string(r + 1));
    for (int block = 0; block < 3; ++block) {
      if (block) list.SetItemText(r, block * 3, std::to_string(r + 1 + block * 17));
      list.SetItemText(r, block * 3 + 1, block == 0 && r == 0 ? "230.12" : "1.05");
      list.SetItemText(r, block * 3 + 2, "-120.3");
    }
  }
  list.Refresh();
  CFrameColumn column(&main);
  Shoot("harmonic_table");
  main.DestroyWindow();
}

void FileListScene() {
  CWnd main;
  Require(main.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0), "main window");
  CPlainPage page(Rgb(49, 57, 66), nullptr);
  Require(page.CreateWindow(&main, {0, 0, 526, 480}, WS_CHILD | WS_VISIBLE, 3), "file page");
  CBitmap title = LoadDIBitmap(Res("bgtitle.bmp"));
  CFileListCtrl list;
  Require(list.CreateWindow(&page, {2, 65, 523, 397},
                            WS_CHILD | WS_VISIBLE | LVS_OWNERDRAWFIXED | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 6),
          "file list");
  list.CreateScrollBars();
  list.SetItemHeight(25);
  list.SetHeaderHeight(32);
  const char* captions[4] = {"名称", "类型", "大小(Byte)", "修改日期"};
  const int widths[4] = {200, 60, 77, 172};
  for (int c = 0; c < 4; ++c) list.InsertColumn(c, title, captions[c], widths[c]);
  list.ResetFonts();
  const std::vector<std::vector<std::string>> rows = {
      {"..", "", "", ""},
      {"20261217", "文件夹", "", "2026-12-17 07:00"},
      {"20261216", "文件夹", "", "2026-12-16 07:00"},
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    list.InsertItem(int(r), rows[r][0]);
    for (size_t c = 1; c < rows[r].size(); ++c) list.SetItemText(int(r), int(c), rows[r][c]);
  }
  for (int r = 3; r < 20; ++r) {
    list.InsertItem(r, "KX_LD0_" + std::to_string(r) + "_20261217_070000_000.cfg");
    list.SetItemText(r, 1, "文件");
    list.SetItemText(r, 2, "3072");
    list.SetItemText(r, 3, "2026-12-17 07:00");
  }
  list.SetFocus();
  list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.GetVScrollBar().SetPosition(1, 20);
  list.GetVScrollBar().UpdateThumb();
  CFrameColumn column(&main);
  Shoot("file_list");
  main.DestroyWindow();
}

void SplashScene() {
  CWnd main;
  Require(main.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0), "main window");
  CSplashWindow::ShowSplash(&main);
  Require(g_pSplashWnd != nullptr, "splash");
  CSplashWindow::ShowText("正在初始化参数...");
  Shoot("splash");
  CSplashWindow::HideSplash();
  main.DestroyWindow();
}

// Runs a modal dialog until it is idle, shoots the screen and ends it with the back key.
void ShootModal(const std::string& name, const std::function<void()>& run) {
  bool shot = false;
  Desk().SetIdleHook([&] {
    if (shot) return;
    shot = true;
    Shoot(name);
    Desk().InjectKey(8, true);
    Desk().InjectKey(8, false);
  });
  run();
  Desk().SetIdleHook(nullptr);
  Require(shot, name.c_str());
}

void DialogScenes() {
  CWnd main;
  Require(main.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0), "main window");
  CSettingsPage page;
  Require(page.CreateWindow(&main, {0, 0, 526, 480}, WS_CHILD | WS_VISIBLE, 3), "settings page");
  CFrameColumn column(&main);
  ShootModal("message_box", [] { ShowWarningBox("请检查输入数据范围"); });
  ShootModal("keyboard", [&] {
    CSoftKeybordDlg kb(&main);
    kb.SetTitle("参数设置");
    kb.SetPrompt("设置LAN1的IP地址");
    kb.DoModal();
  });
  main.DestroyWindow();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: toolkit_gallery <output folder>\n");
    return 2;
  }
  g_Out = argv[1];
  if (mkdir(g_Out.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "toolkit_gallery: cannot create %s\n", g_Out.c_str());
    return 1;
  }
  CTestClock clock;
  if (!CDesktop::Start(std::make_unique<CHeadlessBackend>(), &clock)) {
    std::fprintf(stderr, "toolkit_gallery: no headless screen\n");
    return 1;
  }
  SplashScene();
  SettingsScenes();
  HarmonicTableScene();
  FileListScene();
  DialogScenes();
  CDesktop::Stop();
  return g_Failures == 0 ? 0 : 1;
}
