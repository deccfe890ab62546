#include "display_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/module_paths.h"
#include "gui/bmp.h"
#include "gui/desktop.h"
#include "golden_image.h"
#include "program_dir.h"

namespace displaytest {
namespace {

// Each test process gets its own program directory before anything reads it.
[[maybe_unused]] const auto* const g_ProgramDir =
    kxtest::AddProgramDir("ui3-", [](const auto& dir) { ASSERT_EQ(GetModuleDir(), dir.Path()); });

}  // namespace

std::string ResDir() { return GetModuleDir() + "res/"; }

void WriteBmp(const std::string& path, int w, int h, const std::function<gui::Color(int x, int y)>& pixel) {
  gui::CBitmap bmp;
  ASSERT_TRUE(bmp.Create(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, pixel(x, y));
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ASSERT_TRUE(gui::SaveBmp(bmp, path)) << path;
}

void WriteSolidBmp(const std::string& path, int w, int h, gui::Color c) {
  WriteBmp(path, w, h, [c](int, int) { return c; });
}

void ExpectKeysForwarded(gui::CWnd& control, CKeyRecorder& owner, bool asKeyDown,
                         const std::vector<uint32_t>& forwarded, const std::vector<uint32_t>& kept) {
  gui::CDesktop& desk = *gui::CDesktop::Get();
  auto press = [&](uint32_t key) {
    control.SetFocus();
    owner.keys.clear();
    desk.InjectKey(key, true);
    desk.PumpPending();
  };
  auto release = [&](uint32_t key) {
    desk.InjectKey(key, false);
    desk.PumpPending();
  };
  for (uint32_t key : forwarded) {
    press(key);
    EXPECT_EQ(owner.keys, (std::vector<std::pair<bool, uint32_t>>{{asKeyDown, key}})) << key;
    EXPECT_EQ(gui::CWnd::GetFocus(), &owner) << key;
    release(key);
  }
  for (uint32_t key : kept) {
    press(key);
    EXPECT_TRUE(owner.keys.empty()) << key;
    EXPECT_EQ(gui::CWnd::GetFocus(), &control) << key;
    release(key);
  }
}

void ExpectMatchesGolden(const gui::CBitmap& frame, const gui::Rect& crop, const std::string& name) {
  ::ExpectMatchesGolden(Crop(frame, crop), name);
}

}  // namespace displaytest
