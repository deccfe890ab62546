// Shared pieces of the control tests: a program directory of their own for the res pictures,
// picture files and reference images.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gui/gdi.h"
#include "gui/geometry.h"
#include "gui/window.h"

namespace displaytest {

// The res folder of the test's program directory ("<dir>/res/").
std::string ResDir();
// Writes a w x h .bmp (folders made) whose pixels come from `pixel`; fails the test on error.
void WriteBmp(const std::string& path, int w, int h, const std::function<gui::Color(int x, int y)>& pixel);
void WriteSolidBmp(const std::string& path, int w, int h, gui::Color c);
// Compares `crop` of `frame` with the reference image `name`; KX_UPDATE_GOLDEN=1 rewrites it.
void ExpectMatchesGolden(const gui::CBitmap& frame, const gui::Rect& crop, const std::string& name);

// A window that records the keys it receives.
class CKeyRecorder : public gui::CWnd {
 public:
  std::vector<std::pair<bool, uint32_t>> keys;  // (down, code)

 protected:
  void OnKeyDown(uint32_t key, uint32_t) override { keys.emplace_back(true, key); }
  void OnKeyUp(uint32_t key) override { keys.emplace_back(false, key); }
};

// Presses and releases each key while `control` has the focus. The keys of `forwarded` must
// reach `owner` as one key-down (`asKeyDown`) or key-up and move the focus there; any other key
// of `kept` must not reach it and leave the focus on the control.
void ExpectKeysForwarded(gui::CWnd& control, CKeyRecorder& owner, bool asKeyDown,
                         const std::vector<uint32_t>& forwarded, const std::vector<uint32_t>& kept);

}  // namespace displaytest
