#include "shell/navigation_items.h"

#include "ui/picture_tree.h"

const NavigationItem kNavigationItems[33] = {
    {1, 0, "item1"},
    {2, 1, "item1subitem1"},
    {3, 1, "item1subitem2"},
    {4, 1, "item1subitem3"},
    {10, 0, "item2"},
    {20, 0, "item3"},
    {21, 20, "item3subitem1"},
    {22, 21, "item3subitem1subitem1"},
    {23, 21, "item3subitem1subitem2"},
    {24, 20, "item3subitem2"},
    {25, 24, "item3subitem1subitem1"},
    {26, 24, "item3subitem1subitem2"},
    {27, 20, "item3subitem3"},
    {28, 20, "item3subitem4"},
    {29, 20, "item3subitem5"},
    {40, 0, "item4"},
    {42, 40, "item4subitem1"},
    {41, 40, "item4subitem2"},
    {50, 0, "item5"},
    {60, 0, "item6"},
    {61, 60, "biaoge"},
    {62, 60, "qushi"},
    {70, 0, "item9"},
    {73, 70, "item9subitem2subitem1"},
    {74, 70, "item9subitem2subitem2"},
    {80, 0, "item10"},
    {82, 80, "item10subitem2"},
    {83, 82, "item10subitem2subitem1"},
    {84, 82, "item10subitem2subitem2"},
    {85, 82, "TouchRecordWaveSet"},
    {86, 82, "RelaySetting"},
    {81, 80, "item10subitem1"},
    {87, 80, "item10subitem3"},
};

namespace {

// The tree adds each item as the first child of its parent, so the children of a parent go in
// from the last to the first; then each child's own children.
void InsertChildren(CPictureTreeCtrl& tree, const std::string& dir, int parentId, CPictureTreeItem* parent) {
  CPictureTreeItem* inserted[std::size(kNavigationItems)] = {};
  for (int i = int(std::size(kNavigationItems)) - 1; i >= 0; --i) {
    const NavigationItem& item = kNavigationItems[i];
    if (item.parent != parentId) continue;
    std::string base = dir + item.bitmap;
    inserted[i] = tree.InsertItem(parent, item.id, 0, parentId == 0 ? kNaviTopLevelHeight : kNaviItemHeight,
                                  base + "-n.bmp", base + "-s.bmp", base + "-b.bmp", base + "-s.bmp", false);
  }
  for (size_t i = 0; i < std::size(kNavigationItems); ++i)
    if (inserted[i]) InsertChildren(tree, dir, kNavigationItems[i].id, inserted[i]);
}

}  // namespace

void InsertNavigationItems(CPictureTreeCtrl& tree, const std::string& dir) { InsertChildren(tree, dir, 0, PTI_ROOT); }
