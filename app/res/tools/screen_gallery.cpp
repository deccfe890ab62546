// Walks the navigation tree of a running instrument through its panel port, touching each item
// in display order and writing one 640 x 480 PNG per item (the page or view it opens); lists the
// files written on standard output:
//   screen_gallery <device folder> <output folder>
// The tree stands at the right edge of the screen; an item touched opens its children and
// closes those of every item that is not its ancestor, so the rows on show before each touch
// are the top-level items and the children of the item touched before and of its ancestors
// (at start-up the first item is open).
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "ce/ipc.h"
#include "gui/panel_client.h"
#include "navigation_items.h"

namespace {

constexpr int kTreeLeft = 526;
constexpr int kTreeWidth = 114;
constexpr int kAnswerMs = 30000;

bool IsAncestor(int ancestor, int id) {
  for (int parent = id; parent != 0;) {
    int next = 0;
    for (const NavigationItem& item : kNavigationItems)
      if (item.id == parent) next = item.parent;
    if (next == ancestor) return true;
    parent = next;
  }
  return false;
}

// The top of `target`'s row among the rows below `parent`, counted from `y`, with the children
// of `open` and of its ancestors on show; -1 (and `y` past those rows) when it is not there.
int RowTop(int parent, int target, int open, int& y) {
  for (const NavigationItem& item : kNavigationItems) {
    if (item.parent != parent) continue;
    if (item.id == target) return y;
    y += parent == 0 ? kNaviTopLevelHeight : kNaviItemHeight;
    if (item.id == open || IsAncestor(item.id, open)) {
      const int top = RowTop(item.id, target, open, y);
      if (top >= 0) return top;
    }
    if (parent == 0) y += 1;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: screen_gallery <device folder> <output folder>\n");
    return 2;
  }
  const std::string port = std::string(argv[1]) + "/run/panel";
  const std::string out = argv[2];
  char absolute[PATH_MAX];
  if ((mkdir(out.c_str(), 0755) != 0 && errno != EEXIST) || realpath(out.c_str(), absolute) == nullptr) {
    std::fprintf(stderr, "screen_gallery: cannot create %s\n", out.c_str());
    return 1;
  }
  gui::CPanelClient panel;
  if (!panel.Connect(port)) {
    std::fprintf(stderr, "screen_gallery: nobody listens at %s\n", port.c_str());
    return 1;
  }
  int failures = 0;
  int open = kNavigationItems[0].id;
  for (const NavigationItem& item : kNavigationItems) {
    int y = 0;
    const int top = RowTop(0, item.id, open, y);
    open = item.id;
    const int height = item.parent == 0 ? kNaviTopLevelHeight : kNaviItemHeight;
    const std::string touch =
        "touch " + std::to_string(kTreeLeft + kTreeWidth / 2) + " " + std::to_string(top + height / 2);
    char name[64];
    std::snprintf(name, sizeof name, "page%02d_%s.png", item.id, item.bitmap);
    const std::string path = std::string(absolute) + "/" + name;
    bool ok = panel.Command(touch, kAnswerMs) == "ok" && panel.Command("idle", kAnswerMs) == "ok";
    // A moment of measurements on the page before the picture.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ok = ok && panel.Command("snapshot " + path, kAnswerMs) == "ok";
    if (!ok) {
      std::fprintf(stderr, "screen_gallery: item %d (%s) failed\n", item.id, touch.c_str());
      ++failures;
      continue;
    }
    std::printf("%s\n", path.c_str());
  }
  // The program's heartbeat queue (no watchdog reads it here) goes with the device folder.
  ce::MessageQueue::RemoveDeviceQueues(argv[1]);
  return failures == 0 ? 0 : 1;
}
