// Navigation tree: order of items, selection, key walks, taps, key filter and drawing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display_test_support.h"
#include "gui_fixture.h"
#include "ui/picture_tree.h"

namespace {

using namespace gui;
using displaytest::CKeyRecorder;

class CRecordingListener : public CNaviListener {
 public:
  std::vector<int> ids;
  bool OnItemClicked(int itemId) override {
    ids.push_back(itemId);
    return true;
  }
};

// Item bitmaps: one colour per item and state (state 1 dark, 2 green, 4 blue, 8 yellow).
Color StateColor(int id, int state) {
  int shade = 40 + (id % 100) * 2;
  switch (state) {
    case 1: return Rgb(shade, shade, shade);
    case 2: return Rgb(0, shade + 60, 0);
    case 4: return Rgb(0, 0, shade + 60);
    default: return Rgb(shade + 60, shade + 60, 0);
  }
}

// Shown from the top:
//   1
//   2 -> 21, 22 -> 221, 222
//   3
class PictureTreeTest : public test::GuiTest {
 protected:
  void SetUp() override {
    test::GuiTest::SetUp();
    ASSERT_TRUE(m_Main.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
    BuildTree();
  }
  void BuildTree() {
    m_Tree = std::make_unique<CPictureTreeCtrl>();
    ASSERT_TRUE(m_Tree->CreateWindow(&m_Main, {526, 0, 640, 448}, WS_CHILD | WS_VISIBLE, 5));
    m_Tree->SetMainWnd(m_Main.GetHandle());
    m_Tree->SetListener(&m_Listener);
    m_Tree->SetListener(nullptr);  // keeps the listener
    CPictureTreeItem* t3 = Insert(PTI_ROOT, 3, -1);
    CPictureTreeItem* t2 = Insert(PTI_ROOT, 2, 50);
    Insert(PTI_ROOT, 1, 30);
    CPictureTreeItem* c22 = Insert(t2, 22, 30);
    Insert(t2, 21, 30);
    Insert(c22, 222, 20);
    Insert(c22, 221, 20);
    ASSERT_NE(t3, nullptr);
  }
  CPictureTreeItem* Insert(CPictureTreeItem* parent, int id, int height) {
    std::string paths[4];
    const int states[4] = {1, 2, 4, 8};
    for (int i = 0; i < 4; ++i) {
      paths[i] = displaytest::ResDir() + "tree/" + std::to_string(id) + "_" + std::to_string(states[i]) + ".bmp";
      displaytest::WriteSolidBmp(paths[i], 4, 4, StateColor(id, states[i]));
    }
    return m_Tree->InsertItem(parent, id, 0, height, paths[0], paths[1], paths[2], paths[3], false);
  }
  CPictureTreeItem* Item(int id) {
    // Any item, open branch or not.
    std::vector<CPictureTreeItem*> pending{m_Tree->GetRootItem()->firstChild};
    while (!pending.empty()) {
      CPictureTreeItem* p = pending.back();
      pending.pop_back();
      for (; p; p = p->next) {
        if (p->id == id) return p;
        pending.push_back(p->firstChild);
      }
    }
    return nullptr;
  }
  void Keys(const std::string& keys) {
    for (char k : keys) {
      switch (k) {
        case 'U': m_Tree->OnKeyUp(); break;
        case 'D': m_Tree->OnKeyDown(); break;
        case 'O': m_Tree->OnKeyOk(); break;
        case 'B': m_Tree->OnKeyCancel(); break;
        default: FAIL() << k;
      }
    }
  }
  static int IdOf(const CPictureTreeItem* item) { return item ? item->id : 0; }

  CKeyRecorder m_Main;
  std::unique_ptr<CPictureTreeCtrl> m_Tree;
  CRecordingListener m_Listener;
};

TEST_F(PictureTreeTest, ItemsShowInReverseInsertionOrderWithTheirHeights) {
  Pump();
  EXPECT_EQ(Item(1)->rect, (Rect{0, 0, 114, 30}));
  EXPECT_EQ(Item(2)->rect, (Rect{0, 31, 114, 81}));   // one pixel between top-level items
  EXPECT_EQ(Item(3)->rect, (Rect{0, 82, 114, 122}));  // height -1: 40
  EXPECT_EQ(Desk().Frame().GetPixel(526 + 5, 5), StateColor(1, 1));
  EXPECT_EQ(Desk().Frame().GetPixel(526 + 5, 200), Rgb(255, 255, 255));  // no background: white
  EXPECT_EQ(m_Tree->InsertItem(nullptr, 9, 0, 10, "", "", "", "", false), nullptr);
}

TEST_F(PictureTreeTest, SelectionOpensBranchesAndReportsEveryChoice) {
  EXPECT_FALSE(m_Tree->SelectItem(21));  // inside a closed branch
  EXPECT_FALSE(m_Tree->SelectItem(99));
  EXPECT_TRUE(m_Listener.ids.empty());
  EXPECT_TRUE(m_Tree->SelectItem(2));
  EXPECT_EQ(Item(2)->state, 8);
  EXPECT_EQ(Item(21)->state, 4);
  EXPECT_EQ(IdOf(m_Tree->GetCursorItem()), 21);
  EXPECT_TRUE(m_Tree->SelectItem(21));
  EXPECT_EQ(Item(21)->state, 2);
  EXPECT_EQ(IdOf(m_Tree->GetSelectedItem()), 21);
  EXPECT_EQ(m_Listener.ids, (std::vector<int>{2, 21}));
}

TEST_F(PictureTreeTest, KeyWalks) {
  struct Case {
    const char* keys;
    int cursor, selected, editState;
    std::vector<int> clicked;
  } cases[] = {
      {"", 0, 0, 0, {}},
      {"D", 1, 0, 0, {}},
      {"DU", 3, 0, 0, {}},   // up on the first wraps to the last
      {"DUD", 1, 0, 0, {}},  // down on the last wraps to the first
      {"DO", 1, 1, 0, {1}},
      {"DDO", 21, 2, 1, {2}},
      {"DDODO", 221, 22, 1, {2, 22}},
      {"DDODOO", 221, 221, 1, {2, 22, 221}},
      {"DDODOOD", 222, 221, 1, {2, 22, 221}},
      {"DDODOODDU", 222, 221, 1, {2, 22, 221}},
      {"DDODOOB", 22, 22, 1, {2, 22, 221}},  // back from a leaf: its parent, closed
      {"DDODOOBB", 2, 2, 0, {2, 22, 221}},
      {"DDODOOBBB", 2, 2, 0, {2, 22, 221}},  // at the top: nothing
      {"DDOB", 2, 2, 0, {2}},
      {"DDOBD", 3, 2, 0, {2}},
      {"B", 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    BuildTree();  // a fresh tree per walk
    m_Listener.ids.clear();
    Keys(c.keys);
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(IdOf(m_Tree->GetCursorItem()), c.cursor);
    EXPECT_EQ(IdOf(m_Tree->GetSelectedItem()), c.selected);
    EXPECT_EQ(m_Tree->GetEditState(), c.editState);
    EXPECT_EQ(m_Listener.ids, c.clicked);
  }
}

TEST_F(PictureTreeTest, BackClosesTheBranchesAndResetsStates) {
  Keys("DDODOOB");
  EXPECT_EQ(Item(22)->state, 4);
  EXPECT_EQ(Item(22)->expanded, 0);
  EXPECT_EQ(Item(221)->state, 1);
  EXPECT_FALSE(m_Tree->SelectItem(221));  // closed again
  Keys("B");
  EXPECT_EQ(Item(2)->state, 4);
  EXPECT_EQ(Item(2)->expanded, 0);
  EXPECT_EQ(Item(22)->state, 1);
}

TEST_F(PictureTreeTest, KeyFocusShowsAndHidesTheCursor) {
  Keys("DO");  // 1 selected, cursor on it
  m_Tree->OnKillKeyFocus();
  EXPECT_EQ(Item(1)->state, 2);
  m_Tree->OnSetKeyFocus();
  EXPECT_EQ(Item(1)->state, 4);
  Keys("D");
  m_Tree->OnKillKeyFocus();
  EXPECT_EQ(Item(2)->state, 1);
}

TEST_F(PictureTreeTest, TapSelectsTheItemUnderThePoint) {
  Pump();
  Tap({526 + 10, 40});  // item 2
  EXPECT_EQ(m_Listener.ids, (std::vector<int>{2}));
  EXPECT_EQ(m_Tree->GetEditState(), 1);
  EXPECT_EQ(CWnd::GetFocus(), &m_Main);
  Pump();
  Tap({526 + 10, 300});  // below the items
  EXPECT_EQ(m_Listener.ids, (std::vector<int>{2}));
  Tap({526 + 10, 81 + 31 + 10});  // item 22, second child of the open branch
  EXPECT_EQ(m_Listener.ids, (std::vector<int>{2, 22}));
  EXPECT_EQ(IdOf(m_Tree->GetCursorItem()), 221);
}

TEST_F(PictureTreeTest, NavigationKeysGoToTheMainWindowAsKeyDowns) {
  displaytest::ExpectKeysForwarded(*m_Tree, m_Main, true, {8, 37, 38, 39, 40, 48, 50, 54, 69}, {27, 13, 49});
}

TEST_F(PictureTreeTest, DrawsOpenBranchesAndTheBackgroundBelow) {
  displaytest::WriteBmp(displaytest::ResDir() + "tree/background.bmp", 16, 16,
                        [](int x, int y) { return (x + y) % 2 ? Rgb(30, 60, 90) : Rgb(90, 60, 30); });
  m_Tree->SetBackground(displaytest::ResDir() + "tree/background.bmp", true);
  Keys("DDODO");
  Pump();
  EXPECT_EQ(Desk().Frame().GetPixel(526 + 5, 81 + 30 + 30 + 5), StateColor(221, 4));
  displaytest::ExpectMatchesGolden(Desk().Frame(), {526, 0, 640, 300}, "picture_tree");
  m_Tree->SetBackground(displaytest::ResDir() + "tree/missing.bmp", true);
  Pump();
  EXPECT_EQ(Desk().Frame().GetPixel(526 + 5, 290), Rgb(255, 255, 255));
}

TEST_F(PictureTreeTest, ItemsCanBeAddedAfterOthersExpandedAndDeleted) {
  CPictureTreeItem* after = m_Tree->InsertItemAfter(Item(1), 4, 0, 10, "", "", "", "", false);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(Item(1)->next, after);
  EXPECT_EQ(after->next, Item(2));
  EXPECT_EQ(m_Tree->FindItem(PTI_ROOT, 4), after);  // the root value stands for the root item
  m_Tree->ClearSiblingStates(PTI_ROOT);
  m_Tree->Expand(Item(2), 1, false);
  EXPECT_EQ(Item(2)->state, 8);
  EXPECT_TRUE(m_Tree->SelectItem(22));
  EXPECT_TRUE(m_Tree->SelectItem(221));
  m_Tree->DeleteItem(Item(22), false);  // holds the cursor and the selection
  EXPECT_EQ(Item(22), nullptr);
  EXPECT_EQ(Item(221), nullptr);
  EXPECT_EQ(m_Tree->GetCursorItem(), nullptr);
  EXPECT_EQ(m_Tree->GetSelectedItem(), nullptr);
  Keys("DOB");  // still works
  EXPECT_EQ(IdOf(m_Tree->GetSelectedItem()), 1);
  m_Tree->DeleteItem(PTI_ROOT, true);
  EXPECT_EQ(m_Tree->GetRootItem()->firstChild, nullptr);
  Keys("UDOB");
  EXPECT_FALSE(m_Tree->SelectItem(1));
  Pump();
}

}  // namespace
