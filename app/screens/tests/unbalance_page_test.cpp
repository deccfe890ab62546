// The unbalance page: sequence components in V or kV (A or kA) by their size, the four
// unbalance factors as values or as trends of the last 201 records, dashes for wiring without
// three phases. The kilo pattern and the dashes flag are one for the program; each new page
// starts from their first values.
#include <gtest/gtest.h>

#include "screens/live/unbalence_dlg.h"
#include "value_page_fixture.h"

namespace {

using namespace gui;

// Counts the page's own paints.
class CCountingUnbalenceDlg : public CUnbalenceDlg {
 public:
  using CUnbalenceDlg::CUnbalenceDlg;
  int paints = 0;

 protected:
  void OnPaint(CDC& dc) override {
    ++paints;
    CUnbalenceDlg::OnPaint(dc);
  }
};

constexpr int kValueIds[10] = {1473, 1475, 1474, 1401, 1402, 1479, 1476, 1477, 1403, 1404};
constexpr Color kVoltLine = Rgb(190, 0, 0);
constexpr Color kCurrentLine = Rgb(0, 150, 190);

class UnbalancePageTest : public ValuePageTest<CCountingUnbalenceDlg> {
 protected:
  CTrendChartCtrl& Chart(int k) { return *static_cast<CTrendChartCtrl*>(page->GetDlgItem(1421 + k)); }
  void SetUnbalance(float base) {
    Record().SetFloat(mr::kVoltUnbalance, base);
    Record().SetFloat(mr::kVoltZeroUnbalance, base + 0.5f);
    Record().SetFloat(mr::kCurUnbalance, base + 1.0f);
    Record().SetFloat(mr::kCurZeroUnbalance, base + 1.5f);
  }
  // Whether column x of a chart's plot holds its line colour.
  bool LineInColumn(int k, int x, Color line) {
    const CBitmap& plot = Chart(k).GetPlotBitmap();
    for (int y = 0; y < plot.GetSize().cy; ++y)
      if (plot.GetPixel(x, y) == line) return true;
    return false;
  }
};

TEST_F(UnbalancePageTest, ControlsAndChartsInTheirPlaces) {
  const Point places[10] = {{38, 84},  {206, 84},  {374, 84},  {38, 166}, {206, 166},
                            {38, 304}, {206, 304}, {374, 304}, {38, 386}, {206, 386}};
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(page->GetDlgItem(kValueIds[i])->GetRectInParent(),
              (Rect{places[i].x, places[i].y, places[i].x + 100, places[i].y + 30}))
        << kValueIds[i];
  EXPECT_EQ(page->GetDlgItem(1480)->GetRectInParent(), (Rect{374, 386, 474, 416}));
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Chart(k).GetRectInParent(), (Rect{0, 120 * k, 525, 120 * k + 120})) << k;
    EXPECT_EQ(Chart(k).GetXDivisions(), 200);
    EXPECT_EQ(Chart(k).GetGridDivisions(), 10);
  }
  // Only the last chart keeps its Y scale.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Chart(k).GetLeftMargin(), 4) << k;
  EXPECT_GT(Chart(3).GetLeftMargin(), 4);
  for (int mode : {1, 0, 1}) {
    page->ShowWindow(false);
    page->ShowValueView(mode);
    EXPECT_EQ(page->GetViewMode(), mode);
    EXPECT_TRUE(page->IsShown());
    for (int id : kValueIds) EXPECT_EQ(page->GetDlgItem(id)->IsShown(), mode == 1) << id;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Chart(k).IsShown(), mode == 0) << k;
    EXPECT_FALSE(page->GetDlgItem(1480)->IsShown());
  }
}

TEST_F(UnbalancePageTest, ValueViewShowsEachComponentInItsPlace) {
  page->ShowValueView(1);
  struct Word {
    uint32_t word;
    float value;
    int display;
    const char* text;
  };
  const Word words[] = {
      {mr::kVoltPosSeq, 230.5f, 1473, "230.50"},  {mr::kVoltNegSeq, 4.25f, 1475, "  4.25"},
      {mr::kVoltZeroSeq, 0.5f, 1474, "  0.50"},   {mr::kCurPosSeq, 5.0f, 1479, "  5.00"},
      {mr::kCurNegSeq, 0.126f, 1476, "  0.13"},   {mr::kCurZeroSeq, 0.01f, 1477, "  0.01"},
      {mr::kVoltUnbalance, 2.0f, 1401, "  2.00"}, {mr::kVoltZeroUnbalance, 0.22f, 1402, "  0.22"},
      {mr::kCurUnbalance, 3.5f, 1403, "  3.50"},  {mr::kCurZeroUnbalance, 1.04f, 1404, "  1.04"},
  };
  for (const Word& w : words) Record().SetFloat(w.word, w.value);
  Feed();
  for (const Word& w : words) EXPECT_EQ(Text(w.display), w.text) << w.display;
}

TEST_F(UnbalancePageTest, KiloUnitsPerComponent) {
  page->ShowValueView(1);
  Record().SetFloat(mr::kVoltPosSeq, 6350.0f);
  Record().SetFloat(mr::kVoltNegSeq, 12.0f);
  Record().SetFloat(mr::kVoltZeroSeq, 1000.0f);  // not above 1000
  Record().SetFloat(mr::kCurPosSeq, 1500.0f);
  Feed();
  EXPECT_EQ(Text(1473), "  6.35");
  EXPECT_EQ(Text(1475), " 12.00");
  EXPECT_EQ(Text(1474), "1000.00");
  EXPECT_EQ(Text(1479), "  1.50");
  EXPECT_EQ(page->GetVoltKiloFlag(0), 1);
  EXPECT_EQ(page->GetVoltKiloFlag(1), 0);
  EXPECT_EQ(page->GetVoltKiloFlag(2), 0);
  EXPECT_EQ(page->GetCurKiloFlag(0), 1);
  EXPECT_EQ(page->GetCurKiloFlag(1), 0);
}

TEST_F(UnbalancePageTest, CaptionsFollowTheKiloFlags) {
  page->ShowValueView(1);
  Record().SetFloat(mr::kVoltPosSeq, 6350.0f);
  Record().SetFloat(mr::kVoltNegSeq, 12.0f);
  Record().SetFloat(mr::kCurZeroSeq, 1200.0f);
  Feed();
  struct Placed {
    const char* text;
    Rect rect;
  };
  const Placed placed[] = {
      {"正序电压(KV)", {38, 52, 138, 76}},           {"负序电压(V)", {206, 52, 306, 76}},
      {"零序电压(V)", {374, 52, 474, 76}},           {"正序电流(A)", {38, 272, 138, 296}},
      {"零序电流(KA)", {374, 272, 474, 296}},        {"电压负序不平衡度(%)", {38, 134, 194, 158}},
      {"电压零序不平衡度(%)", {206, 134, 362, 158}}, {"电流负序不平衡度(%)", {38, 354, 194, 378}},
      {"电流零序不平衡度(%)", {206, 354, 362, 378}},
  };
  for (const Placed& p : placed) {
    std::optional<DrawnText> found = FindText(*page, p.text);
    ASSERT_TRUE(found) << p.text;
    EXPECT_EQ(found->rect, p.rect) << p.text;
    EXPECT_EQ(found->color, Rgb(150, 150, 150)) << p.text;
    EXPECT_EQ(found->fontHeight, 20) << p.text;
  }
  EXPECT_FALSE(FindText(*page, "正序电压(V)"));
  EXPECT_EQ(Text(1473), "  6.35");
}

TEST_F(UnbalancePageTest, AChangedKiloPatternRepaintsThePageOnce) {
  page->ShowValueView(1);
  Record().SetFloat(mr::kVoltNegSeq, 999.0f);
  Feed();
  page->paints = 0;
  struct Step {
    float value;
    int paints;
  };
  for (const Step s : {Step{999.0f, 0}, Step{1001.0f, 1}, Step{1001.0f, 0}, Step{5000.0f, 0}, Step{12.0f, 1}}) {
    Record().SetFloat(mr::kVoltNegSeq, s.value);
    Feed();
    EXPECT_EQ(page->paints, s.paints) << s.value;
    page->paints = 0;
  }
}

TEST_F(UnbalancePageTest, HistoriesKeepTheLast201RecordsAcrossTheChart) {
  // Hidden, the histories grow without drawing; the last records are drawn.
  for (int i = 1; i <= 250; ++i) {
    if (i == 249) page->ShowValueView(0);
    SetUnbalance(float(i % 9));
    Feed();
  }
  for (int k = 0; k < 4; ++k) {
    const CUnbalenceDlg::History& h = page->GetHistory(k);
    ASSERT_EQ(h.GetCount(), 201) << k;
    EXPECT_EQ(h.GetData()[0], float(50 % 9) + 0.5f * float(k)) << k;
    EXPECT_EQ(h.GetData()[200], float(250 % 9) + 0.5f * float(k)) << k;
    // 201 points over 200 steps: the line starts at the left edge of the plot.
    const int left = Chart(k).GetLeftMargin();
    EXPECT_TRUE(LineInColumn(k, left + 1, k < 2 ? kVoltLine : kCurrentLine)) << k;
  }
}

TEST_F(UnbalancePageTest, FewerRecordsStartRightOfTheLeftEdge) {
  for (int i = 0; i < 200; ++i) {
    if (i == 199) page->ShowValueView(0);
    SetUnbalance(3.0f);
    Feed();
  }
  EXPECT_FALSE(LineInColumn(0, Chart(0).GetLeftMargin() + 1, kVoltLine));
  EXPECT_TRUE(LineInColumn(0, Chart(0).GetLeftMargin() + 4, kVoltLine));
}

TEST_F(UnbalancePageTest, SinglePhaseFromStartUpShowsDashesAndEmptyCharts) {
  SetWiring(1, 1);
  page->ShowValueView(1);
  SetUnbalance(2.0f);
  Feed();
  for (int id : kValueIds) EXPECT_EQ(Text(id), "------") << id;
  page->ShowWindow(false);
  page->ShowValueView(0);
  Feed();
  Pump();
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(page->GetHistory(k).GetCount(), 0);
    EXPECT_FALSE(LineInColumn(k, 300, k < 2 ? kVoltLine : kCurrentLine)) << k;
  }
}

TEST_F(UnbalancePageTest, ANewPageShowsTheDashesAgain) {
  SetWiring(1, 1);
  Feed();
  EXPECT_EQ(Text(1401), "------");
  auto& second = OpenPage<CCountingUnbalenceDlg>([this](CCountingUnbalenceDlg& p) { p.Init(&ValueData()); });
  PostData(second);
  for (int id : kValueIds)
    EXPECT_EQ(static_cast<const CLedStaticCtrl*>(second.GetDlgItem(id))->GetText(), "------") << id;
}

TEST_F(UnbalancePageTest, BackToThreePhaseRestartsTheHistories) {
  page->ShowValueView(1);
  for (int i = 0; i < 5; ++i) Feed();
  EXPECT_EQ(page->GetHistory(0).GetCount(), 5);
  SetWiring(2, 1);
  Feed();
  EXPECT_EQ(page->GetHistory(0).GetCount(), 0);
  EXPECT_EQ(Text(1401), "------");
  SetWiring(4, 1);
  SetUnbalance(1.25f);
  Feed();
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(page->GetHistory(k).GetCount(), 1);
    EXPECT_EQ(page->GetHistory(k).GetData()[0], 1.25f + 0.5f * float(k));
  }
  EXPECT_EQ(Text(1401), "  1.25");
}

TEST_F(UnbalancePageTest, HiddenPageGrowsItsHistoriesAndShowsOnlyTheDashes) {
  SetUnbalance(2.0f);
  for (int i = 0; i < 3; ++i) Feed();
  EXPECT_EQ(page->GetHistory(2).GetCount(), 3);
  for (int id : kValueIds) EXPECT_EQ(Text(id), "") << id;
  SetWiring(3, 2);  // three-wire without L3
  Feed();
  for (int id : kValueIds) EXPECT_EQ(Text(id), "------") << id;
  EXPECT_EQ(page->GetHistory(2).GetCount(), 0);
}

TEST_F(UnbalancePageTest, ValueViewShades) {
  page->ShowValueView(1);
  Feed();
  Pump();
  EXPECT_EQ(Desk().Frame().GetPixel(5, 5), Rgb(28, 33, 36));
  EXPECT_EQ(Desk().Frame().GetPixel(5, 300), Rgb(12, 14, 16));
}

TEST_F(UnbalancePageTest, ViewsLookAsTheirReferences) {
  page->ShowValueView(1);
  for (int i = 0; i < 30; ++i) {
    if (i == 29) page->ShowValueView(1);
    else if (i == 0) page->ShowWindow(false);
    Record().SetFloat(mr::kVoltPosSeq, 6350.0f + float(i));
    Record().SetFloat(mr::kVoltNegSeq, 12.0f);
    Record().SetFloat(mr::kVoltZeroSeq, 3.5f);
    Record().SetFloat(mr::kCurPosSeq, 402.25f);
    Record().SetFloat(mr::kCurNegSeq, 8.5f);
    Record().SetFloat(mr::kCurZeroSeq, 1250.0f);
    SetUnbalance(float(i % 10) * 0.8f);
    Feed();
  }
  ExpectMatchesGolden(Snapshot(*page), "unbalance_values");
  page->ShowWindow(false);
  page->ShowValueView(0);
  Feed();
  Pump();
  ExpectMatchesGolden(Snapshot(*page), "unbalance_charts");
}

}  // namespace
