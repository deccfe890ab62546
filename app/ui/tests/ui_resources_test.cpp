#include <gtest/gtest.h>

#include <filesystem>

#include "gui/bmp.h"
#include "temp_folder.h"
#include "ui/ui_resources.h"

namespace {

TEST(SplitString, CutsAtEverySeparatorKeepingEmptyParts) {
  struct Case {
    std::string text;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"192.168.1.10", {"192", "168", "1", "10"}},
      {"", {""}},
      {"1..2", {"1", "", "2"}},
      {"10.", {"10", ""}},
      {".", {"", ""}},
      {" a . b ", {" a ", " b "}},
      {"no separator", {"no separator"}},
  };
  for (const Case& c : cases) {
    int count = -1;
    std::vector<std::string> parts;
    SplitString(c.text, '.', &count, &parts);
    EXPECT_EQ(count, int(c.parts.size())) << "'" << c.text << "'";
    EXPECT_EQ(parts, c.parts) << "'" << c.text << "'";
  }
}

TEST(UiFonts, EveryFontIsTheUiFaceAtTheAskedHeight) {
  for (int height : {UI_FONT_LARGE, UI_FONT_MEDIUM, UI_FONT_SMALL}) {
    gui::CFont* font = CreateUIFont(height, "Arial", 700);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Face(), "YaHei Consolas Hybrid");
    EXPECT_EQ(font->ResolvedFamily(), "WenQuanYi Micro Hei");
    EXPECT_EQ(font->Height(), height);
    EXPECT_EQ(font->Weight(), 700);
    DeleteUIFont(font);
  }
  DeleteUIFont(nullptr);
}

TEST(UiBitmaps, LoadsBmpFilesAndReportsMissingOnes) {
  const TempFolder folder("kx-bitmaps-");
  const std::string dir = folder.Path();
  gui::CBitmap bmp;
  ASSERT_TRUE(bmp.Create(5, 4));
  bmp.SetPixel(4, 3, gui::Rgb(10, 20, 30));
  ASSERT_TRUE(gui::SaveBmp(bmp, dir + "/pic.bmp"));
  gui::CBitmap loaded = LoadDIBitmap(dir + "\\pic.bmp");
  ASSERT_FALSE(loaded.IsNull());
  EXPECT_EQ(loaded.GetPixel(4, 3), gui::Rgb(10, 20, 30));
  EXPECT_EQ(DeleteGdiObject(loaded), 1);
  EXPECT_EQ(DeleteGdiObject(loaded), 0);
  EXPECT_TRUE(LoadDIBitmap(dir + "/missing.bmp").IsNull());
}

TEST(UiBitmaps, BuiltinPicturesAreFoundByResourceId) {
  const TempFolder folder("kx-res-");
  const std::string res = folder / "res/";
  std::filesystem::create_directories(res + "builtin");
  gui::CBitmap bmp;
  ASSERT_TRUE(bmp.Create(14, 14));
  ASSERT_TRUE(gui::SaveBmp(bmp, res + "builtin/bitmap271.bmp"));
  ASSERT_TRUE(bmp.Create(32, 32));
  ASSERT_TRUE(gui::SaveBmp(bmp, res + "builtin/icon268.bmp"));
  EXPECT_EQ(LoadResourceBitmap(res, 271).GetSize(), (gui::Size{14, 14}));
  EXPECT_EQ(LoadResourceIcon(res, 268).GetSize(), (gui::Size{32, 32}));
  EXPECT_TRUE(LoadResourceBitmap(res, 268).IsNull());
}

TEST(FontCache, KeepsAddedFontsUntilCleared) {
  CFontCache& cache = CFontCache::GetInstance();
  EXPECT_EQ(&cache, &CFontCache::GetInstance());
  cache.Clear();
  FontCacheRecord large{{}, gui::kUiFaceName, UI_FONT_LARGE, 400, 0};
  FontCacheRecord bold{{}, gui::kUiFaceName, UI_FONT_SMALL, 700, 0};
  ASSERT_TRUE(cache.AddFont(&large));
  ASSERT_TRUE(cache.AddFont(&bold));
  ASSERT_TRUE(cache.AddFont(&bold));
  EXPECT_EQ(large.useCount, 1);
  EXPECT_EQ(bold.useCount, 2);
  ASSERT_FALSE(large.font.IsNull());
  EXPECT_EQ(large.font.Height(), UI_FONT_LARGE);

  EXPECT_TRUE(cache.FindFont(gui::kUiFaceName, UI_FONT_LARGE, 400) == large.font);
  struct Lookup {
    int height, weight;
    bool kept;
  };
  const Lookup lookups[] = {{UI_FONT_SMALL, 700, true}, {UI_FONT_LARGE, 700, false}, {UI_FONT_MEDIUM, 400, false}};
  for (const Lookup& l : lookups) {
    gui::CFont font = cache.FindFont(gui::kUiFaceName, l.height, l.weight);
    ASSERT_EQ(font.IsNull(), !l.kept) << l.height << "/" << l.weight;
    if (l.kept) {
      EXPECT_EQ(font.Height(), l.height);
      EXPECT_EQ(font.Weight(), l.weight);
    }
  }
  EXPECT_TRUE(cache.FindFont("Other Face", UI_FONT_LARGE, 400).IsNull());

  cache.Clear();
  EXPECT_TRUE(cache.FindFont(gui::kUiFaceName, UI_FONT_LARGE, 400).IsNull());
  EXPECT_FALSE(large.font.IsNull());  // the caller's record keeps its own font
}

}  // namespace
