// Starts the main window headless and walks its navigation tree, one 640 x 480 PNG per item (the
// page or view the item opens), listing the files written on standard output:
// screen_gallery <output folder>. The program directory is KX_PROGRAM_DIR, the device folder
// KX_DEVICE_DIR; KX_SAMPLE_PACE=fast keeps the measurements coming.
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "gui/backend.h"
#include "gui/desktop.h"
#include "main_frame_dlg.h"
#include "navigation_items.h"
#include "screen_shot.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screen_gallery <output folder>\n");
    return 2;
  }
  std::string out = argv[1];
  if (mkdir(out.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "screen_gallery: cannot create %s\n", out.c_str());
    return 1;
  }
  gui::CTestClock clock;
  if (!gui::CDesktop::Start(std::make_unique<gui::CHeadlessBackend>(), &clock)) {
    std::fprintf(stderr, "screen_gallery: no headless screen\n");
    return 1;
  }
  int failures = 0;
  {
    CMainFrameDlg frame;
    if (!frame.Create(true)) {
      std::fprintf(stderr, "screen_gallery: the main window did not start\n");
      ++failures;
    } else {
      gui::CDesktop::Get()->PumpPending();
      // Items are listed parents first, so each one is on show when its turn comes.
      for (const NavigationItem& item : kNavigationItems) {
        if (!frame.GetNaviTree().SelectItem(item.id)) {
          std::fprintf(stderr, "screen_gallery: navigation item %d cannot be chosen\n", item.id);
          ++failures;
          continue;
        }
        gui::CDesktop::Get()->AdvanceTime(1000);
        char name[64];
        std::snprintf(name, sizeof name, "page%02d_%s", item.id, item.bitmap);
        if (!ShootScreen(out, name)) ++failures;
      }
      frame.GetDataCenter().Release();
    }
    frame.DestroyWindow();
  }
  gui::CDesktop::Stop();
  return failures == 0 ? 0 : 1;
}
