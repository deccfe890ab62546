// The fluctuation and flicker page: histories filled from the records that carry the values,
// shown or not, the near-integer Pst, dashes until values arrive and after a wiring change, and
// the two views switched without redrawing.
#include <gtest/gtest.h>

#include <thread>

#include "comm/fluctuation_record.h"
#include "screens/live/fluct_flick.h"
#include "value_page_fixture.h"

namespace {

using namespace gui;

constexpr Color kPhaseColors[3] = {Rgb(240, 240, 0), Rgb(0, 240, 0), Rgb(240, 0, 0)};
constexpr int kFluctValueIds[3] = {1398, 1399, 1400};
constexpr int kPstValueIds[3] = {1392, 1393, 1394};
constexpr int kPltValueIds[3] = {1395, 1396, 1397};

class FluctFlickPageTest : public ValuePageTest<CFluctFlick> {
 protected:
  CTrendChartCtrl& FluctChart(int p) { return *static_cast<CTrendChartCtrl*>(page->GetDlgItem(1422 + p)); }
  CTrendChartCtrl& PstChart(int p) { return *static_cast<CTrendChartCtrl*>(page->GetDlgItem(1425 + p)); }
  // A record with the flags and per-phase values given (L2, L3: the value plus 0.1, 0.2).
  void SetRecord(bool pstValid, bool pltValid, float pst, float fluct = 1.0f, float plt = 0.5f) {
    Record().words[mr::kPstValid] = pstValid ? 1 : 0;
    Record().words[mr::kPltValid] = pltValid ? 1 : 0;
    for (int p = 0; p < 3; ++p) {
      Record().SetFloat(mr::kPst + p, pst + 0.1f * float(p));
      Record().SetFloat(mr::kVoltFluct + p, fluct + 0.1f * float(p));
      Record().SetFloat(mr::kPlt + p, plt + 0.1f * float(p));
    }
  }
  void Feed(bool pstValid, bool pltValid, float pst, float fluct = 1.0f, float plt = 0.5f) {
    SetRecord(pstValid, pltValid, pst, fluct, plt);
    ValuePageTest::Feed();
  }
  // Pixels of the chart's line colour in the columns [x0, x1) of its plot.
  static int LinePixels(CTrendChartCtrl& chart, Color line, int x0, int x1) {
    const CBitmap& plot = chart.GetPlotBitmap();
    int n = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = 0; y < plot.GetSize().cy; ++y) n += plot.GetPixel(x, y) == line;
    return n;
  }
  static int LinePixels(CTrendChartCtrl& chart, Color line) { return LinePixels(chart, line, 0, 525); }
  void ShowPage(int view) {
    if (view == 1) page->ShowFlickerView();
    else page->ShowFluctuationView();
    page->ShowWindow(true);
    Pump();
  }
};

TEST_F(FluctFlickPageTest, ControlsInTheirPlaces) {
  struct Place {
    int id;
    Rect rect;
  };
  const Place places[] = {
      {1422, {0, 0, 525, 130}},    {1423, {0, 130, 525, 260}},   {1424, {0, 260, 525, 400}},
      {1398, {46, 432, 146, 462}}, {1399, {221, 432, 321, 462}}, {1400, {402, 432, 502, 462}},
      {1425, {0, 0, 525, 130}},    {1426, {0, 130, 525, 260}},   {1427, {0, 260, 525, 390}},
      {1392, {57, 403, 157, 433}}, {1393, {231, 403, 331, 433}}, {1394, {403, 403, 503, 433}},
      {1395, {57, 444, 157, 474}}, {1396, {231, 444, 331, 474}}, {1397, {403, 444, 503, 474}},
  };
  for (const Place& p : places) EXPECT_EQ(page->GetDlgItem(p.id)->GetRectInParent(), p.rect) << p.id;
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(FluctChart(p).GetXDivisions(), 20);
    EXPECT_EQ(FluctChart(p).GetGridDivisions(), 10);
    EXPECT_EQ(PstChart(p).GetXDivisions(), 24);
    EXPECT_EQ(PstChart(p).GetGridDivisions(), 12);
    EXPECT_EQ(FluctChart(p).GetLeftMargin() > 4, p == 2) << p;  // Y scale only on L3
    EXPECT_EQ(PstChart(p).GetLeftMargin() > 4, p == 2) << p;
  }
  // The fluctuation view first; the views swap their controls.
  EXPECT_EQ(page->GetView(), 0);
  for (int view : {0, 1, 0}) {
    if (view == 1) page->ShowFlickerView();
    else page->ShowFluctuationView();
    EXPECT_EQ(page->GetView(), view);
    for (int p = 0; p < 3; ++p) {
      EXPECT_EQ(FluctChart(p).IsShown(), view == 0);
      EXPECT_EQ(page->GetDlgItem(kFluctValueIds[p])->IsShown(), view == 0);
      EXPECT_EQ(PstChart(p).IsShown(), view == 1);
      EXPECT_EQ(page->GetDlgItem(kPstValueIds[p])->IsShown(), view == 1);
      EXPECT_EQ(page->GetDlgItem(kPltValueIds[p])->IsShown(), view == 1);
    }
  }
}

TEST_F(FluctFlickPageTest, BackgroundTextsOfEachView) {
  struct Placed {
    const char* text;
    Rect rect;
    int height;
    Color color;
    uint32_t align;
  };
  const Color label = Rgb(150, 150, 150), unit = Rgb(100, 100, 100);
  const Placed fluctuation[] = {
      {"L1", {20, 438, 40, 454}, 20, label, DT_RIGHT},
      {"L2", {195, 438, 215, 454}, 20, label, DT_RIGHT},
      {"L3", {377, 438, 397, 454}, 20, label, DT_RIGHT},
      {"%", {150, 438, 165, 454}, 18, unit, DT_LEFT},
  };
  const Placed flicker[] = {
      {"PST L1", {6, 410, 54, 430}, 20, label, DT_RIGHT},
      {"PST L3", {352, 410, 400, 430}, 20, label, DT_RIGHT},
      {"PLT L2", {180, 450, 228, 470}, 20, label, DT_RIGHT},
  };
  auto check = [this](const Placed& p) {
    std::optional<DrawnText> found = FindText(*page, p.text);
    ASSERT_TRUE(found) << p.text;
    EXPECT_EQ(found->rect, p.rect) << p.text;
    EXPECT_EQ(found->fontHeight, p.height) << p.text;
    EXPECT_EQ(found->color, p.color) << p.text;
    EXPECT_EQ(found->format, p.align) << p.text;
  };
  ShowPage(0);
  for (const Placed& p : fluctuation) check(p);
  EXPECT_FALSE(FindText(*page, "PST L1"));
  Hide(*page);
  ShowPage(1);
  for (const Placed& p : flicker) check(p);
  EXPECT_FALSE(FindText(*page, "L2"));
}

TEST_F(FluctFlickPageTest, DashesUntilTheValuesArrive) {
  ShowPage(1);
  Feed(false, false, 0.7f);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(Text(kPstValueIds[p]), "------");
    EXPECT_EQ(Text(kPltValueIds[p]), "------");
    EXPECT_EQ(page->GetPstHistory(p).GetCount(), 0);
    EXPECT_EQ(LinePixels(PstChart(p), kPhaseColors[p]), 0);
  }
  Feed(true, false, 0.7f);
  Feed(true, false, 0.7f);
  for (int p = 0; p < 3; ++p) {
    EXPECT_NE(Text(kPstValueIds[p]), "------");
    EXPECT_EQ(Text(kPltValueIds[p]), "------");
    EXPECT_GT(LinePixels(PstChart(p), kPhaseColors[p]), 0);
  }
  Feed(false, true, 0.7f, 1.0f, 0.33f);
  EXPECT_EQ(Text(1395), "  0.33");
  EXPECT_EQ(Text(1397), "  0.53");
  EXPECT_EQ(page->GetPstHistory(0).GetCount(), 2);
  ShowPage(0);
  Feed(false, false, 0.7f, 3.25f);
  EXPECT_EQ(Text(1398), "  1.00");  // the last carried fluctuation
  EXPECT_EQ(Text(1400), "  1.20");
}

TEST_F(FluctFlickPageTest, PstIsDrawnToTheNearestInteger) {
  ShowPage(1);
  struct Case {
    float pst;
    const char* text;
  };
  for (const Case c : {Case{0.84f, "  0.84"}, Case{0.90f, "  0.96"}, Case{2.30f, "  2.04"}, Case{1.90f, "  1.96"},
                       Case{3.50f, "  3.50"}}) {
    Record().words[mr::kPstValid] = 1;
    Record().SetFloat(mr::kPst, c.pst);
    ValuePageTest::Feed();
    EXPECT_EQ(Text(1392), c.text) << c.pst;
    const CFluctFlick::PstHistory& h = page->GetPstHistory(0);
    EXPECT_EQ(h.GetData()[h.GetCount() - 1], AdjustNearInteger(c.pst));
  }
}

TEST_F(FluctFlickPageTest, FullHistoriesDropTheOldestAndDrawTheNewestAtTheRight) {
  page->ShowWindow(false);
  for (int i = 1; i <= 26; ++i) Feed(true, false, 0.01f * float(i), 0.5f * float(i));
  for (int p = 0; p < 3; ++p) {
    const CFluctFlick::PstHistory& pst = page->GetPstHistory(p);
    ASSERT_EQ(pst.GetCount(), 25);
    EXPECT_FLOAT_EQ(pst.GetData()[0], 0.02f + 0.1f * float(p));
    EXPECT_FLOAT_EQ(pst.GetData()[24], 0.26f + 0.1f * float(p));
    const CFluctFlick::FluctHistory& fluct = page->GetFluctHistory(p);
    ASSERT_EQ(fluct.GetCount(), 21);
    EXPECT_FLOAT_EQ(fluct.GetData()[0], 3.0f + 0.1f * float(p));
    EXPECT_FLOAT_EQ(fluct.GetData()[20], 13.0f + 0.1f * float(p));
  }
  ShowPage(0);
  Feed(true, false, 0.5f, 14.0f);
  for (int p = 0; p < 3; ++p) {
    CTrendChartCtrl& chart = FluctChart(p);
    const int right = 525 - 10;  // the plot's right edge
    EXPECT_GT(LinePixels(chart, kPhaseColors[p], right - 3, right), 0) << p;
    EXPECT_GT(LinePixels(chart, kPhaseColors[p], chart.GetLeftMargin() + 1, chart.GetLeftMargin() + 3), 0) << p;
    EXPECT_EQ(Text(kFluctValueIds[p]), p == 0 ? " 14.00" : p == 1 ? " 14.10" : " 14.20");
  }
}

TEST_F(FluctFlickPageTest, SinglePhaseWiringLeavesL2AndL3Empty) {
  SetWiring(1, 1);
  Pump();  // the reset of the wiring change
  for (int view : {0, 1}) {
    ShowPage(view);
    for (int i = 0; i < 3; ++i) Feed(true, true, 0.6f, 2.0f, 0.4f);
    for (int p = 1; p < 3; ++p) {
      EXPECT_EQ(page->GetPstHistory(p).GetCount(), 0);
      EXPECT_EQ(LinePixels(FluctChart(p), kPhaseColors[p]), 0);
      EXPECT_EQ(LinePixels(PstChart(p), kPhaseColors[p]), 0);
      for (int id : {kFluctValueIds[p], kPstValueIds[p], kPltValueIds[p]})
        if (page->GetDlgItem(id)->IsShown()) {
          EXPECT_EQ(Text(id), "------") << id;
        }
    }
    EXPECT_GT(LinePixels(view == 0 ? FluctChart(0) : PstChart(0), kPhaseColors[0]), 0);
  }
  EXPECT_EQ(Text(1392), "  0.60");
  EXPECT_EQ(Text(1395), "  0.40");
}

TEST_F(FluctFlickPageTest, AWiringChangeEmptiesTheHistoriesInTheUserInterfaceThread) {
  ShowPage(0);
  for (int i = 0; i < 4; ++i) Feed(true, true, 0.6f, 2.0f, 0.4f);
  const Color onScreen = Desk().Frame().GetPixel(300, 60);
  std::thread([] { CMessageHub::GetInstance().Notify(MSGID_WIRING_CHANGED, 4); }).join();
  EXPECT_EQ(page->GetFluctHistory(0).GetCount(), 4);  // not before the command runs
  Pump();
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(page->GetFluctHistory(p).GetCount(), 0);
    EXPECT_EQ(page->GetPstHistory(p).GetCount(), 0);
    EXPECT_EQ(LinePixels(FluctChart(p), kPhaseColors[p]), 0);
    EXPECT_EQ(LinePixels(PstChart(p), kPhaseColors[p]), 0);
  }
  // Nothing is repainted until the next record.
  EXPECT_EQ(Text(1398), "  2.00");
  EXPECT_EQ(Desk().Frame().GetPixel(300, 60), onScreen);
  Feed(false, true, 0.6f, 2.0f, 0.4f);
  for (int id : kFluctValueIds) EXPECT_EQ(Text(id), "------") << id;
  ShowPage(1);
  Feed(false, true, 0.6f, 2.0f, 0.45f);
  for (int id : kPstValueIds) EXPECT_EQ(Text(id), "------") << id;
  EXPECT_EQ(Text(1395), "  0.45");  // Plt came again
  Feed(true, false, 0.6f, 2.0f);
  EXPECT_EQ(Text(1392), "  0.60");
  EXPECT_EQ(page->GetPstHistory(0).GetCount(), 1);
}

TEST_F(FluctFlickPageTest, OtherHubMessagesChangeNothing) {
  Feed(true, true, 0.6f);
  for (int32_t id : {MSGID_STANDVOL, MSGID_PARAM_APPLIED}) CMessageHub::GetInstance().Notify(id, 1);
  Pump();
  EXPECT_EQ(page->GetPstHistory(0).GetCount(), 1);
}

TEST_F(FluctFlickPageTest, AViewSwitchShowsTheLastDrawingUntilTheNextRecord) {
  ShowPage(1);
  for (int i = 0; i < 3; ++i) Feed(true, false, 1.5f + float(i));
  const int drawn = LinePixels(PstChart(0), kPhaseColors[0]);
  ShowPage(0);
  for (int i = 0; i < 5; ++i) Feed(true, false, 8.0f);
  ShowPage(1);
  EXPECT_EQ(LinePixels(PstChart(0), kPhaseColors[0]), drawn);
  EXPECT_EQ(Text(1392), "  3.50");
  Feed(true, false, 8.0f);
  EXPECT_NE(LinePixels(PstChart(0), kPhaseColors[0]), drawn);
  EXPECT_EQ(Text(1392), "  8.00");
}

TEST_F(FluctFlickPageTest, ANegativeValueKeepsTheTextShown) {
  ShowPage(0);
  Feed(true, false, 0.5f, 1.25f);
  Record().SetFloat(mr::kVoltFluct, -1.0f);
  ValuePageTest::Feed();
  EXPECT_EQ(Text(1398), "  1.25");
  EXPECT_EQ(Text(1399), "  1.35");
  EXPECT_EQ(page->GetFluctHistory(0).GetCount(), 2);
}

TEST_F(FluctFlickPageTest, ADestroyedPageLeavesTheHub) {
  CFluctFlick& other = OpenPage<CFluctFlick>([this](CFluctFlick& p) { p.Init(&ValueData()); });
  other.DestroyWindow();
  EXPECT_EQ(CMessageHub::GetInstance().Unregister(MSGID_WIRING_CHANGED, &other), 0);
  EXPECT_EQ(CMessageHub::GetInstance().Unregister(MSGID_WIRING_CHANGED, page), 1);
}

TEST_F(FluctFlickPageTest, ViewsLookAsTheirReferences) {
  page->ShowWindow(false);
  const float pst[6] = {0.35f, 0.6f, 1.2f, 0.9f, 4.5f, 2.3f};
  for (int i = 0; i < 6; ++i) Feed(true, i == 5, pst[i], 2.0f + float(i), 0.8f);
  ShowPage(0);
  Feed(true, true, 0.4f, 6.5f, 0.8f);
  ExpectMatchesGolden(Snapshot(*page), "fluctuation_view");
  page->ShowWindow(false);
  ShowPage(1);
  Feed(true, true, 0.4f, 6.5f, 0.8f);
  ExpectMatchesGolden(Snapshot(*page), "flicker_view");
}

}  // namespace
