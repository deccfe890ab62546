// Shared pieces of the drop-down, scroll-bar and list tests: a window that records the scroll
// and command messages it receives, and comparison of a screen crop with a reference image.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gui/dc.h"
#include "gui/window.h"

namespace ui2test {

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

// Compares `rect` of the frame with tests/golden/<name>.png; KX_UPDATE_GOLDEN=1 writes it. Up
// to 0.5 % of the pixels may differ by more than 8 per channel (glyph hinting).
inline void ExpectCropMatchesGolden(const gui::CBitmap& frame, const gui::Rect& rect, const std::string& name) {
  gui::CBitmap crop;
  ASSERT_TRUE(crop.Create(rect.Width(), rect.Height()));
  for (int y = 0; y < rect.Height(); ++y)
    for (int x = 0; x < rect.Width(); ++x) crop.SetPixel(x, y, frame.GetPixel(rect.left + x, rect.top + y));
  std::string path = std::string(UI2_GOLDEN_DIR) + "/" + name + ".png";
  if (const char* update = std::getenv("KX_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    ASSERT_TRUE(crop.SavePng(path));
    return;
  }
  gui::CBitmap golden = gui::CBitmap::LoadPng(path);
  ASSERT_FALSE(golden.IsNull()) << "missing reference " << path << " (run with KX_UPDATE_GOLDEN=1)";
  ASSERT_EQ(golden.GetSize(), crop.GetSize());
  int differing = 0;
  for (int y = 0; y < rect.Height(); ++y)
    for (int x = 0; x < rect.Width(); ++x) {
      gui::Color a = crop.GetPixel(x, y), b = golden.GetPixel(x, y);
      if (std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8 || std::abs(a.b - b.b) > 8) ++differing;
    }
  if (differing > rect.Width() * rect.Height() / 200) {
    crop.SavePng(std::string(UI2_GOLDEN_DIR) + "/" + name + "_err.png");
    FAIL() << differing << " pixels differ from " << name;
  }
}

}  // namespace ui2test
