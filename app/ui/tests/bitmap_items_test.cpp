// Bitmap cache, bitmap items, bitmap push buttons and three-state buttons.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/bitmap_cache.h"
#include "ui/bitmap_item.h"
#include "ui/bitmap_push_button.h"
#include "button_test_support.h"
#include "gui/dialog.h"
#include "ui/three_state_button.h"
#include "ui/ui_resources.h"

namespace {

using namespace gui;

// A bitmap of four vertical 10-pixel colour bands.
CBitmap Bands() {
  CBitmap b;
  b.Create(40, 10);
  CDC dc(b);
  const Color colours[4] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 255, 0)};
  for (int i = 0; i < 4; ++i) dc.FillSolidRect({i * 10, 0, i * 10 + 10, 10}, colours[i]);
  return b;
}

TEST(BitmapCache, PaintsPairedPiecesOnlyWhenReady) {
  CBitmap canvas;
  ASSERT_TRUE(canvas.Create(100, 40));
  CDC target(canvas);
  CDC memory;
  auto bitmap = std::make_unique<CBitmap>(Bands());
  CBitmapCache cache;
  cache.Reset(bitmap.get());
  cache.Draw(target, memory);
  EXPECT_EQ(canvas.GetPixel(0, 0), Rgb(0, 0, 0));  // not ready: nothing
  // Three destinations, two sources: two pieces; the first stretched to double width.
  cache.SetLayout({{1, {0, 0, 20, 10}}, {2, {50, 0, 60, 10}}, {3, {70, 0, 80, 10}}},
                  {{1, {0, 0, 10, 10}}, {2, {20, 0, 30, 10}}});
  EXPECT_EQ(cache.Destinations().size(), 2u);
  cache.Draw(target, memory);
  EXPECT_EQ(canvas.GetPixel(0, 5), Rgb(255, 0, 0));
  EXPECT_EQ(canvas.GetPixel(19, 5), Rgb(255, 0, 0));
  EXPECT_EQ(canvas.GetPixel(55, 5), Rgb(0, 0, 255));
  EXPECT_EQ(canvas.GetPixel(75, 5), Rgb(0, 0, 0));
  // A replaced destination paints the piece at its new place and size.
  cache.AddRect(2, {0, 20, 30, 40});
  cache.Draw(target, memory);
  EXPECT_EQ(canvas.GetPixel(29, 39), Rgb(0, 0, 255));
  EXPECT_TRUE(memory.GetBitmap().IsNull());  // the memory context gets its bitmap back
}

TEST(BitmapCache, CachesSharingABitmapDeleteItOnce) {
  CBitmap shared = Bands();
  {
    CBitmapCache first, second;
    first.Reset(&shared);
    second.Reset(&shared);
  }
  EXPECT_TRUE(shared.IsNull());
}

// Skin: selected look blue on the left half (38 rows used), normal look grey on the right.
CBitmap Skin() {
  CBitmap b;
  b.Create(100, 40);
  CDC dc(b);
  dc.FillSolidRect({0, 0, 50, 40}, Rgb(0, 0, 120));
  dc.FillSolidRect({10, 0, 40, 40}, Rgb(0, 0, 200));
  dc.FillSolidRect({50, 0, 100, 40}, Rgb(80, 80, 80));
  dc.FillSolidRect({60, 0, 90, 40}, Rgb(120, 120, 120));
  return b;
}

TEST(BitmapItem, SlicesTheSkinAndColoursTheCaption) {
  CBitmap skin = Skin();
  CBitmap canvas;
  ASSERT_TRUE(canvas.Create(260, 50));
  CDC dc(canvas);
  CFont* font = CreateUIFont(UI_FONT_LARGE, kUiFaceName, 400);
  ASSERT_TRUE(font);
  dc.SelectFont(*font);
  CBitmapItem tabs[2];
  const char* captions[2] = {"系统设置", "A very long caption that cannot fit"};
  for (int i = 0; i < 2; ++i) {
    tabs[i].SetBitmap(&skin, false);
    tabs[i].SetRect({5 + 130 * i, 5, 127 + 130 * i, 43});
    tabs[i].SetText(captions[i]);
  }
  tabs[0].SetState(BITMAP_ITEM_SELECTED);
  for (CBitmapItem& t : tabs) t.Draw(dc);
  // Width 122: ends of 10, middle stretched over 102.
  EXPECT_EQ(canvas.GetPixel(5 + 9, 6), Rgb(0, 0, 120));
  EXPECT_EQ(canvas.GetPixel(5 + 10, 6), Rgb(0, 0, 200));
  EXPECT_EQ(canvas.GetPixel(5 + 111, 6), Rgb(0, 0, 200));
  EXPECT_EQ(canvas.GetPixel(5 + 112, 6), Rgb(0, 0, 120));
  EXPECT_EQ(canvas.GetPixel(135 + 50, 6), Rgb(120, 120, 120));
  Rect r;
  tabs[1].GetRect(&r);
  EXPECT_EQ(r, (Rect{135, 5, 257, 43}));
  buttontest::ExpectMatchesGolden(canvas, "bitmap_items");
  DeleteUIFont(font);
}

TEST(BitmapItem, OwnedSkinsAreDeletedAndBorrowedOnesKept) {
  CBitmap borrowed = Skin();
  CBitmapItem item;
  EXPECT_TRUE(item.SetBitmap(new CBitmap(Skin()), true));
  EXPECT_TRUE(item.SetBitmap(&borrowed, false));  // the owned one is deleted (LSan would tell)
  EXPECT_TRUE(item.SetBitmap(nullptr, false));
  EXPECT_FALSE(borrowed.IsNull());
  EXPECT_FALSE(item.LoadBitmap(::testing::TempDir() + "/no-such.bmp"));
}

constexpr int kItemsDlg = 7102;
constexpr int kRadioA = 21, kRadioB = 22, kThree = 23;

class ButtonsTest : public test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    RegisterDialogTemplate({kItemsDlg,
                            "",
                            0,
                            {0, 0, 240, 60},
                            20,
                            400,
                            {{kRadioA, kClassButton, "L1", BS_PUSHBUTTON, {4, 4, 60, 20}},
                             {kRadioB, kClassButton, "L2", BS_PUSHBUTTON, {64, 4, 120, 20}},
                             {kThree, kClassButton, "三态", BS_PUSHBUTTON, {124, 4, 200, 24}}}});
    ASSERT_TRUE(m_Dlg.Create(true));
    ASSERT_TRUE(m_Dlg.SubclassDlgItem(kRadioA, m_A));
    ASSERT_TRUE(m_Dlg.SubclassDlgItem(kRadioB, m_B));
    ASSERT_TRUE(m_Dlg.SubclassDlgItem(kThree, m_Three));
    Pump();
  }
  void TearDown() override {
    m_Dlg.DestroyWindow();
    GuiTest::TearDown();
  }
  CBitmap Shot(CWnd& w) { return buttontest::Crop(Desk().Frame(), w.GetWindowRect()); }
  CDialog m_Dlg{kItemsDlg, nullptr};
  CBitmapPushButton m_A, m_B;
  CThreeStateBtn m_Three;
};

TEST_F(ButtonsTest, BitmapPushButtonLooks) {
  ASSERT_TRUE(m_A.HasPicture(0) && m_A.HasPicture(3));
  CBitmap empty = Shot(m_A);
  Tap(buttontest::Centre(m_A.GetWindowRect()));
  EXPECT_TRUE(m_A.GetCheck());
  CBitmap checked = Shot(m_A);
  EXPECT_NE(checked.GetPixel(9, 10), empty.GetPixel(9, 10));  // the dot in the circle
  m_A.SetCheck(0);
  Pump();
  EXPECT_FALSE(m_A.GetCheck());
  EXPECT_EQ(Shot(m_A).GetPixel(9, 10), empty.GetPixel(9, 10));
  struct {
    int look;
    int stored;
    bool enabled;
  } table[] = {{3, 3, false}, {7, 0, true}, {2, 2, true}, {1, 1, true}};
  for (const auto& row : table) {
    m_B.SetState(row.look);
    EXPECT_EQ(m_B.GetLook(), row.stored) << row.look;
    EXPECT_EQ(m_B.IsWindowEnabled(), row.enabled) << row.look;
  }
  EXPECT_TRUE(m_B.SetState(3));  // returns the previous check
  m_A.SetCheck(1);
  Pump();
  buttontest::ExpectMatchesGolden(buttontest::Crop(Desk().Frame(), m_Dlg.GetWindowRect()), "bitmap_push_buttons");
}

TEST_F(ButtonsTest, MissingFirstPictureDrawsNothing) {
  EXPECT_FALSE(m_A.LoadBitmaps(9999, 0, 0, 0));
  EXPECT_FALSE(m_A.HasPicture(0));
  // Drawn into a context of one colour: neither picture nor caption appears.
  CBitmap canvas;
  ASSERT_TRUE(canvas.Create(56, 20));
  CDC dc(canvas);
  dc.FillSolidRect({0, 0, 56, 20}, Rgb(1, 2, 3));
  DrawItemInfo info;
  info.ctlId = kRadioA;
  info.hwndItem = m_A.GetHandle();
  info.dc = &dc;
  info.rcItem = {0, 0, 56, 20};
  m_Dlg.SendMessage(WM_DRAWITEM, kRadioA, LPARAM(&info));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 56; ++x) ASSERT_EQ(canvas.GetPixel(x, y), Rgb(1, 2, 3)) << x << "," << y;
}

TEST_F(ButtonsTest, ThreeStateButtonTogglesAndFollowsThePointer) {
  Point inside = buttontest::Centre(m_Three.GetWindowRect());
  auto click = [&] {
    Desk().InjectTouch(inside, TouchAction::Down);
    Desk().InjectTouch(inside, TouchAction::Up);
    Pump();
  };
  auto leave = [&] {
    Desk().SetCursorPos({600, 400});
    Desk().AdvanceTime(60);
    Pump();
  };
  EXPECT_EQ(m_Three.GetLook(), THREE_STATE_NORMAL);
  click();
  EXPECT_EQ(m_Three.GetLook(), THREE_STATE_PRESSED);
  EXPECT_EQ(Shot(m_Three).GetPixel(20, 10), Rgb(12, 14, 16));
  Desk().InjectTouch(inside, TouchAction::Move);  // over a pressed button: no change
  Pump();
  EXPECT_EQ(m_Three.GetLook(), THREE_STATE_PRESSED);
  click();
  EXPECT_EQ(m_Three.GetLook(), THREE_STATE_HOT);
  EXPECT_EQ(Shot(m_Three).GetPixel(20, 10), Rgb(0, 0, 200));
  // Hover, then leave: a hot button turns normal.
  Desk().InjectTouch(inside, TouchAction::Move);
  Pump();
  ASSERT_TRUE(m_Three.IsHovered());
  leave();
  EXPECT_EQ(m_Three.GetLook(), THREE_STATE_NORMAL);
  EXPECT_EQ(Shot(m_Three).GetPixel(20, 10), Rgb(102, 102, 102));
  // Pressed while hovered, then leave: stays pressed.
  Desk().InjectTouch(inside, TouchAction::Move);
  Pump();
  click();
  EXPECT_EQ(m_Three.GetLook(), THREE_STATE_PRESSED);
  leave();
  EXPECT_EQ(m_Three.GetLook(), THREE_STATE_PRESSED);
  EXPECT_FALSE(m_Three.IsHovered());
}

}  // namespace
