// Raster rules of the device context, checked pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "gui/bmp.h"
#include "gui/dc.h"

namespace gui {
namespace {

constexpr Color kWhite = Rgb(255, 255, 255), kInk = Rgb(200, 0, 0), kFill = Rgb(0, 0, 150);

class DcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bmp.Create(80, 60));
    dc.SelectBitmap(bmp);
    dc.FillSolidRect({0, 0, 80, 60}, kWhite);
  }
  Color At(int x, int y) const { return bmp.GetPixel(x, y); }
  CBitmap bmp;
  CDC dc;
};

TEST_F(DcTest, LinesExcludeTheirEndPointAndWidthZeroIsOnePixel) {
  struct Case {
    int width;
    Point from, to;
    std::vector<Point> set, clear;
  };
  const Case cases[] = {
      {1, {2, 5}, {8, 5}, {{2, 5}, {7, 5}}, {{8, 5}, {1, 5}, {2, 4}, {2, 6}}},
      {0, {2, 5}, {8, 5}, {{2, 5}, {7, 5}}, {{8, 5}, {2, 4}, {2, 6}}},
      {1, {10, 10}, {10, 20}, {{10, 10}, {10, 19}}, {{10, 20}, {11, 15}}},
      {1, {20, 20}, {25, 25}, {{20, 20}, {24, 24}}, {{25, 25}, {21, 20}}},
      {1, {30, 30}, {30, 30}, {}, {{30, 30}}},
      {2, {2, 40}, {12, 40}, {{2, 40}, {2, 41}, {11, 41}, {12, 41}}, {{13, 40}, {2, 39}, {2, 42}}},
  };
  for (const Case& c : cases) {
    SetUp();
    dc.SelectPen(CPen::Solid(kInk, c.width));
    dc.MoveTo(c.from.x, c.from.y);
    dc.LineTo(c.to.x, c.to.y);
    for (Point p : c.set) EXPECT_EQ(At(p.x, p.y), kInk) << "width " << c.width << " at " << p.x << "," << p.y;
    for (Point p : c.clear) EXPECT_EQ(At(p.x, p.y), kWhite) << "width " << c.width << " at " << p.x << "," << p.y;
  }
}

TEST_F(DcTest, DashesHaveFixedLengthsAlongTheLine) {
  dc.SelectPen(CPen::Dashed(kInk, PenStyle::Dash));
  dc.MoveTo(0, 3);
  dc.LineTo(79, 3);
  for (int x = 0; x < 79; ++x) EXPECT_EQ(At(x, 3) == kInk, x % 24 < 18) << "dash at " << x;
  dc.SelectPen(CPen::Dashed(kInk, PenStyle::Dot));
  dc.MoveTo(0, 8);
  dc.LineTo(20, 8);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(At(x, 8) == kInk, x % 6 < 3) << "dot at " << x;
}

TEST_F(DcTest, DashGapsTakeTheBackgroundColourOnlyInOpaqueMode) {
  constexpr Color kGap = Rgb(1, 0, 0);
  struct Case {
    BkMode mode;
    PenStyle style;
    int on, period;
    Color gap;
  };
  const Case cases[] = {
      {BkMode::Opaque, PenStyle::Dash, 18, 24, kGap},
      {BkMode::Opaque, PenStyle::Dot, 3, 6, kGap},
      {BkMode::Transparent, PenStyle::Dash, 18, 24, kFill},
      {BkMode::Transparent, PenStyle::Dot, 3, 6, kFill},
  };
  for (const Case& c : cases) {
    dc.FillSolidRect({0, 0, 80, 60}, kFill);
    dc.SetBkColor(kGap);
    dc.SetBkMode(c.mode);
    dc.SelectPen(CPen::Dashed(kInk, c.style));
    dc.MoveTo(0, 30);
    dc.LineTo(60, 30);
    for (int x = 0; x < 60; ++x) ASSERT_EQ(At(x, 30), x % c.period < c.on ? kInk : c.gap) << "at " << x;
    EXPECT_EQ(At(60, 30), kFill) << "the end point stays out";
    EXPECT_EQ(At(10, 31), kFill);
  }
}

TEST_F(DcTest, ShapesFillTheirBoxWithoutRightAndBottomEdges) {
  dc.SelectPen(CPen::Solid(kInk));
  dc.SelectBrush(CBrush::Solid(kFill));
  dc.Rectangle({10, 10, 20, 16});
  EXPECT_EQ(At(10, 10), kInk);
  EXPECT_EQ(At(19, 15), kInk);
  EXPECT_EQ(At(15, 12), kFill);
  EXPECT_EQ(At(20, 12), kWhite);
  EXPECT_EQ(At(15, 16), kWhite);

  dc.Ellipse({30, 10, 50, 30});
  EXPECT_EQ(At(40, 20), kFill);   // centre
  EXPECT_EQ(At(30, 10), kWhite);  // corner of the box stays outside the ellipse
  EXPECT_EQ(At(40, 10), kInk);    // top of the outline
  EXPECT_EQ(At(40, 30), kWhite);  // bottom edge of the box is outside
  EXPECT_EQ(At(40, 29), kInk);

  dc.SelectBrush(CBrush::Hollow());
  dc.RoundRect({55, 10, 75, 30}, 6, 6);
  EXPECT_EQ(At(65, 20), kWhite);  // hollow brush leaves the inside
  EXPECT_EQ(At(65, 10), kInk);
  EXPECT_EQ(At(55, 10), kWhite);  // rounded corner
  EXPECT_EQ(At(75, 20), kWhite);
}

TEST_F(DcTest, PolygonFillsPixelCentresInsideAndOutlinesItsEdges) {
  dc.SelectPen(CPen::Null());
  dc.SelectBrush(CBrush::Solid(kFill));
  dc.Polygon({{10, 10}, {30, 10}, {10, 30}});  // right triangle
  EXPECT_EQ(At(12, 12), kFill);
  EXPECT_EQ(At(25, 25), kWhite);
  EXPECT_EQ(At(9, 15), kWhite);
  dc.SelectPen(CPen::Solid(kInk));
  dc.SelectBrush(CBrush::Hollow());
  dc.Polygon({{40, 10}, {60, 10}, {60, 30}});
  EXPECT_EQ(At(50, 10), kInk);
  EXPECT_EQ(At(60, 20), kInk);
  EXPECT_EQ(At(50, 20), kInk);  // the diagonal closing edge
  EXPECT_EQ(At(55, 12), kWhite);
}

TEST_F(DcTest, ClipLimitsEveryKindOfDrawing) {
  dc.SetOrigin(10, 10);
  dc.SetClipRects({{0, 0, 5, 5}});
  dc.FillSolidRect({-10, -10, 50, 50}, kFill);
  dc.SelectPen(CPen::Solid(kInk));
  dc.MoveTo(0, 20);
  dc.LineTo(40, 20);
  EXPECT_EQ(At(10, 10), kFill);
  EXPECT_EQ(At(14, 14), kFill);
  EXPECT_EQ(At(15, 14), kWhite);
  EXPECT_EQ(At(9, 9), kWhite);
  EXPECT_EQ(At(20, 30), kWhite);
}

TEST_F(DcTest, BlitsCopyStretchAndSkipTheColourKey) {
  CBitmap src;
  ASSERT_TRUE(src.Create(4, 2));
  CDC sdc(src);
  sdc.FillSolidRect({0, 0, 2, 2}, Rgb(255, 0, 255));  // key colour on the left half
  sdc.FillSolidRect({2, 0, 4, 2}, kInk);
  dc.BitBlt(0, 0, 4, 2, sdc, 0, 0);
  EXPECT_EQ(At(0, 0), Rgb(255, 0, 255));
  EXPECT_EQ(At(3, 1), kInk);
  dc.StretchBlt(10, 10, 8, 4, sdc, 0, 0, 4, 2);
  EXPECT_EQ(At(13, 13), Rgb(255, 0, 255));
  EXPECT_EQ(At(14, 10), kInk);
  EXPECT_EQ(At(17, 13), kInk);
  EXPECT_EQ(At(18, 13), kWhite);
  dc.TransparentBlt(30, 30, 4, 2, sdc, 0, 0, 4, 2, Rgb(255, 0, 255));
  EXPECT_EQ(At(30, 30), kWhite);
  EXPECT_EQ(At(32, 30), kInk);
  // Overlapping copy inside one bitmap reads the source before writing.
  dc.BitBlt(1, 0, 4, 2, dc, 0, 0);
  EXPECT_EQ(At(1, 0), Rgb(255, 0, 255));
  EXPECT_EQ(At(4, 0), kInk);
}

// Each transfer on a white bitmap from a 4 x 2 source (left half the key colour, right half
// ink): which destination pixels take the key colour, which the ink and which stay white.
TEST_F(DcTest, BlitsWriteOnlyInsideTheClipAndTheSource) {
  CBitmap src;
  ASSERT_TRUE(src.Create(4, 2));
  CDC sdc(src);
  sdc.FillSolidRect({0, 0, 2, 2}, Rgb(255, 0, 255));
  sdc.FillSolidRect({2, 0, 4, 2}, kInk);
  struct Case {
    const char* name;
    std::function<void()> draw;
    std::vector<Point> key, ink, white;
  };
  const Case cases[] = {
      {"source partly outside its bitmap",
       [&] { dc.BitBlt(10, 10, 4, 2, sdc, 2, -1); },
       {},
       {{10, 11}, {11, 11}},
       {{10, 10}, {12, 11}, {13, 11}}},
      {"clipped to two rectangles",
       [&] {
         dc.SetClipRects({{10, 10, 12, 11}, {13, 11, 20, 12}});
         dc.BitBlt(10, 10, 4, 2, sdc, 0, 0);
       },
       {{10, 10}, {11, 10}},
       {{13, 11}},
       {{12, 10}, {13, 10}, {10, 11}, {12, 11}}},
      {"stretched with colour key",
       [&] { dc.TransparentBlt(10, 10, 8, 4, sdc, 0, 0, 4, 2, Rgb(255, 0, 255)); },
       {},
       {{14, 10}, {17, 13}},
       {{13, 13}, {10, 10}, {18, 13}, {14, 14}}},
      {"shrunk", [&] { dc.StretchBlt(10, 10, 2, 1, sdc, 0, 0, 4, 2); }, {{10, 10}}, {{11, 10}}, {{12, 10}, {10, 11}}},
      {"origin moved",
       [&] {
         dc.SetOrigin(5, 5);
         dc.BitBlt(5, 5, 4, 2, sdc, 0, 0);
       },
       {{10, 10}},
       {{13, 11}},
       {{5, 5}, {14, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dc.SetOrigin(0, 0);
    dc.SetClipRects({{0, 0, 80, 60}});
    dc.FillSolidRect({0, 0, 80, 60}, kWhite);
    c.draw();
    for (Point p : c.key) EXPECT_EQ(At(p.x, p.y), Rgb(255, 0, 255)) << p.x << "," << p.y;
    for (Point p : c.ink) EXPECT_EQ(At(p.x, p.y), kInk) << p.x << "," << p.y;
    for (Point p : c.white) EXPECT_EQ(At(p.x, p.y), kWhite) << p.x << "," << p.y;
  }
}

TEST_F(DcTest, OverlappingCopiesWithinOneBitmapReadBeforeWriting) {
  auto colour = [](int x, int y) { return Rgb(uint8_t(x * 10), uint8_t(y * 10), 0); };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) dc.SetPixel(x, y, colour(x, y));
  dc.BitBlt(0, 1, 8, 7, dc, 0, 0);  // down by one row
  dc.BitBlt(1, 0, 7, 8, dc, 0, 0);  // right by one column
  for (int y = 1; y < 8; ++y)
    for (int x = 1; x < 8; ++x) EXPECT_EQ(At(x, y), colour(x - 1, y - 1)) << x << "," << y;
  dc.StretchBlt(0, 0, 8, 8, dc, 0, 0, 4, 4);  // doubled onto itself
  EXPECT_EQ(At(7, 7), colour(2, 2));
  EXPECT_EQ(At(2, 2), colour(0, 0));
}

TEST_F(DcTest, GradientAndPatternBrush) {
  dc.GradientFill({0, 0, 10, 11}, Rgb(0, 0, 0), Rgb(0, 0, 200), true);
  EXPECT_EQ(At(5, 0), Rgb(0, 0, 0));
  EXPECT_EQ(At(5, 5), Rgb(0, 0, 100));
  EXPECT_EQ(At(5, 10), Rgb(0, 0, 200));
  CBitmap pattern;
  ASSERT_TRUE(pattern.Create(2, 1));
  pattern.SetPixel(0, 0, kInk);
  pattern.SetPixel(1, 0, kFill);
  dc.SetOrigin(21, 0);  // the pattern is tiled from the context origin
  dc.FillRect({0, 20, 6, 22}, CBrush::Pattern(pattern));
  EXPECT_EQ(At(21, 20), kInk);
  EXPECT_EQ(At(22, 21), kFill);
  EXPECT_EQ(At(25, 20), kInk);
}

TEST_F(DcTest, TextSitsInItsCellWithTheFontsAscentAsBaseline) {
  CFont font;
  ASSERT_TRUE(font.Create(20, 400, kUiFaceName));
  EXPECT_EQ(font.ResolvedFamily(), "WenQuanYi Micro Hei");
  EXPECT_EQ(font.Height(), 20);
  dc.SelectFont(font);
  Size ext = dc.GetTextExtent("H");
  EXPECT_EQ(ext.cy, 20);
  EXPECT_GT(ext.cx, 4);
  EXPECT_EQ(dc.GetTextExtent("HH").cx, 2 * ext.cx);
  EXPECT_GT(dc.GetTextExtent("电压").cx, dc.GetTextExtent("H").cx * 2);
  dc.SetTextColor(kInk);
  dc.SetBkMode(BkMode::Transparent);
  dc.TextOut(10, 10, "H");
  // 'H' stands on the baseline: ink in the row just above it, none below it.
  int baseline = 10 + font.Ascent();
  auto rowHasInk = [&](int y) {
    for (int x = 10; x < 10 + ext.cx; ++x)
      if (At(x, y) == kInk) return true;
    return false;
  };
  EXPECT_TRUE(rowHasInk(baseline - 1));
  EXPECT_FALSE(rowHasInk(baseline));
  EXPECT_FALSE(rowHasInk(9));
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x)
      if (At(x, y) != kWhite) {
        ASSERT_EQ(At(x, y), kInk) << "antialiased pixel at " << x << "," << y;
      }

  // DrawText: centred, single line, and measuring with DT_CALCRECT.
  Rect calc{0, 0, 0, 0};
  dc.DrawText("电压", &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(calc.Width(), dc.GetTextExtent("电压").cx);
  EXPECT_EQ(calc.Height(), 20);
  Rect wrap{0, 0, ext.cx * 3, 0};
  dc.DrawText("HH HH HH", &wrap, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(wrap.Height(), 60);
}

// A text too wide for its place keeps its face, height and glyph rows, and is drawn narrowed to
// the width, no narrower than it needs.
TEST(Fonts, FittedFontsNarrowAWideTextToItsWidth) {
  CFont font;
  ASSERT_TRUE(font.Create(20, 400, kUiFaceName));
  const std::string text = "没有越限告警";
  CBitmap canvas;
  ASSERT_TRUE(canvas.Create(200, 40));
  CDC dc(canvas);
  dc.SetTextColor(kInk);
  dc.SetBkMode(BkMode::Transparent);
  // The columns and rows the text sets, drawn at (0, 0) in `f`.
  auto inkOf = [&](const CFont& f) {
    dc.FillSolidRect({0, 0, 200, 40}, kWhite);
    dc.SelectFont(f);
    dc.TextOut(0, 0, text);
    Rect ink{200, 40, 0, 0};
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x)
        if (canvas.GetPixel(x, y) == kInk)
          ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1), std::max(ink.bottom, y + 1)};
    return ink;
  };
  dc.SelectFont(font);
  const int natural = dc.GetTextExtent(text).cx;
  const Rect naturalInk = inkOf(font);
  EXPECT_TRUE(FitFont(font, text, natural) == font) << "a text that fits keeps its font";
  for (int width : {natural - 9, natural * 3 / 4, natural / 2}) {
    const CFont fitted = FitFont(font, text, width);
    ASSERT_FALSE(fitted.IsNull()) << width;
    EXPECT_EQ(fitted.Height(), font.Height());
    EXPECT_EQ(fitted.Ascent(), font.Ascent());
    EXPECT_EQ(fitted.ResolvedFamily(), font.ResolvedFamily());
    dc.SelectFont(fitted);
    EXPECT_LE(dc.GetTextExtent(text).cx, width);
    // Hinted advances are whole pixels: each glyph may end up to a pixel narrower than needed.
    EXPECT_GE(dc.GetTextExtent(text).cx, width - 6) << "narrowed more than it needs";
    const Rect ink = inkOf(fitted);
    EXPECT_LE(ink.right, width) << width;
    EXPECT_EQ(ink.top, naturalInk.top) << width;
    EXPECT_EQ(ink.bottom, naturalInk.bottom) << width;
  }
}

TEST(Fonts, AddedFontFilesResolveByTheirFamily) {
  const std::string led = "/usr/share/fonts/truetype/dseg/DSEG14Modern-Italic.ttf";
  EXPECT_EQ(AddFontFile("/nonexistent/font.ttf"), 0);
  ASSERT_EQ(AddFontFile(led), 1);
  CFont font;
  ASSERT_TRUE(font.Create(20, 400, "DSEG14 Modern", true));
  EXPECT_EQ(font.ResolvedFamily(), "DSEG14 Modern");
  EXPECT_EQ(RemoveFontFile(led), 1);
  EXPECT_EQ(RemoveFontFile(led), 0);
}

TEST(Bmp, RoundTripsAndRejectsMalformedFiles) {
  CBitmap bmp;
  ASSERT_TRUE(bmp.Create(3, 2));
  bmp.SetPixel(0, 0, Rgb(1, 2, 3));
  bmp.SetPixel(2, 1, Rgb(250, 128, 7));
  std::vector<uint8_t> file = EncodeBmp(bmp);
  std::string error;
  CBitmap back = DecodeBmp(file, &error);
  ASSERT_FALSE(back.IsNull()) << error;
  EXPECT_EQ(back.GetSize(), (Size{3, 2}));
  EXPECT_EQ(back.GetPixel(0, 0), Rgb(1, 2, 3));
  EXPECT_EQ(back.GetPixel(2, 1), Rgb(250, 128, 7));
  const std::vector<std::function<void(std::vector<uint8_t>&)>> breakers = {
      [](auto& f) { f.resize(20); },
      [](auto& f) { f[0] = 'X'; },
      [](auto& f) { f.resize(f.size() - 1); },
      [](auto& f) { f[28] = 16; },  // 16 bits per pixel
      [](auto& f) { f[30] = 1; },   // RLE compression
      [](auto& f) {
        f[18] = 0;
        f[19] = 0;
      },  // width 0
      [](auto& f) {
        f[10] = 0xFF;
        f[11] = 0xFF;
      },  // pixel data past the end
  };
  for (size_t i = 0; i < breakers.size(); ++i) {
    std::vector<uint8_t> bad = file;
    breakers[i](bad);
    EXPECT_TRUE(DecodeBmp(bad, &error).IsNull()) << "case " << i;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace gui
