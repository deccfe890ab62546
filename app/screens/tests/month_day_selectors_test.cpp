// The shared month and day selectors over hand-made folders: which names give entries, in what
// order, the placeholders, the digits rebuilt from entry texts and the case-blind file look-up.
#include "screens/review/month_day_selectors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/desktop.h"
#include "gui_fixture.h"
#include "review_test_support.h"
#include "temp_folder.h"

namespace {

using reviewtest::Put;

std::vector<std::string> Entries(const CComboBoxExtend& box) {
  std::vector<std::string> texts;
  for (int i = 0; i < box.GetCount(); ++i) texts.push_back(box.GetLBText(i));
  return texts;
}

class MonthDaySelectorsTest : public gui::test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(m_Screen.CreateWindow(nullptr, {0, 0, 640, 480}, gui::WS_VISIBLE, 0));
    ASSERT_TRUE(m_Box.CreateWindow(&m_Screen, {50, 20, 170, 50}, gui::WS_CHILD | gui::WS_VISIBLE, 1387));
    m_Box.Initialize(5);
  }
  void TearDown() override {
    m_Screen.DestroyWindow();
    GuiTest::TearDown();
  }
  void Files(const std::vector<std::string>& names) {
    for (const std::string& name : names) Put(m_Folder / name);
  }

  TempFolder m_Folder{"selectors-"};
  gui::CWnd m_Screen;
  CComboBoxExtend m_Box;
};

TEST_F(MonthDaySelectorsTest, MonthEntriesComeOnceFromTwelveCharacterNamesOfTheExtension) {
  Files({"20240416.soe", "20240417.SOE", "20231231.soe", "2024041.soe", "20240501.tmp", "20240601.soex", "20250102.Soe",
         "abcdefgh.soe"});
  std::filesystem::create_directories(m_Folder / "20240801.soe");  // a folder is no file
  EXPECT_EQ(FillMonthEntries(m_Box, m_Folder.Path(), ".soe"), 4);
  EXPECT_EQ(Entries(m_Box), (std::vector<std::string>{"2023年12月", "2024年04月", "2025年01月", "abcd年ef月"}));
}

TEST_F(MonthDaySelectorsTest, MonthFillEmptiesTheBoxAndTellsAnUnlistableFolder) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    int result;
  };
  const Case cases[] = {
      {"missing folder", {}, -1},
      {"only strays", {"20240419.tmp", "note.txt"}, 0},
      {"other extension", {"20240419.soe"}, 0},
      {"statistics day", {"20240419.PQS"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder("selectors-");
    for (const std::string& name : c.files) Put(folder / name);
    const std::string path = c.files.empty() ? folder / "absent/" : folder.Path();
    m_Box.ResetContent();
    m_Box.AddString("old");
    EXPECT_EQ(FillMonthEntries(m_Box, path, ".pqs"), c.result);
    EXPECT_EQ(m_Box.GetCount(), c.result < 0 ? 0 : c.result);
  }
  TempFolder empty("selectors-");
  EXPECT_EQ(FillMonthEntries(m_Box, empty.Path(), ".soe"), -1);
}

TEST_F(MonthDaySelectorsTest, DayEntriesListTheMonthsNamesInNameOrderWithoutAnExtensionTest) {
  Files({"20240417.soe", "20240402.soe", "20240419.tmp", "20240501.soe", "2024041.soe", "20240416.SOE"});
  std::filesystem::create_directories(m_Folder / "20240418.soe");
  struct Case {
    std::string monthKey, leading;
    int matched;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"202404", "", 6, {"02日", "1.日", "16日", "17日", "19日"}},
      {"202404", "请选择天", 6, {"请选择天", "02日", "1.日", "16日", "17日", "19日"}},
      {"202405", "请选择天", 1, {"请选择天", "01日"}},
      {"202406", "请选择天", 0, {kNoDayEntry}},
      {"202406", "", 0, {kNoDayEntry}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.monthKey + c.leading);
    EXPECT_EQ(FillDayEntries(m_Box, m_Folder.Path(), c.monthKey, c.leading), c.matched);
    EXPECT_EQ(Entries(m_Box), c.entries);
  }
}

TEST_F(MonthDaySelectorsTest, DigitsAreRebuiltFromTheEntryTextsAndCutAtTheirEnds) {
  struct Case {
    std::string month, day, monthKey, dayName;
  };
  const Case cases[] = {
      {"2016年04月", "09日", "201604", "20160409"},
      {"2024年12月", "31日", "202412", "20241231"},
      {"abcd年ef月", "1.日", "abcdef", "abcdef1."},
      {"2024年", "5", "2024", "20245"},
      {"", "", "", ""},
      {"没有越限告警", "--------", "没有越限警", "没有越限警--"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MonthKeyOf(c.month), c.monthKey) << c.month;
    EXPECT_EQ(DayNameOf(c.month, c.day), c.dayName) << c.month << c.day;
  }
}

TEST_F(MonthDaySelectorsTest, DayFileIsFoundWhateverTheCaseOfItsName) {
  Files({"20240416.soe", "20240417.SOE", "20240419.tmp"});
  std::filesystem::create_directories(m_Folder / "20240418.soe");
  struct Case {
    const char* day;
    const char* found;
  };
  const Case cases[] = {{"20240416", "20240416.soe"},
                        {"20240417", "20240417.SOE"},
                        {"20240418", ""},
                        {"20240419", ""},
                        {"2024041*", ""},
                        {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(FindDayFile(m_Folder.Path(), c.day, ".soe"), c.found) << c.day;
  EXPECT_EQ(FindDayFile(m_Folder / "absent/", "20240416", ".soe"), "");
}

TEST_F(MonthDaySelectorsTest, SkinIsTheReviewScreensOne) {
  SkinDaySelector(m_Box);
  const CComboSkin& skin = m_Box.Skin();
  EXPECT_EQ(skin.headBitmap, "res\\comboboxHead1.bmp");
  const gui::Color expected[12] = {gui::Rgb(46, 60, 71),  gui::Rgb(197, 204, 208), gui::Rgb(62, 83, 98),
                                   gui::Rgb(62, 83, 98),  gui::Rgb(62, 83, 98),    gui::Rgb(37, 49, 58),
                                   gui::Rgb(70, 94, 113), gui::Rgb(255, 255, 255), gui::Rgb(37, 49, 58),
                                   gui::Rgb(37, 49, 58),  gui::Rgb(20, 27, 32),    gui::Rgb(255, 255, 255)};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(skin.words[i], expected[i]) << i;
}

}  // namespace
