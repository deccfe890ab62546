// The power page: powers scaled to W/KW/MW (var, VA likewise) with three decimals, the power
// factor unscaled, dashes for the phases the wiring does not measure, refreshed only while shown.
#include <gtest/gtest.h>

#include "debug_capture.h"
#include "screens/live/power_and_energe_dlg.h"
#include "value_page_fixture.h"

namespace {

using namespace gui;

class PowerPageTest : public ValuePageTest<CPowerAndEnergeDlg> {
 protected:
  void SetUp() override {
    ValuePageTest::SetUp();
    page->ShowWindow(true);
    Pump();
  }
};

TEST_F(PowerPageTest, UnitsFollowTheMagnitude) {
  struct Case {
    int quantity, row;
    float value;
    int display;
    const char* text;
    const char* unit;
  };
  const Case cases[] = {
      {0, 0, 999.9f, 1405, "999.900", "W"},     {0, 0, 1000.0f, 1405, " 1.000", "KW"},
      {0, 0, 2500000.0f, 1405, " 2.500", "MW"}, {0, 1, -999.0f, 1406, "-999.000", "W"},
      {1, 0, -1500.0f, 1413, "-1.500", "KVAR"}, {1, 2, 999999.0f, 1415, "999.999", "KVAR"},
      {1, 3, -3.0e6f, 1416, "-3.000", "MVAR"},  {2, 0, 1.0e6f, 1409, " 1.000", "MVA"},
      {2, 3, 12.5f, 1412, "12.500", "VA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Record() = {};
    Record().SetFloat(mr::Power(c.row, c.quantity), c.value);
    Feed();
    EXPECT_EQ(Text(c.display), c.text);
    EXPECT_EQ(page->GetUnit(c.quantity, c.row), c.unit);
  }
}

TEST_F(PowerPageTest, PowerFactorIsShownUnscaledWithoutUnit) {
  const float factors[4] = {0.98765f, -0.5f, 1.0f, 0.0004f};
  const char* texts[4] = {" 0.988", "-0.500", " 1.000", " 0.000"};
  for (int r = 0; r < 4; ++r) Record().SetFloat(mr::PowerFactor(r), factors[r]);
  Feed();
  for (int r = 0; r < 4; ++r) EXPECT_EQ(Text(1417 + r), texts[r]) << r;
}

TEST_F(PowerPageTest, AbsentPhasesShowDashes) {
  struct Case {
    int category, subType;
    bool l2, l3;
  };
  for (const Case c :
       {Case{2, 1, true, false}, Case{1, 1, false, false}, Case{3, 2, true, false}, Case{4, 1, true, true}}) {
    SCOPED_TRACE(::testing::Message() << c.category << "/" << c.subType);
    SetWiring(c.category, c.subType);
    for (int r = 0; r < 4; ++r)
      for (int q = 0; q < 3; ++q) Record().SetFloat(mr::Power(r, q), 2000.0f * float(r + 1));
    Feed();
    for (int id : {1405, 1413, 1409, 1417, 1406, 1414, 1410, 1418}) EXPECT_NE(Text(id), "------") << id;
    for (int id : {1407, 1415, 1411, 1419}) EXPECT_EQ(Text(id) == "------", !c.l2) << id;
    for (int id : {1408, 1416, 1412, 1420}) EXPECT_EQ(Text(id) == "------", !c.l3) << id;
    // An absent phase still gets its unit from its value.
    EXPECT_EQ(page->GetUnit(0, 3), "KW");
  }
}

TEST_F(PowerPageTest, HiddenPageChangesNothing) {
  page->ShowWindow(false);
  Record().SetFloat(mr::Power(0, 0), 5000.0f);
  Feed();
  EXPECT_EQ(Text(1405), "");
  EXPECT_EQ(page->GetUnit(0, 0), "W");
  page->ShowWindow(true);
  Feed();
  EXPECT_EQ(Text(1405), " 5.000");
  EXPECT_EQ(page->GetUnit(0, 0), "KW");
}

TEST_F(PowerPageTest, DisplaysAndShadesInTheirPlaces) {
  const int ys[2][4] = {{35, 84, 138, 189}, {267, 318, 372, 423}};
  const int columns[4][4] = {
      {1405, 1406, 1407, 1408}, {1413, 1414, 1415, 1416}, {1409, 1410, 1411, 1412}, {1417, 1418, 1419, 1420}};
  for (int block = 0; block < 4; ++block)
    for (int r = 0; r < 4; ++r) {
      const int x = block % 2 == 0 ? 81 : 354, y = ys[block / 2][r];
      EXPECT_EQ(page->GetDlgItem(columns[block][r])->GetRectInParent(), (Rect{x, y, x + 120, y + 30}))
          << columns[block][r];
    }
  const CBitmap& frame = Desk().Frame();
  EXPECT_EQ(frame.GetPixel(5, 5), Rgb(12, 14, 16));
  EXPECT_EQ(frame.GetPixel(270, 5), Rgb(28, 33, 36));
  EXPECT_EQ(frame.GetPixel(5, 245), Rgb(28, 33, 36));
  EXPECT_EQ(frame.GetPixel(270, 245), Rgb(12, 14, 16));
}

TEST_F(PowerPageTest, LabelsAndUnitsInTheirRectangles) {
  Record().SetFloat(mr::Power(0, 1), -2000.0f);
  Record().SetFloat(mr::Power(1, 2), 1500.0f);
  Feed();
  struct Placed {
    const char* text;
    gui::Rect rect;
    uint32_t align;
    gui::Color color;
  };
  const uint32_t kRight = gui::DT_RIGHT, kLeft = gui::DT_LEFT | gui::DT_NOCLIP;
  const gui::Color label = Rgb(150, 150, 150), unit = Rgb(100, 100, 100);
  const Placed placed[] = {
      {"P总", {40, 42, 75, 62}, kRight, label},    {"PL3", {40, 197, 75, 217}, kRight, label},
      {"QL1", {305, 92, 350, 112}, kRight, label}, {"S总", {30, 272, 75, 292}, kRight, label},
      {"SL2", {30, 377, 75, 397}, kRight, label},  {"PFL3", {310, 428, 350, 448}, kRight, label},
      {"KVAR", {480, 42, 515, 62}, kLeft, unit},   {"KVA", {205, 326, 235, 346}, kLeft, unit},
  };
  for (const Placed& p : placed) {
    std::optional<DrawnText> found = FindText(*page, p.text);
    ASSERT_TRUE(found) << p.text;
    EXPECT_EQ(found->rect, p.rect) << p.text;
    EXPECT_EQ(found->format, p.align) << p.text;
    EXPECT_EQ(found->color, p.color) << p.text;
    EXPECT_EQ(found->fontHeight, 20) << p.text;
  }
  // The units step down 51, 52, 51 (active) and 51, 54, 51 (the others).
  std::vector<int> activeTops, reactiveTops;
  for (const DrawnText& t : Texts(*page)) {
    if (t.rect.left == 205 && t.rect.top < 240) activeTops.push_back(t.rect.top);
    if (t.rect.left == 480) reactiveTops.push_back(t.rect.top);
  }
  EXPECT_EQ(activeTops, (std::vector<int>{42, 93, 145, 196}));
  EXPECT_EQ(reactiveTops, (std::vector<int>{42, 93, 147, 198}));
}

TEST_F(PowerPageTest, KeysWriteTheDefaultLinesAndChangeNothing) {
  Record().SetFloat(mr::Power(0, 0), 1500.0f);
  Feed();
  screentest::DebugCapture debug;
  for (uint32_t key : {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_OK}) ReleaseKey(*page, key);
  EXPECT_EQ(debug.Take("Not Implement"),
            (std::vector<std::string>{"Not Implement CkeyEvent OnKeyLeft\r\n", "Not Implement CkeyEvent OnKeyRight\r\n",
                                      "Not Implement CkeyEvent OnKeyUp\r\n", "Not Implement CkeyEvent OnKeyDown\r\n",
                                      "Not Implement CkeyEvent OnKeyOk\r\n"}));
  EXPECT_EQ(Text(1405), " 1.500");
  EXPECT_EQ(page->GetEditState(), 0);
}

TEST_F(PowerPageTest, LooksAsItsReference) {
  const float active[4] = {2987.8f, 999.9f, 1250.0f, 2.5e6f};
  const float reactive[4] = {-1500.0f, -12.25f, 0.0f, 3.2e7f};
  const float apparent[4] = {3400.5f, 1000.0f, 1300.0f, 999999.0f};
  const float factors[4] = {0.98765f, 0.9f, -0.75f, 1.0f};
  for (int r = 0; r < 4; ++r) {
    Record().SetFloat(mr::Power(r, 0), active[r]);
    Record().SetFloat(mr::Power(r, 1), reactive[r]);
    Record().SetFloat(mr::Power(r, 2), apparent[r]);
    Record().SetFloat(mr::PowerFactor(r), factors[r]);
  }
  Feed();
  ExpectMatchesGolden(Snapshot(*page), "power_page");
}

}  // namespace
