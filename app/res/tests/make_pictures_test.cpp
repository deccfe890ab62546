// The generator draws every picture the program loads, at the sizes the screens rely on.
#include <gtest/gtest.h>

#include <string>

#include "generated_pictures.h"
#include "gui/bmp.h"

namespace {

TEST(MakePictures, DrawsEveryPictureAtItsSize) {
  const std::string& out = GeneratedPictures();
  ASSERT_FALSE(out.empty()) << "the generator failed";
  struct Case {
    const char* path;
    int w, h;
  };
  const Case cases[] = {
      {"screenSplash.bmp", 640, 480},
      {"naviItems/bkgnd.bmp", 114, 447},
      {"naviItems/item1-n.bmp", 114, 32},
      {"naviItems/item1-s.bmp", 114, 32},
      {"naviItems/item1-b.bmp", 114, 32},
      {"naviItems/item10subitem3-b.bmp", 114, 26},
      {"naviItems/RelaySetting-s.bmp", 114, 26},
      {"networkConnect/connBoth.bmp", 24, 24},
      {"networkConnect/disconnect.bmp", 24, 24},
      {"comboboxHead.bmp", 26, 26},
      {"comboboxHead1.bmp", 26, 26},
      {"listctrl/HorizontalScrollBarLeftArrow.bmp", 18, 18},
      {"listctrl/VerticleScrollbarBottom.bmp", 18, 18},
      {"HorizontalScrollBarThumb.bmp", 18, 18},
      {"listctrl/VerticleScrollBarThumb.bmp", 16, 18},
      {"bgtitle.bmp", 525, 32},
      {"pushbutton.bmp", 100, 40},
      {"filemanager/filereback.bmp", 40, 25},
      {"filemanager/filereback2.bmp", 40, 25},
      {"filemanager/filemanager.bmp", 60, 32},
      {"phasor/colockwise.bmp", 24, 24},
      {"wireConnect/16-18-28.bmp", 500, 300},
      {"wireConnect/16-19-02.bmp", 500, 300},
      {"wireConnect/16-18-53_2.bmp", 100, 150},
      {"builtin/bitmap281.bmp", 14, 14},
      {"builtin/icon282.bmp", 32, 32},
  };
  for (const Case& c : cases) {
    std::string error;
    gui::CBitmap bmp = gui::LoadBmp(out + "/" + c.path, &error);
    ASSERT_FALSE(bmp.IsNull()) << c.path << ": " << error;
    EXPECT_EQ(bmp.GetSize(), (gui::Size{c.w, c.h})) << c.path;
  }
}

// Around their sign, pictures show what the screens expect there: the transparent colour the
// screen copies them with, or the colour of the place they are copied onto whole.
TEST(MakePictures, CornersFitWhereThePicturesAreDrawn) {
  const std::string& out = GeneratedPictures();
  ASSERT_FALSE(out.empty()) << "the generator failed";
  struct Case {
    const char* path;
    gui::Color corner;
  };
  constexpr gui::Color kMagenta = gui::Rgb(255, 0, 255), kBlack = gui::Rgb(0, 0, 0);
  constexpr gui::Color kMessageBand = gui::Rgb(67, 73, 78), kPhasorBackground = gui::Rgb(12, 14, 16);
  constexpr gui::Color kSettingsPage = gui::Rgb(49, 57, 66);
  const Case cases[] = {
      {"builtin/bitmap271.bmp", kMagenta},          {"builtin/bitmap269.bmp", kMagenta},
      {"builtin/bitmap270.bmp", kMagenta},          {"builtin/bitmap281.bmp", kMagenta},
      {"networkConnect/connBoth.bmp", kBlack},      {"networkConnect/disconnect.bmp", kBlack},
      {"builtin/icon268.bmp", kMessageBand},        {"builtin/icon269.bmp", kMessageBand},
      {"builtin/icon270.bmp", kMessageBand},        {"builtin/icon282.bmp", kMessageBand},
      {"phasor/colockwise.bmp", kPhasorBackground}, {"phasor/uncolockwise.bmp", kPhasorBackground},
      {"wireConnect/16-18-28.bmp", kSettingsPage},  {"wireConnect/16-18-40_1.bmp", kSettingsPage},
  };
  for (const Case& c : cases) {
    gui::CBitmap bmp = gui::LoadBmp(out + "/" + c.path);
    ASSERT_FALSE(bmp.IsNull()) << c.path;
    gui::Size s = bmp.GetSize();
    for (gui::Point p :
         {gui::Point{0, 0}, gui::Point{s.cx - 1, 0}, gui::Point{0, s.cy - 1}, gui::Point{s.cx - 1, s.cy - 1}})
      EXPECT_EQ(bmp.GetPixel(p.x, p.y), c.corner) << c.path << " at " << p.x << "," << p.y;
  }
}

}  // namespace
