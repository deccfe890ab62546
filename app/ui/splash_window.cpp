#include "ui/splash_window.h"

#include <new>

#include "gui/dc.h"
#include "foundation/module_paths.h"
#include "ui/ui_resources.h"

CSplashWindow* g_pSplashWnd = nullptr;

CSplashWindow::CSplashWindow() : m_pFont(CreateUIFont(UI_FONT_LARGE, gui::kUiFaceName, 400)) {}

CSplashWindow::~CSplashWindow() {
  DestroyWindow();
  DeleteGdiObject(m_Picture);
  DeleteUIFont(m_pFont);
}

void CSplashWindow::ShowSplash(gui::CWnd* parent) {
  if (g_pSplashWnd) return;
  g_pSplashWnd = new (std::nothrow) CSplashWindow();
  if (!g_pSplashWnd) return;
  if (!g_pSplashWnd->Create(parent)) {
    delete g_pSplashWnd;
    g_pSplashWnd = nullptr;
    return;
  }
  g_pSplashWnd->UpdateWindow();
}

void CSplashWindow::ShowText(const std::string& text) {
  if (!g_pSplashWnd) return;
  g_pSplashWnd->m_Text = text;
  std::unique_ptr<gui::CDC> dc = g_pSplashWnd->GetDC();
  if (!dc) return;
  g_pSplashWnd->DrawPicture(*dc);
  g_pSplashWnd->DrawProgressText(*dc);
}

void CSplashWindow::HideSplash() {
  if (!g_pSplashWnd) return;
  gui::CWnd* mainWnd = gui::CWnd::FromHandle(g_pSplashWnd->m_hOwner);
  delete g_pSplashWnd;  // destroys the window
  g_pSplashWnd = nullptr;
  if (mainWnd) mainWnd->UpdateWindow();
}

bool CSplashWindow::Create(gui::CWnd* parent) {
  m_Picture = LoadDIBitmap(GetModuleDir() + "res\\screenSplash.bmp");
  if (m_Picture.IsNull()) return false;
  gui::Size size = m_Picture.GetSize();
  m_TextRect = {0, size.cy - 80, size.cx, size.cy - 60};
  m_TextFormat = gui::DT_CENTER;
  m_hOwner = parent ? parent->GetHandle() : 0;
  // A top-level pop-up: the owner only places it.
  return CreateWindow(nullptr, {0, 0, size.cx, size.cy}, gui::WS_VISIBLE | gui::WS_TOPMOST, 0);
}

int CSplashWindow::OnCreate() {
  gui::CWnd* owner = gui::CWnd::FromHandle(m_hOwner);
  if (!owner) return 0;
  gui::Rect over = owner->GetWindowRect();
  gui::Rect mine = GetWindowRect();
  int x = over.left + (over.Width() - mine.Width()) / 2;
  int y = over.top + (over.Height() - mine.Height()) / 2;
  MoveWindow({x, y, x + mine.Width(), y + mine.Height()}, false);
  return 0;
}

void CSplashWindow::OnPaint(gui::CDC& dc) {
  DrawPicture(dc);
  DrawProgressText(dc);
}

void CSplashWindow::DrawPicture(gui::CDC& dc) const {
  gui::CDC memory(m_Picture);
  gui::Size size = m_Picture.GetSize();
  dc.BitBlt(0, 0, size.cx, size.cy, memory, 0, 0);
}

void CSplashWindow::DrawProgressText(gui::CDC& dc) const {
  if (m_Text.empty()) return;
  gui::BkMode oldMode = dc.SetBkMode(gui::BkMode::Transparent);
  gui::CFont oldFont = m_pFont ? dc.SelectFont(*m_pFont) : dc.GetFont();
  gui::Rect rect = m_TextRect;
  dc.DrawText(m_Text, &rect, m_TextFormat);
  dc.SelectFont(oldFont);
  dc.SetBkMode(oldMode);
}
