// Walks the navigation tree of a running instrument through its panel port, touching each item
// in display order and writing one 640 x 480 PNG per item (the page or view it opens); lists the
// files written on standard output. When the instrument shows its desktop window, it ends on
// the basic values page and takes the whole window (screen and front panel) as
// desktop_window.png, which it does not list:
//   screen_gallery <device folder> <output folder>
// The tree stands at the right edge of the screen; an item touched opens its children and
// closes those of every item that is not its ancestor, so the rows on show before each touch
// are the top-level items and the children of the item touched before and of its ancestors
// (at start-up the first item is open).
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <thread>

#include "ce/ipc.h"
#include "gui/panel_client.h"
#include "shell/navigation_items.h"

namespace {

constexpr int kTreeLeft = 526;
constexpr int kTreeWidth = 114;
constexpr int kAnswerMs = 30000;
// The event list lists by itself only at start-up: its shortcut gives it the keys, then right
// twice and OK press its update button, left, OK, down and OK choose the month's first day.
constexpr int kEventListItem = 73;
constexpr int kEventListKeys[] = {69, 39, 39, 13, 37, 13, 40, 13};
// The page on show in the picture of the desktop window.
constexpr int kWindowItem = 10;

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
  // Touches `item` and lets the page show a moment of measurements; false when the instrument
  // does not answer.
  auto show = [&](const NavigationItem& item) {
    int y = 0;
    const int top = RowTop(0, item.id, open, y);
    open = item.id;
    const int height = item.parent == 0 ? kNaviTopLevelHeight : kNaviItemHeight;
    const std::string touch =
        "touch " + std::to_string(kTreeLeft + kTreeWidth / 2) + " " + std::to_string(top + height / 2);
    bool ok = panel.Command(touch, kAnswerMs) == "ok";
    if (item.id == kEventListItem)
      for (int key : kEventListKeys) ok = ok && panel.Command("key press " + std::to_string(key), kAnswerMs) == "ok";
    ok = ok && panel.Command("idle", kAnswerMs) == "ok";
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    if (!ok) std::fprintf(stderr, "screen_gallery: item %d (%s) failed\n", item.id, touch.c_str());
    return ok;
  };
  for (const NavigationItem& item : kNavigationItems) {
    char name[64];
    std::snprintf(name, sizeof name, "page%02d_%s.png", item.id, item.bitmap);
    const std::string path = std::string(absolute) + "/" + name;
    if (!show(item) || panel.Command("snapshot " + path, kAnswerMs) != "ok") {
      ++failures;
      continue;
    }
    std::printf("%s\n", path.c_str());
  }
  const NavigationItem* windowItem = std::find_if(std::begin(kNavigationItems), std::end(kNavigationItems),
                                                  [](const NavigationItem& item) { return item.id == kWindowItem; });
  if (show(*windowItem)) {
    const std::string answer = panel.Command("window " + std::string(absolute) + "/desktop_window.png", kAnswerMs);
    if (answer != "ok" && answer != "error no desktop window") {
      std::fprintf(stderr, "screen_gallery: desktop window picture: %s\n", answer.c_str());
      ++failures;
    }
  } else {
    ++failures;
  }
  // The program's heartbeat queue (no watchdog reads it here) goes with the device folder.
  ce::MessageQueue::RemoveDeviceQueues(argv[1]);
  return failures == 0 ? 0 : 1;
}
