// Texts that the screens draw over our pictures can be read: the contrast ratio between the text
// colour and every pixel under the text line is at least 4.5.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "contrast.h"
#include "generated_pictures.h"
#include "gui/bmp.h"
#include "gui/dc.h"

namespace {

using gui::Color;
using gui::Rect;
using gui::Rgb;
using gui::Size;

TEST(Contrast, MatchesTheStandardsFigures) {
  struct Case {
    Color a, b;
    double ratio;
  };
  // Ratios as the WCAG 2 documents and checkers give them.
  const Case cases[] = {
      {Rgb(0, 0, 0), Rgb(255, 255, 255), 21.0},       {Rgb(118, 118, 118), Rgb(255, 255, 255), 4.54},
      {Rgb(119, 119, 119), Rgb(255, 255, 255), 4.48}, {Rgb(0, 0, 255), Rgb(255, 255, 255), 8.59},
      {Rgb(255, 0, 0), Rgb(255, 255, 255), 4.00},     {Rgb(40, 50, 60), Rgb(40, 50, 60), 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(look::ContrastRatio(c.a, c.b), c.ratio, 0.005) << int(c.a.r) << "," << int(c.a.g) << "," << int(c.a.b);
    EXPECT_DOUBLE_EQ(look::ContrastRatio(c.a, c.b), look::ContrastRatio(c.b, c.a));
  }
}

TEST(Contrast, TheWorstPixelUnderTheRectangleCounts) {
  gui::CBitmap picture;
  ASSERT_TRUE(picture.Create(10, 10));
  gui::CDC dc(picture);
  dc.FillSolidRect({0, 0, 10, 10}, Rgb(255, 255, 255));
  picture.SetPixel(7, 7, Rgb(0, 0, 0));
  EXPECT_DOUBLE_EQ(look::LowestContrast(picture, {0, 0, 7, 7}, Rgb(0, 0, 0)), 21.0);
  EXPECT_DOUBLE_EQ(look::LowestContrast(picture, {5, 5, 20, 20}, Rgb(0, 0, 0)), 1.0);
  EXPECT_DOUBLE_EQ(look::LowestContrast(picture, {-5, -5, 0, 0}, Rgb(0, 0, 0)), 21.0);
}

// A text that a screen draws over part of one of our pictures.
struct TextOverPicture {
  const char* what;
  const char* picture;
  Rect look;     // the part of the picture the screen draws from
  Size placed;   // the size that part is stretched to
  Rect text;     // the text rectangle, in placed coordinates
  bool centred;  // the line is centred vertically in `text`, else it starts at its top
  Color colour;
  int fontHeight, fontWeight;
};

constexpr Color kDefaultText = Rgb(0, 0, 0);

const TextOverPicture kTexts[] = {
    {"splash progress texts",
     "screenSplash.bmp",
     {0, 0, 640, 480},
     {640, 480},
     {0, 400, 640, 420},
     false,
     kDefaultText,
     20,
     400},
    {"open settings tab", "pushbutton.bmp", {0, 0, 50, 38}, {90, 38}, {0, 0, 90, 38}, true, Rgb(69, 165, 252), 20, 400},
    {"other settings tabs",
     "pushbutton.bmp",
     {50, 0, 100, 40},
     {90, 38},
     {0, 0, 90, 38},
     true,
     Rgb(232, 235, 237),
     20,
     400},
    {"file list header", "bgtitle.bmp", {0, 0, 525, 32}, {60, 32}, {0, 0, 60, 32}, true, kDefaultText, 20, 400},
    {"harmonic table header", "bgtitle.bmp", {0, 0, 525, 32}, {35, 38}, {0, 0, 35, 38}, true, kDefaultText, 20, 400},
    {"harmonic title-row buttons",
     "bgtitle.bmp",
     {0, 0, 525, 32},
     {525, 32},
     {50, 5, 510, 25},
     false,
     Rgb(12, 14, 16),
     18,
     400},
};

// Where the text line lies in the picture: the line of the font in the text rectangle, scaled back
// from the placed size to the part of the picture it comes from.
Rect LineInPicture(const TextOverPicture& t, int lineHeight) {
  int top = t.centred ? t.text.top + (t.text.Height() - lineHeight) / 2 : t.text.top;
  Rect line{t.text.left, std::max(top, t.text.top), t.text.right, std::min(top + lineHeight, t.text.bottom)};
  double sx = double(t.look.Width()) / t.placed.cx, sy = double(t.look.Height()) / t.placed.cy;
  return {t.look.left + int(std::floor(line.left * sx)), t.look.top + int(std::floor(line.top * sy)),
          t.look.left + int(std::ceil(line.right * sx)), t.look.top + int(std::ceil(line.bottom * sy))};
}

TEST(TextOverPictures, EveryTextIsLegible) {
  const std::string& res = GeneratedPictures();
  ASSERT_FALSE(res.empty());
  for (const TextOverPicture& t : kTexts) {
    std::string error;
    gui::CBitmap picture = gui::LoadBmp(res + "/" + t.picture, &error);
    ASSERT_FALSE(picture.IsNull()) << t.picture << ": " << error;
    gui::CFont font;
    ASSERT_TRUE(font.Create(t.fontHeight, t.fontWeight, gui::kUiFaceName));
    Rect line = LineInPicture(t, font.Height());
    EXPECT_GE(look::LowestContrast(picture, line, t.colour), look::kMinContrast) << t.what << " over " << t.picture;
  }
}

}  // namespace
