// The skinned scroll bars: steps sent for presses, holds and releases, the stored position, the
// thumb geometry and the drawing of the drop-down list's bar.
#include <gtest/gtest.h>

#include "gui/desktop.h"
#include "gui_fixture.h"
#include "list_test_support.h"
#include "ui/skin_scroll_bar.h"

namespace {

using namespace gui;
using listtest::CRecorder;

constexpr Rect kBarRect{100, 100, 121, 220};  // 21 x 120, in the main window at (0, 0)

class ListBoxBarTest : public test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(main.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
    ASSERT_TRUE(bar.CreateWindow(&main, kBarRect, SKIN_SCROLLBAR_STYLE, SKIN_SCROLLBAR_ID));
    bar.SetTarget(&main);
    bar.SetColors(Rgb(20, 31, 49), Rgb(255, 255, 255), Rgb(4, 117, 179), Rgb(4, 117, 179), Rgb(255, 0, 0));
    Pump();
  }
  void TearDown() override {
    main.DestroyWindow();
    GuiTest::TearDown();
  }
  Point At(int x, int y) const { return {kBarRect.left + x, kBarRect.top + y}; }
  CRecorder main;
  CListBoxScrollBar bar;
};

TEST_F(ListBoxBarTest, PressHoldAndReleaseSendSteps) {
  const int h = kBarRect.Height();
  struct Case {
    const char* what;
    Point press, release;
    uint64_t holdMs;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"short click on the down arrow", {5, h - 5}, {5, h - 5}, 100, {"V1"}},
      {"short click on the up arrow", {5, 5}, {5, 5}, 0, {"V0"}},
      // 250 ms delay, then one step every 50 ms, and one more on release.
      {"held down arrow", {5, h - 5}, {5, h - 5}, 400, {"V1", "V1", "V1", "V1"}},
      {"held up arrow", {5, 5}, {5, 5}, 300, {"V0", "V0"}},
      {"track below the thumb", {5, 80}, {5, 80}, 0, {"V3"}},
      {"track above the thumb", {5, 40}, {5, 40}, 0, {"V2"}},
      {"press in track, release over the up arrow: page up", {5, 80}, {5, 5}, 0, {"V2"}},
      {"press on the thumb, release in the track", {5, 65}, {5, 90}, 0, {}},
      {"beside the thumb's hit width counts as track", {15, 60}, {15, 60}, 0, {"V3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bar.SetPosition(5, 10);
    bar.UpdateThumb();
    ASSERT_EQ(bar.GetThumbOffset(), 59);  // (88 - 8 - 2) / 9 * 5 + 17
    main.log.clear();
    Desk().InjectTouch(At(c.press.x, c.press.y), TouchAction::Down);
    Pump();
    Desk().AdvanceTime(c.holdMs);
    Pump();
    Desk().InjectTouch(At(c.release.x, c.release.y), TouchAction::Up);
    Pump();
    EXPECT_EQ(main.log, c.steps);
    // No repeat after the release.
    main.log.clear();
    Desk().AdvanceTime(500);
    Pump();
    EXPECT_TRUE(main.log.empty());
  }
}

TEST_F(ListBoxBarTest, PositionIsClampedToTheRange) {
  struct Case {
    double position, range, stored;
  };
  const Case cases[] = {{-2, 10, 0}, {7, 5, 5}, {3, 10, 3}, {0, 0, 0}};
  for (const Case& c : cases) {
    bar.SetPosition(c.position, c.range);
    EXPECT_EQ(bar.GetPosition(), c.stored) << c.position << " of " << c.range;
    EXPECT_EQ(bar.GetRange(), c.range);
  }
}

TEST_F(ListBoxBarTest, ThumbFollowsPositionAndKeepsAMinimumLength) {
  struct Case {
    double position, range;
    int offset, length;
  };
  const Case cases[] = {
      {0, 10, 17, 10}, {9, 10, 93, 10}, {10, 10, 93, 10},  // bottom clamp: 120 - 17 - 10
      {0, 4, 17, 22},  {3, 4, 81, 22},  {0, 100, 17, 10},  // never shorter than 10 px
      {0, 1, 17, 88},  {0, 0, 17, 88},                     // nothing to scroll: whole track
  };
  for (const Case& c : cases) {
    bar.SetPosition(c.position, c.range);
    bar.UpdateThumb();
    EXPECT_EQ(bar.GetThumbOffset(), c.offset) << c.position << " of " << c.range;
    EXPECT_EQ(bar.GetThumbLength(), c.length) << c.position << " of " << c.range;
  }
}

TEST_F(ListBoxBarTest, DrawsTrackArrowsAndThumb) {
  bar.SetPosition(3, 10);
  bar.UpdateThumb();
  Pump();
  listtest::ExpectCropMatchesGolden(Desk().Frame(), kBarRect.Inflate(2, 2), "list_box_scroll_bar");
}

TEST(ListBoxBarArrow, TrianglesPointTheirWay) {
  CBitmap bmp;
  ASSERT_TRUE(bmp.Create(24, 24));
  CDC dc(bmp);
  const Color tri = Rgb(255, 255, 255), btn = Rgb(0, 0, 255);
  struct Case {
    ArrowDirection direction;
    Point inside, outside;  // tip side is filled, the opposite corner is not
  };
  const Case cases[] = {
      {ArrowDirection::Up, {12, 10}, {8, 8}},
      {ArrowDirection::Down, {12, 13}, {8, 15}},
      {ArrowDirection::Left, {9, 12}, {7, 7}},
      {ArrowDirection::Right, {14, 12}, {16, 7}},
  };
  for (const Case& c : cases) {
    CListBoxScrollBar::DrawArrow(dc, {0, 0, 24, 24}, c.direction, tri, btn);
    EXPECT_EQ(bmp.GetPixel(c.inside.x, c.inside.y), tri) << int(c.direction);
    EXPECT_EQ(bmp.GetPixel(c.outside.x, c.outside.y), btn) << int(c.direction);
    EXPECT_EQ(bmp.GetPixel(0, 0), btn);
  }
}

TEST(VerticalBarBackBuffer, EachBarMakesItsOwnSize) {
  CSkinVScrollBar listBar;
  CListBoxScrollBar dropDownBar;
  EXPECT_TRUE(listBar.GetBackBuffer().IsNull());
  ASSERT_TRUE(listBar.CreateBackBuffer());
  ASSERT_TRUE(dropDownBar.CreateBackBuffer());
  EXPECT_EQ(listBar.GetBackBuffer().GetSize(), (Size{525, 480}));
  EXPECT_EQ(dropDownBar.GetBackBuffer().GetSize(), (Size{500, 500}));
}

// A list the bitmap bars scroll: records the steps and scrolls as a system bar would.
class CRecordingList : public CListCtrl {
 public:
  LRESULT WindowProc(uint32_t msg, WPARAM w, LPARAM l) override {
    if (msg == WM_VSCROLL || msg == WM_HSCROLL)
      log.push_back((msg == WM_VSCROLL ? "V" : "H") + std::to_string(LowWord(w)));
    return CListCtrl::WindowProc(msg, w, l);
  }
  std::vector<std::string> log;
};

class BitmapBarTest : public test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(main.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
    ASSERT_TRUE(list.CreateWindow(&main, {0, 0, 200, 200}, WS_CHILD | WS_VISIBLE, 10));
    list.SetRowHeight(20);
    list.InsertColumn(0, "a", LVCFMT_LEFT, 300);  // wider than the list: it scrolls sideways
    for (int i = 0; i < 40; ++i) list.InsertItem(i, std::to_string(i));
    ASSERT_TRUE(hbar.CreateWindow(&main, kH, SKIN_SCROLLBAR_STYLE, SKIN_SCROLLBAR_ID));
    ASSERT_TRUE(vbar.CreateWindow(&main, kV, SKIN_SCROLLBAR_STYLE, SKIN_SCROLLBAR_ID));
    hbar.SetTarget(&list);
    vbar.SetTarget(&list);
    Pump();
  }
  void TearDown() override {
    main.DestroyWindow();
    GuiTest::TearDown();
  }
  void Click(Rect bar, Point press, Point release) {
    Desk().InjectTouch({bar.left + press.x, bar.top + press.y}, TouchAction::Down);
    Pump();
    Desk().InjectTouch({bar.left + release.x, bar.top + release.y}, TouchAction::Up);
    Pump();
  }
  static constexpr Rect kH{0, 300, 200, 320};  // 200 x 20
  static constexpr Rect kV{300, 0, 318, 200};  // 18 x 200
  CWnd main;
  CRecordingList list;
  CSkinHScrollBar hbar;
  CSkinVScrollBar vbar;
};

TEST_F(BitmapBarTest, ReleasesStepLikeTheirBar) {
  struct Case {
    const char* what;
    bool vertical;
    Point press, release;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"horizontal: release over the left arrow after a press elsewhere", false, {100, 5}, {5, 5}, {"H0"}},
      {"horizontal: click on the right arrow", false, {195, 5}, {195, 5}, {"H1"}},
      {"horizontal: track right of the thumb", false, {120, 5}, {120, 5}, {"H3"}},
      {"vertical: click on the down arrow", true, {5, 195}, {5, 195}, {"V1"}},
      {"vertical: press in the track, release over the up arrow", true, {5, 100}, {5, 5}, {"V2"}},
      {"vertical: track below the thumb", true, {5, 100}, {5, 100}, {"V3"}},
      {"vertical: press on the thumb, release in the track", true, {5, 25}, {5, 120}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list.log.clear();
    vbar.SetPosition(0, 40);
    vbar.UpdateThumb();
    Click(c.vertical ? kV : kH, c.press, c.release);
    EXPECT_EQ(list.log, c.steps);
  }
}

TEST_F(BitmapBarTest, ThumbsFollowTheirSources) {
  // Vertical: the stored position over the track of H - 54 pixels, 18 less since the list
  // also scrolls sideways.
  vbar.SetPosition(20, 41);
  vbar.UpdateThumb();
  EXPECT_EQ(vbar.GetThumbOffset(), int(128.0 / 40 * 20) + 18);
  vbar.SetPosition(41, 41);
  vbar.UpdateThumb();
  EXPECT_EQ(vbar.GetThumbOffset(), int(128.0 / 40 * 41) + 18);
  // Horizontal: the list's own position and limit.
  list.Scroll(100, 0);
  int limit = list.GetScrollLimit(false);
  ASSERT_GT(limit, 0);
  hbar.UpdateThumb();
  EXPECT_EQ(hbar.GetThumbOffset(), std::min(int(164.0 / limit * list.GetScrollPos(false)) + 25, 200 - 36));
}

TEST_F(BitmapBarTest, DraggingTheVerticalThumbScrollsWholeRows) {
  vbar.SetPosition(0, 40);
  vbar.UpdateThumb();
  ASSERT_EQ(list.GetScrollPos(true), 0);
  Desk().InjectTouch({kV.left + 5, kV.top + 25}, TouchAction::Down);
  Pump();
  Desk().InjectTouch({kV.left + 5, kV.top + 100}, TouchAction::Move);
  Pump();
  int limit = list.GetScrollLimit(true);
  EXPECT_EQ(list.GetScrollPos(true), int((100 - 13 - 36) / (double(200 - 98) / limit)));
  EXPECT_EQ(vbar.GetThumbOffset(), 87);
  Desk().InjectTouch({kV.left + 5, kV.top + 100}, TouchAction::Up);
  Pump();
  EXPECT_TRUE(list.log.empty());  // the release over the grabbed thumb steps nothing
}

}  // namespace
