// Shaded push buttons: the shading, the looks of their states, focus and dialog codes.
#include <gtest/gtest.h>

#include "button_test_support.h"
#include "ui/gradient_button.h"
#include "gui/bmp.h"
#include "gui/dialog.h"
#include "temp_folder.h"

namespace {

using namespace gui;

constexpr int kDlg = 7101;
constexpr int kPlain = 11, kDefault = 12, kNext = 13;

// Counts the clicks its buttons report.
class CClickDialog : public CDialog {
 public:
  CClickDialog() : CDialog(kDlg, nullptr) {}
  int m_Clicks = 0;

 protected:
  bool OnCommand(int id, int code, CWnd* control) override {
    if (code == BN_CLICKED && id == kPlain) ++m_Clicks;
    return CDialog::OnCommand(id, code, control);
  }
};

class GradientButtonTest : public test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    RegisterDialogTemplate({kDlg,
                            "buttons",
                            0,
                            {0, 0, 200, 60},
                            20,
                            400,
                            {{kPlain, kClassButton, "确定", WS_TABSTOP | BS_PUSHBUTTON, {4, 4, 40, 20}},
                             {kDefault, kClassButton, "Go", WS_TABSTOP | BS_DEFPUSHBUTTON, {50, 4, 86, 20}},
                             {kNext, kClassButton, "Next", WS_TABSTOP | BS_PUSHBUTTON, {100, 4, 136, 20}}}});
    ASSERT_TRUE(m_Dlg.Create(true));
    ASSERT_TRUE(m_Dlg.SubclassDlgItem(kPlain, m_Plain));
    ASSERT_TRUE(m_Dlg.SubclassDlgItem(kDefault, m_Default));
    ASSERT_TRUE(m_Dlg.SubclassDlgItem(kNext, m_Next));
    int x = 10;
    for (CGradientButton* b : {&m_Plain, &m_Default, &m_Next}) {
      b->MoveWindow({x, 10, x + 48, 40});
      SeedShadeRand(1);
      ApplyStandardGradient(*b);
      x += 60;
    }
    Pump();
  }
  void TearDown() override {
    m_Dlg.DestroyWindow();
    GuiTest::TearDown();
  }
  CBitmap Snapshot(CGradientButton& b) { return buttontest::Crop(Desk().Frame(), b.GetWindowRect()); }

  CClickDialog m_Dlg;
  CGradientButton m_Plain, m_Default, m_Next;
};

TEST_F(GradientButtonTest, StandardShadingPaletteAndLevels) {
  const CPackedDib& n = m_Plain.NormalImage();
  ASSERT_EQ(n.GetWidth(), 48);
  ASSERT_EQ(n.GetHeight(), 30);
  ASSERT_EQ(n.GetDepth(), 8);
  EXPECT_EQ(n.GetStride(), 48);
  // Stops 153 / 204 / 255, tinted 15 % towards black; the highlight 10 % back towards white.
  struct {
    int index;
    int normal;
    int highlight;
  } table[] = {{0, 130, 142}, {128, 173, 181}, {255, 216, 219}};
  for (const auto& row : table) {
    EXPECT_EQ(n.GetPaletteEntry(row.index), Rgb(row.normal, row.normal, row.normal)) << row.index;
    EXPECT_EQ(m_Plain.HighlightImage().GetPaletteEntry(row.index), Rgb(row.highlight, row.highlight, row.highlight));
  }
  EXPECT_GT(n.GetPixel8(0, 0), 200);          // top left light
  EXPECT_LT(n.GetPixel8(47, 29), 56);         // bottom right dark
  EXPECT_NEAR(n.GetPixel8(24, 15), 128, 10);  // the middle sits on the mid stop
  // Same pixels in both images: only the palette differs.
  for (int y = 0; y < 30; ++y) EXPECT_EQ(m_Plain.HighlightImage().GetPixel8(5, y), n.GetPixel8(5, y));
}

TEST_F(GradientButtonTest, OtherShadeTypesRampAsAsked) {
  // Levels at the top-left and bottom-right corners and the middle; the grain of granularity 4
  // lies within +-4.
  struct {
    int type;
    int topLeft;
    int bottomRight;
    int middle;
  } table[] = {{1, 245, 4, 122}, {2, 242, 4, 119}, {3, 251, 9, 127}, {99, 128, 128, 128}};
  for (const auto& row : table) {
    m_Plain.SetGradient(row.type, 4, 10, 0, Rgb(0, 0, 0));
    const CPackedDib& n = m_Plain.NormalImage();
    if (row.type == 2) {
      EXPECT_NEAR(n.GetPixel8(47, 0), 242, 4);  // rows: the top light whatever the column
    }
    if (row.type == 3) {
      EXPECT_NEAR(n.GetPixel8(0, 29), 251, 4);  // columns: the left light whatever the row
    }
    EXPECT_NEAR(n.GetPixel8(0, 0), row.topLeft, 4) << row.type;
    EXPECT_NEAR(n.GetPixel8(47, 29), row.bottomRight, 4) << row.type;
    EXPECT_NEAR(n.GetPixel8(24, 15), row.middle, 4) << row.type;
  }
}

TEST_F(GradientButtonTest, ZeroSizeButtonHasNoImageAndDrawsNothing) {
  m_Plain.MoveWindow({10, 10, 10, 40});
  m_Plain.SetGradient(6, 8, 10, 15, Rgb(0, 0, 0));
  EXPECT_EQ(m_Plain.NormalImage().GetTotalSize(), 0);
  EXPECT_EQ(m_Plain.HighlightImage().GetTotalSize(), 0);
  Pump();
}

TEST_F(GradientButtonTest, PackedImageSavesAsABitmapFile) {
  const TempFolder folder("kx-shade-");
  const std::string path = folder / "shade.bmp";
  ASSERT_TRUE(m_Plain.NormalImage().SaveToFile(path));
  CBitmap loaded = LoadBmp(path);
  ASSERT_FALSE(loaded.IsNull());
  const CPackedDib& n = m_Plain.NormalImage();
  for (Point p : {Point{0, 0}, Point{47, 29}, Point{20, 7}})
    EXPECT_EQ(loaded.GetPixel(p.x, p.y), n.GetPaletteEntry(n.GetPixel8(p.x, p.y)));
  EXPECT_FALSE(CPackedDib().SaveToFile(path));
  EXPECT_FALSE(n.SaveToFile(""));
}

TEST_F(GradientButtonTest, LooksOfNormalHoverPressedAndDisabled) {
  CBitmap normal = Snapshot(m_Plain);
  // The face at (0, 0) is the normal image; no frame while not hovered.
  EXPECT_EQ(normal.GetPixel(0, 0), m_Plain.NormalImage().GetPaletteEntry(m_Plain.NormalImage().GetPixel8(0, 0)));
  // Hovered: the highlighted image without offset and a raised frame.
  Desk().InjectTouch(buttontest::Centre(m_Plain.GetWindowRect()), TouchAction::Move);
  Pump();
  ASSERT_TRUE(m_Plain.IsHovered());
  CBitmap hover = Snapshot(m_Plain);
  EXPECT_EQ(hover.GetPixel(0, 0), kSysButtonHighlight);
  EXPECT_EQ(hover.GetPixel(47, 29), kSysButtonShadow);
  EXPECT_EQ(hover.GetPixel(2, 2), m_Plain.HighlightImage().GetPaletteEntry(m_Plain.HighlightImage().GetPixel8(2, 2)));
  // Pressed while hovered: image one pixel right and down, sunken frame.
  Desk().InjectTouch(buttontest::Centre(m_Plain.GetWindowRect()), TouchAction::Down);
  Pump();
  CBitmap pressed = Snapshot(m_Plain);
  EXPECT_EQ(pressed.GetPixel(0, 0), kSysButtonShadow);
  EXPECT_EQ(pressed.GetPixel(47, 29), kSysButtonHighlight);
  EXPECT_EQ(pressed.GetPixel(3, 3), m_Plain.HighlightImage().GetPaletteEntry(m_Plain.HighlightImage().GetPixel8(2, 2)));
  Desk().InjectTouch(buttontest::Centre(m_Plain.GetWindowRect()), TouchAction::Up);
  Pump();
  // The pointer leaves: the 50 ms timer notices and the hover ends.
  Desk().SetCursorPos({600, 400});
  Desk().AdvanceTime(60);
  Pump();
  EXPECT_FALSE(m_Plain.IsHovered());
  m_Next.EnableWindow(false);
  Pump();
  buttontest::ExpectMatchesGolden(buttontest::Crop(Desk().Frame(), {0, 0, 200, 60}), "gradient_buttons");
}

TEST_F(GradientButtonTest, HighlightLooksHoveredUntilCleared) {
  CBitmap normal = Snapshot(m_Next);
  m_Next.SetHighlight();
  m_Next.Invalidate();
  Pump();
  CBitmap lit = Snapshot(m_Next);
  EXPECT_EQ(lit.GetPixel(0, 0), kSysButtonHighlight);
  EXPECT_EQ(lit.GetPixel(5, 5), m_Next.HighlightImage().GetPaletteEntry(m_Next.HighlightImage().GetPixel8(5, 5)));
  m_Next.ClearHighlight();
  m_Next.Invalidate();
  Pump();
  CBitmap back = Snapshot(m_Next);
  for (Point p : {Point{0, 0}, Point{5, 5}, Point{47, 29}})
    EXPECT_EQ(back.GetPixel(p.x, p.y), normal.GetPixel(p.x, p.y));
}

TEST_F(GradientButtonTest, DefaultButtonAnswersDialogCodeWithoutBlackFrame) {
  EXPECT_TRUE(m_Default.IsDefaultButton());
  EXPECT_EQ(m_Default.SendMessage(WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);
  EXPECT_EQ(m_Plain.SendMessage(WM_GETDLGCODE) & DLGC_UNDEFPUSHBUTTON, DLGC_UNDEFPUSHBUTTON);
  EXPECT_EQ(m_Default.GetButtonType(), BS_OWNERDRAW);
  m_Default.SetFocus();
  Pump();
  EXPECT_NE(Snapshot(m_Default).GetPixel(0, 0), Rgb(0, 0, 0));
}

TEST_F(GradientButtonTest, DisablingTheFocusedButtonMovesTheFocusOn) {
  m_Plain.SetFocus();
  m_Plain.EnableWindow(false);
  EXPECT_EQ(CWnd::GetFocus(), &m_Default);
  m_Next.SetFocus();
  m_Next.EnableWindow(false);  // the last one: the dialog takes the focus
  EXPECT_EQ(CWnd::GetFocus(), &m_Dlg);
}

TEST_F(GradientButtonTest, IconsArePlacedByTheirAlignment) {
  CBitmap icon;
  ASSERT_TRUE(icon.Create(6, 6));
  CDC(icon).FillSolidRect({0, 0, 6, 6}, Rgb(255, 0, 0));
  m_Next.SetIcons(icon);
  struct {
    int align;
    const char* caption;
    Point at;
  } table[] = {{0, "Next", {3, 12}}, {1, "Next", {21, 3}}, {2, "Next", {39, 12}}, {2, "", {21, 12}}};
  for (const auto& row : table) {
    EXPECT_EQ(m_Next.SetIconAlign(row.align), CSkinButton::BTNST_OK);
    m_Next.SetWindowText(row.caption);
    Pump();
    CBitmap shot = Snapshot(m_Next);
    EXPECT_EQ(shot.GetPixel(row.at.x, row.at.y), Rgb(255, 0, 0)) << row.align << row.caption;
    EXPECT_EQ(shot.GetPixel(row.at.x + 5, row.at.y + 5), Rgb(255, 0, 0)) << row.align << row.caption;
    EXPECT_NE(shot.GetPixel(row.at.x + 6, row.at.y + 6), Rgb(255, 0, 0)) << row.align << row.caption;
  }
  EXPECT_EQ(m_Next.SetIconAlign(3), CSkinButton::BTNST_INVALIDALIGN);
  Color c;
  EXPECT_EQ(m_Next.SetStateColor(6, Rgb(1, 2, 3)), CSkinButton::BTNST_INVALIDINDEX);
  EXPECT_EQ(m_Next.GetStateColor(6, &c), CSkinButton::BTNST_INVALIDINDEX);
  m_Next.SetLinkText(std::string(300, 'x'));
  EXPECT_EQ(m_Next.GetLinkText().size(), 260u);
}

TEST_F(GradientButtonTest, CheckBoxModeTogglesOnClicks) {
  CGradientButton box;
  ASSERT_TRUE(box.CreateWindow(&m_Dlg, {10, 45, 58, 58}, WS_VISIBLE | BS_AUTOCHECKBOX, 31, "box"));
  EXPECT_TRUE(box.IsCheckBoxMode());
  EXPECT_FALSE(m_Plain.IsCheckBoxMode());
  Tap(buttontest::Centre(box.GetWindowRect()));
  EXPECT_TRUE(box.IsChecked());
  Tap(buttontest::Centre(box.GetWindowRect()));
  EXPECT_FALSE(box.IsChecked());
  box.DestroyWindow();
}

TEST_F(GradientButtonTest, WithoutCursorAndMenuResourcesClicksOnlyNotify) {
  EXPECT_EQ(m_Plain.SetHoverCursor(101), CSkinButton::BTNST_INVALIDRESOURCE);
  EXPECT_EQ(m_Plain.SetClickMenu(102, &m_Dlg), CSkinButton::BTNST_INVALIDRESOURCE);
  m_Plain.SetLinkText("http://192.168.1.10/");
  const CBitmap before = Snapshot(m_Plain);
  Tap(buttontest::Centre(m_Plain.GetWindowRect()));
  EXPECT_EQ(m_Dlg.m_Clicks, 1);
  Desk().SetCursorPos({300, 300});  // away, so the hover ends
  Desk().AdvanceTime(100);
  Pump();
  const CBitmap after = Snapshot(m_Plain);  // no menu keeps the button pressed
  for (Point p : {Point{0, 0}, Point{1, 1}, Point{47, 29}})
    EXPECT_EQ(after.GetPixel(p.x, p.y), before.GetPixel(p.x, p.y));
}

TEST_F(GradientButtonTest, DoubleClickCountsAsTwoPresses) {
  m_Plain.ModifyStyle(0, WS_DBLCLKS);
  Point c = buttontest::Centre(m_Plain.GetWindowRect());
  for (int i = 0; i < 2; ++i) {
    Desk().InjectTouch(c, TouchAction::Down);
    Desk().InjectTouch(c, TouchAction::Up);
  }
  Pump();
  EXPECT_EQ(m_Dlg.m_Clicks, 2);
}

}  // namespace
