// The record of drawn texts: what each text call leaves, what paints it over, how copies carry
// it, and how a window reads the texts on the screen.
#include "gui/text_record.h"

#include <gtest/gtest.h>

#include "gui/dc.h"
#include "gui/window.h"
#include "gui_fixture.h"

namespace gui {
namespace {

constexpr Color kTextInk = Rgb(200, 0, 0), kTextBack = Rgb(12, 14, 16);

class TextRecordTest : public test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    SetTextRecording(true);
    ASSERT_TRUE(font.Create(20, 400, kUiFaceName));
    ASSERT_TRUE(bmp.Create(200, 100));
    dc.SelectBitmap(bmp);
    dc.SelectFont(font);
    dc.SetTextColor(kTextInk);
    dc.SetBkMode(BkMode::Transparent);
  }
  void TearDown() override {
    SetTextRecording(false);
    GuiTest::TearDown();
  }
  CFont font;
  CBitmap bmp;
  CDC dc;
};

TEST_F(TextRecordTest, TextCallsRecordTextOriginCellFormatColourAndFont) {
  dc.TextOut(10, 5, "Freq:50.000Hz");
  Rect box{0, 40, 100, 60};
  dc.DrawText("350V", &box, DT_RIGHT | DT_SINGLELINE);
  std::vector<DrawnText> texts = DrawnTexts(bmp);
  ASSERT_EQ(texts.size(), 2u);
  Size ext = dc.GetTextExtent("Freq:50.000Hz");
  EXPECT_EQ(texts[0].text, "Freq:50.000Hz");
  EXPECT_EQ(texts[0].origin, (Point{10, 5}));
  EXPECT_EQ(texts[0].cell, (Rect{10, 5, 10 + ext.cx, 5 + ext.cy}));
  EXPECT_EQ(texts[0].rect, texts[0].cell);
  EXPECT_EQ(texts[0].format, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_EQ(texts[0].color, kTextInk);
  EXPECT_EQ(texts[0].fontHeight, font.Height());
  // Ink: the glyphs' pixels, from the first column and row the text sets to the last.
  auto inked = [&](int x, int y) { return bmp.GetPixel(x, y) == kTextInk; };
  const Rect& ink = texts[0].ink;
  ASSERT_FALSE(ink.IsEmpty());
  EXPECT_EQ(ink.Intersect(texts[0].box), ink);
  int leftmost = bmp.GetSize().cx, rightmost = -1, topmost = bmp.GetSize().cy, lowest = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < bmp.GetSize().cx; ++x)
      if (inked(x, y)) {
        leftmost = std::min(leftmost, x), rightmost = std::max(rightmost, x);
        topmost = std::min(topmost, y), lowest = std::max(lowest, y);
      }
  EXPECT_EQ(ink, (Rect{leftmost, topmost, rightmost + 1, lowest + 1}));
  EXPECT_EQ(texts[1].rect, box);
  EXPECT_EQ(texts[1].format, DT_RIGHT | DT_SINGLELINE);
  EXPECT_EQ(texts[1].origin.x, 100 - dc.GetTextExtent("350V").cx);
}

TEST_F(TextRecordTest, PixelsPaintedOverATextRemoveIt) {
  struct Case {
    const char* what;
    std::function<void(CDC&, const CBitmap&)> paint;
    bool remains;
  };
  const Case cases[] = {
      {"fill over the whole cell",
       [](CDC& d, const CBitmap&) {
         d.FillSolidRect({0, 0, 200, 40}, kTextBack);
       },
       false},
      {"fill over part of the cell",
       [](CDC& d, const CBitmap&) {
         d.FillSolidRect({0, 0, 15, 40}, kTextBack);
       },
       true},
      {"two fills over its two parts",
       [](CDC& d, const CBitmap&) {
         d.FillSolidRect({0, 0, 200, 12}, kTextBack);
         d.FillSolidRect({0, 12, 200, 40}, kTextBack);
       },
       false},
      {"a text at the same origin", [](CDC& d, const CBitmap&) { d.TextOut(10, 5, "B"); }, false},
      {"a line across",
       [](CDC& d, const CBitmap&) {
         d.MoveTo(0, 10);
         d.LineTo(200, 10);
       },
       true},
      {"a copy over it",
       [](CDC& d, const CBitmap&) {
         CBitmap other;
         other.Create(200, 100);
         CDC src(other);
         d.BitBlt(0, 0, 200, 100, src, 0, 0);
       },
       false},
      {"a stretched copy over it",
       [](CDC& d, const CBitmap&) {
         CBitmap other;
         other.Create(50, 50);
         CDC src(other);
         d.StretchBlt(0, 0, 200, 100, src, 0, 0, 50, 50);
       },
       false},
  };
  for (const Case& c : cases) {
    dc.FillSolidRect({0, 0, 200, 100}, kTextBack);
    dc.TextOut(10, 5, "A");
    c.paint(dc, bmp);
    EXPECT_EQ(FindDrawnText(DrawnTexts(bmp), "A") != nullptr, c.remains) << c.what;
  }
}

TEST_F(TextRecordTest, CopiesCarryTheTextsInTheSourceRectangleCutByIt) {
  dc.TextOut(10, 5, "inside");
  dc.TextOut(100, 50, "across");
  dc.TextOut(150, 70, "outside");
  CBitmap target;
  ASSERT_TRUE(target.Create(300, 200));
  CDC to(target);
  to.SetOrigin(20, 30);
  to.BitBlt(0, 0, 120, 60, dc, 0, 0);
  std::vector<DrawnText> texts = DrawnTexts(target);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "inside");
  EXPECT_EQ(texts[0].origin, (Point{30, 35}));
  const Rect whole{30, 35, 30 + dc.GetTextExtent("inside").cx, 35 + font.Height()};
  EXPECT_EQ(texts[0].box, whole);
  EXPECT_EQ(texts[0].cell, whole);
  EXPECT_EQ(texts[0].ink, DrawnTexts(bmp)[0].ink.Offset(20, 30));
  EXPECT_TRUE(IsWhole(texts[0]));
  EXPECT_EQ(texts[1].text, "across");
  EXPECT_EQ(texts[1].box.right, 120 + dc.GetTextExtent("across").cx);
  EXPECT_EQ(texts[1].cell, (Rect{120, 80, 140, 90})) << "cut by the right and bottom edges of the source";
  EXPECT_EQ(DrawnTexts(bmp).size(), 3u) << "the source keeps its texts";

  // A clipped copy covers and carries only what it draws.
  CBitmap clipped;
  ASSERT_TRUE(clipped.Create(300, 200));
  CDC into(clipped);
  into.SelectFont(font);
  into.TextOut(5, 5, "kept");
  into.IntersectClip({100, 0, 300, 200});
  into.BitBlt(0, 0, 200, 100, dc, 0, 0);
  texts = DrawnTexts(clipped);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, "kept") << "outside the clip: not painted over";
  EXPECT_EQ(texts[1].text, "across");
  EXPECT_EQ(texts[1].cell.left, 100);
  EXPECT_EQ(texts[2].text, "outside");
}

TEST_F(TextRecordTest, OnlyTheDrawnPartOfATextIsItsCellItsBoxStaysWhole) {
  dc.IntersectClip({100, 0, 200, 100});
  dc.TextOut(10, 5, "clipped");
  dc.TextOut(90, 50, "partly");
  SetTextRecording(false);
  dc.TextOut(120, 5, "off");
  std::vector<DrawnText> texts = DrawnTexts(bmp);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "partly");
  EXPECT_EQ(texts[0].origin, (Point{90, 50}));
  const Rect whole{90, 50, 90 + dc.GetTextExtent("partly").cx, 50 + font.Height()};
  EXPECT_EQ(texts[0].cell, (Rect{100, whole.top, whole.right, whole.bottom}));
  EXPECT_EQ(texts[0].box, whole);
  EXPECT_FALSE(IsWhole(texts[0]));
  dc.FillSolidRect({0, 0, 200, 55}, kTextBack);
  texts = DrawnTexts(bmp);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].cell.top, 55) << "covered at the top";
  EXPECT_EQ(texts[0].box, whole);
}

// A window that paints one text in its client area.
class TextWindow : public CWnd {
 protected:
  void OnPaint(CDC& dc) override {
    dc.SetBkMode(BkMode::Transparent);
    dc.TextOut(4, 6, "window text");
  }
};

TEST_F(TextRecordTest, AWindowReadsItsTextsInClientCoordinates) {
  TextWindow wnd;
  ASSERT_TRUE(wnd.CreateWindow(nullptr, {100, 50, 300, 150}, WS_VISIBLE, 1));
  wnd.SetFont(font);
  Pump();
  std::vector<DrawnText> texts = DrawnTexts(wnd);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "window text");
  EXPECT_EQ(texts[0].origin, (Point{4, 6}));
  wnd.ShowWindow(false);
  Pump();
  EXPECT_TRUE(DrawnTexts(wnd).empty()) << "the screen behind painted over it";
}

}  // namespace
}  // namespace gui
