// The start-up splash: a picture covering the screen with one line of progress text under it.
// At most one exists in the process (g_pSplashWnd).
#pragma once
#include <string>

#include "gui/window.h"

class CSplashWindow : public gui::CWnd {
 public:
  ~CSplashWindow() override;

  // Creates and paints the splash over `parent` unless one exists. Without the picture file or
  // when the window cannot be made there is no splash.
  static void ShowSplash(gui::CWnd* parent);
  // Replaces the progress text and draws picture and text at once; nothing without a splash.
  static void ShowText(const std::string& text);
  // Destroys the splash and repaints the main window's invalid areas; nothing without a splash.
  static void HideSplash();

  // Loads "res\screenSplash.bmp" of the program directory and creates the pop-up window of the
  // picture's size, owned by `parent`. FALSE (0) when the picture or the window cannot be made.
  bool Create(gui::CWnd* parent);

  const std::string& GetText() const { return m_Text; }
  const char* GetClassName() const override { return "CSplashWindow"; }

 protected:
  int OnCreate() override;
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return true; }

 private:
  CSplashWindow();
  void DrawPicture(gui::CDC& dc) const;
  void DrawProgressText(gui::CDC& dc) const;

  gui::CBitmap m_Picture;
  std::string m_Text;
  gui::Rect m_TextRect;
  uint32_t m_TextFormat = 0;
  gui::CFont* m_pFont = nullptr;
  gui::WindowHandle m_hOwner = 0;
};

extern CSplashWindow* g_pSplashWnd;
