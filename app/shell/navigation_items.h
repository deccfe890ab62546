// The items of the navigation tree: ids, parents and bitmaps.
#pragma once
#include <string>

class CPictureTreeCtrl;

struct NavigationItem {
  int id;
  int parent;          // 0: top level
  const char* bitmap;  // base name of the item's four bitmaps
};

// In display order.
extern const NavigationItem kNavigationItems[33];

// Row heights in pixels; one pixel separates a top-level item (with its open children) from the
// next.
inline constexpr int kNaviTopLevelHeight = 32;
inline constexpr int kNaviItemHeight = 26;

// Inserts every item without redraw, each with the bitmaps `dir` + base + "-n.bmp" (normal),
// "-s.bmp" (selected), "-b.bmp" (cursor) and "-s.bmp" (open); top-level rows are 32 pixels
// high, the others 26.
void InsertNavigationItems(CPictureTreeCtrl& tree, const std::string& dir);
