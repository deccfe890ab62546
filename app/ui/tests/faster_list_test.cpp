// The owner-drawn list and the file list: row and text colours, the cell inset, the ".." picture,
// the empty list, the bitmap scroll bars following the keys, and a file manager's drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ui/faster_list_ctrl.h"
#include "foundation/module_paths.h"
#include "gui/bmp.h"
#include "gui/desktop.h"
#include "gui/text_record.h"
#include "gui_fixture.h"
#include "list_test_support.h"
#include "program_dir.h"
#include "temp_folder.h"

namespace {

using namespace gui;

constexpr Color kFastEven = Rgb(39, 40, 56), kFastOdd = Rgb(52, 53, 69), kFastBlue = Rgb(0, 0, 200);
constexpr Color kText = Rgb(193, 198, 215), kWhite = Rgb(255, 255, 255), kFastBlack = Rgb(0, 0, 0);
constexpr Color kPicture = Rgb(0, 160, 0), kPictureSelected = Rgb(200, 120, 0);

CBitmap Solid(int w, int h, Color c) {
  CBitmap b;
  b.Create(w, h);
  CDC(b).FillSolidRect({0, 0, w, h}, c);
  return b;
}

// A program directory of this process with the list's picture files.
[[maybe_unused]] const auto* const kProgramDir = kxtest::AddProgramDir("kx-list-prog-", [](const auto& dir) {
  ASSERT_EQ(GetModuleDir(), dir.Path());
  std::filesystem::create_directories(dir / "res/filemanager");
  std::filesystem::create_directories(dir / "res/listctrl");
  struct File {
    const char* path;
    int w, h;
    Color c;
  };
  const File files[] = {
      {"res/filemanager/filereback.bmp", 48, 30, kPicture},
      {"res/filemanager/filereback2.bmp", 48, 30, kPictureSelected},
      {"res/listctrl/VerticleScrollBarUpArrow.bmp", 18, 18, Rgb(90, 110, 160)},
      {"res/listctrl/VerticleScrollBarDownArrow.bmp", 18, 18, Rgb(90, 110, 160)},
      {"res/listctrl/VerticleScrollBarSpan.bmp", 18, 4, Rgb(40, 44, 60)},
      {"res/listctrl/VerticleScrollBarThumb.bmp", 16, 18, Rgb(150, 170, 210)},
      {"res/listctrl/VerticleScrollbarBottom.bmp", 18, 18, Rgb(20, 20, 20)},
      {"res/listctrl/HorizontalScrollBarLeftArrow.bmp", 18, 18, Rgb(90, 110, 160)},
      {"res/listctrl/HorizontalScrollBarRightArrow.bmp", 18, 18, Rgb(90, 110, 160)},
      {"res/listctrl/HorizontalScrollBarSpan.bmp", 4, 18, Rgb(40, 44, 60)},
      {"res/HorizontalScrollBarThumb.bmp", 18, 18, Rgb(150, 170, 210)},
  };
  for (const File& f : files) ASSERT_TRUE(SaveBmp(Solid(f.w, f.h, f.c), dir / f.path));
});

constexpr Rect kFastListRect{20, 20, 420, 260};  // 400 x 240

class FileListTest : public test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(screen.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
    ASSERT_TRUE(list.CreateWindow(&screen, kFastListRect,
                                  WS_CHILD | WS_VISIBLE | LVS_OWNERDRAWFIXED | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 301));
    list.CreateScrollBars();
    list.SetItemHeight(25);
    list.SetHeaderHeight(32);
    const int widths[] = {200, 60, 77, 172};
    const char* captions[] = {"文件名", "类型", "大小", "修改时间"};
    for (int c = 0; c < 4; ++c) list.InsertColumn(c, face, captions[c], widths[c]);
    list.ResetFonts();
    list.SetColumnIndex(0);
    Pump();
  }
  void TearDown() override {
    screen.DestroyWindow();
    GuiTest::TearDown();
  }
  void Rows(const std::vector<std::vector<std::string>>& rows) {
    for (size_t r = 0; r < rows.size(); ++r) {
      list.InsertItem(int(r), rows[r][0]);
      for (size_t c = 1; c < rows[r].size(); ++c) list.SetItemText(int(r), int(c), rows[r][c]);
    }
    list.Invalidate();
    Pump();
  }
  void Select(int item) {
    list.SetFocus();
    list.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Pump();
  }
  Color At(int x, int y) { return Desk().Frame().GetPixel(kFastListRect.left + x, kFastListRect.top + y); }
  // Pixels of colour c in the list-relative rectangle r.
  int Count(Rect r, Color c) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) == c;
    return n;
  }
  CWnd screen;
  CBitmap face = Solid(8, 8, Rgb(60, 90, 150));
  CFileListCtrl list;
};

TEST_F(FileListTest, RowColoursAndTexts) {
  Rows({{"WWW", "W"}, {"WWW", "W"}, {"WWW", "W"}});
  Select(1);
  struct Row {
    int item;
    Color back, text;
  };
  const Row rows[] = {{0, kFastEven, kText}, {1, kFastBlue, kWhite}, {2, kFastEven, kText}};
  for (const Row& r : rows) {
    Rect cell = list.GetSubItemRect(r.item, 0);
    EXPECT_EQ(At(cell.right - 5, cell.top + 2), r.back) << r.item;
    EXPECT_GT(Count(cell, r.text), 10) << r.item;
  }
}

TEST_F(FileListTest, CellTextsAreInsetFivePixels) {
  Rows({{"WWW", "WWWWWWWW"}});
  Rect cell = list.GetSubItemRect(0, 1);
  EXPECT_EQ(Count({cell.left + 1, cell.top + 1, cell.left + 5, cell.bottom - 1}, kText), 0);
  EXPECT_GT(Count({cell.left + 5, cell.top + 1, cell.left + 12, cell.bottom - 1}, kText), 0);
  // Cut one pixel before the column's right edge (the grid line is at the edge itself).
  EXPECT_EQ(Count({cell.right - 1, cell.top + 1, cell.right, cell.bottom - 1}, kText), 0);
}

TEST_F(FileListTest, ParentEntryIsAPicture) {
  Rows({{"..", ""}, {"..", ""}, {"数据.cfg", "CFG"}});
  Select(1);
  Rect plain = list.GetSubItemRect(0, 0), selected = list.GetSubItemRect(1, 0);
  EXPECT_EQ(Count({plain.left, plain.top, plain.left + 40, plain.bottom}, kPicture), 40 * plain.Height());
  EXPECT_EQ(At(plain.left + 40, plain.top + 3), kFastEven);
  // Its top pixel row carries the grid line.
  EXPECT_EQ(Count({selected.left, selected.top + 1, selected.left + 40, selected.bottom}, kPictureSelected),
            40 * (selected.Height() - 1));
  EXPECT_EQ(Count(list.GetSubItemRect(2, 0), kPicture), 0);
}

TEST_F(FileListTest, EmptyListShowsStripesAndColumnLinesOnly) {
  EXPECT_EQ(At(100, 100), kFastOdd);
  EXPECT_EQ(At(200, 100), kFastBlack);  // line after the first column
  for (int y = 33; y < 240; ++y) ASSERT_NE(At(100, y), kFastBlack) << y;
}

TEST_F(FileListTest, BitmapBarReplacesTheListsLastPixels) {
  CSkinVScrollBar& bar = list.GetVScrollBar();
  EXPECT_EQ(bar.GetRectInParent(),
            (Rect{kFastListRect.right - 18, kFastListRect.top, kFastListRect.right, kFastListRect.bottom}));
  EXPECT_EQ(bar.GetParent(), &screen);
  // The bar's up arrow bitmap shows where the list's last pixels would be.
  EXPECT_EQ(At(400 - 10, 5), Rgb(90, 110, 160));
}

TEST_F(FileListTest, KeysMoveTheVerticalBarWithinTheItems) {
  Rows({{"a"}, {"b"}, {"c"}});
  Select(0);
  struct Case {
    uint32_t key;
    int mark;
    double position;
  };
  const Case cases[] = {{VK_UP, 0, 0},   {VK_DOWN, 1, 1}, {VK_DOWN, 2, 2},
                        {VK_DOWN, 2, 3}, {VK_DOWN, 2, 3}, {VK_UP, 1, 1}};
  for (const Case& c : cases) {
    Key(c.key);
    EXPECT_EQ(list.GetSelectionMark(), c.mark);
    EXPECT_EQ(list.GetVScrollBar().GetPosition(), c.position);
    EXPECT_EQ(list.GetVScrollBar().GetRange(), 3);
  }
}

TEST_F(FileListTest, ColumnIndexAndTrackingRefused) {
  list.SetColumnIndex(9);
  EXPECT_EQ(list.GetColumnIndex(), 4);
  HeaderNotify n;
  n.hdr.hwndFrom = list.GetHeaderCtrl()->GetHandle();
  n.hdr.code = HDN_BEGINTRACK;
  EXPECT_EQ(list.SendMessage(WM_NOTIFY, 0, LPARAM(&n.hdr)), 1);
}

TEST_F(FileListTest, TextColourRecoloursUnselectedRowsOnly) {
  Rows({{"甲"}, {"乙"}});
  Select(1);
  list.SetTextColor(Rgb(10, 200, 30));
  SetTextRecording(true);
  Pump();
  SetTextRecording(false);
  const std::vector<DrawnText> texts = DrawnTexts(list);
  const DrawnText* plain = FindDrawnText(texts, "甲");
  const DrawnText* selected = FindDrawnText(texts, "乙");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(plain->color, Rgb(10, 200, 30));
  EXPECT_EQ(selected->color, kWhite);
}

TEST_F(FileListTest, PlaceScrollBarsMovesTheThumbToTheStoredPosition) {
  std::vector<std::vector<std::string>> rows(20, {"r"});
  Rows(rows);
  CSkinVScrollBar& bar = list.GetVScrollBar();
  const int top = bar.GetThumbOffset();
  bar.SetPosition(20, 20);
  Pump();
  EXPECT_EQ(bar.GetThumbOffset(), top);  // stored only
  list.PlaceScrollBars();
  EXPECT_GT(bar.GetThumbOffset(), 150);
  const Rect r = bar.GetRectInParent();
  EXPECT_EQ(Desk().Frame().GetPixel(r.left + 5, r.top + bar.GetThumbOffset() + 5), Rgb(150, 170, 210));
  EXPECT_NE(Desk().Frame().GetPixel(r.left + 5, r.top + top + 5), Rgb(150, 170, 210));
}

TEST_F(FileListTest, HeaderTailBitmapFillsRightOfTheLastColumn) {
  list.SetColumnWidth(3, 20);  // the columns end at 357
  TempFolder folder("kx-tail-");
  list.SetHeaderTailBitmap("");
  Pump();
  EXPECT_EQ(At(370, 10), Rgb(12, 14, 16));
  list.SetHeaderTailBitmap(listtest::WriteSolidBitmapFile(folder, "tail.bmp", Rgb(200, 0, 200)));
  Pump();
  EXPECT_EQ(At(357, 10), Rgb(12, 14, 16));  // the divider after the last column
  EXPECT_EQ(At(370, 10), Rgb(200, 0, 200));
}

TEST_F(FileListTest, CustomDrawColoursBySubItem) {
  const Color unset = Rgb(1, 2, 3), lilac = Rgb(128, 128, 255), red = Rgb(255, 0, 0);
  struct Case {
    uint32_t stage;
    int subItem;
    LRESULT result;
    Color text, back;
  };
  const Case cases[] = {
      {CDDS_PREPAINT, 0, CDRF_NOTIFYSUBITEMDRAW, unset, unset},
      {CDDS_ITEMPREPAINT, 0, CDRF_NOTIFYSUBITEMDRAW, unset, unset},
      {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0, CDRF_DODEFAULT, red, lilac},
      {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 1, CDRF_DODEFAULT, Rgb(0, 255, 0), red},
      {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 3, CDRF_DODEFAULT, lilac, Rgb(12, 14, 16)},
      {CDDS_ITEM | 0x2, 0, CDRF_DODEFAULT, unset, unset},  // item post-paint
  };
  for (const Case& c : cases) {
    ListViewCustomDraw draw;
    draw.drawStage = c.stage;
    draw.subItem = c.subItem;
    draw.textColor = draw.backColor = unset;
    LRESULT result = -1;
    list.OnCustomDraw(&draw.hdr, &result);
    EXPECT_EQ(result, c.result) << std::hex << c.stage << " " << c.subItem;
    EXPECT_EQ(draw.textColor, c.text) << std::hex << c.stage << " " << c.subItem;
    EXPECT_EQ(draw.backColor, c.back) << std::hex << c.stage << " " << c.subItem;
  }
}

TEST_F(FileListTest, DrawsAFileManagerList) {
  Rows({{"..", ""},
        {"COMTRADE", "文件夹", "", "2026-12-17 07:00"},
        {"20261217.soe", "SOE", "12KB", "2026-12-17 06:59"},
        {"KX_LD0_12_20261217.cfg", "CFG", "3KB", "2026-12-17 06:30"}});
  Select(2);
  list.GetVScrollBar().SetPosition(2, 4);
  list.GetVScrollBar().UpdateThumb();
  Pump();
  listtest::ExpectCropMatchesGolden(Desk().Frame(), kFastListRect, "file_list");
}

}  // namespace
