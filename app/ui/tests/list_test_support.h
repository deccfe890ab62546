// Shared pieces of the drop-down, scroll-bar and list tests: a window that records the scroll
// and command messages it receives, and comparison of a screen crop with a reference image.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden_image.h"
#include "gui/bmp.h"
#include "gui/window.h"
#include "temp_folder.h"

namespace listtest {

// Records "V<code>" / "H<code>" for scroll steps and "C<id>:<code>" for WM_COMMAND.
class CRecorder : public gui::CWnd {
 public:
  gui::LRESULT WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) override {
    if (msg == gui::WM_VSCROLL || msg == gui::WM_HSCROLL)
      log.push_back((msg == gui::WM_VSCROLL ? "V" : "H") + std::to_string(gui::LowWord(w)));
    if (msg == gui::WM_COMMAND)
      log.push_back("C" + std::to_string(gui::LowWord(w)) + ":" + std::to_string(gui::HighWord(w) & 0xFFFF));
    return gui::CWnd::WindowProc(msg, w, l);
  }
  std::vector<std::string> log;
};

// Compares `rect` of the frame with the reference image `name` (the other control tests' helper).
inline void ExpectCropMatchesGolden(const gui::CBitmap& frame, const gui::Rect& rect, const std::string& name) {
  ExpectMatchesGolden(Crop(frame, rect), name);
}

// Writes a bitmap file of one colour into `folder`; its path.
inline std::string WriteSolidBitmapFile(const TempFolder& folder, const std::string& name, gui::Color c) {
  gui::CBitmap b;
  b.Create(8, 8);
  gui::CDC(b).FillSolidRect({0, 0, 8, 8}, c);
  const std::string path = folder / name;
  EXPECT_TRUE(gui::SaveBmp(b, path));
  return path;
}

}  // namespace listtest
