// The harmonic analysis page on a synthetic record whose words hold their own positions, so every
// cell shows where it came from: layout, views, table cells, units, keys, touches, blinking,
// colours and painting.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gui/text_record.h"
#include "screens/live/harm_analy.h"
#include "harm_page_fixture.h"

namespace {

using namespace gui;
using harmtest::HarmPageTest;

std::string Fmt(const char* format, double v) {
  char text[48];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

TEST_F(HarmPageTest, ControlsStandAtTheirPlaces) {
  struct Row {
    int id;
    Rect rect;
  } rows[] = {
      {IDC_HARM_CHART_L1, {0, 0, 525, 160}},       {IDC_HARM_CHART_L2, {0, 160, 525, 320}},
      {IDC_HARM_CHART_L3, {0, 320, 525, 480}},     {IDC_HARM_PHASE_L1, {32, 5, 92, 25}},
      {IDC_HARM_PHASE_L2, {112, 5, 172, 25}},      {IDC_HARM_PHASE_L3, {192, 5, 252, 25}},
      {IDC_HARM_RMS, {340, 5, 420, 25}},           {IDC_HARM_CONTENT, {430, 5, 510, 25}},
      {IDC_HARM_VOLT_VALUES, {0, 32, 525, 480}},   {IDC_HARM_VOLT_RATIOS, {0, 32, 525, 480}},
      {IDC_HARM_CUR_VALUES, {0, 32, 525, 480}},    {IDC_HARM_CUR_RATIOS, {0, 32, 525, 480}},
      {IDC_HARM_INTERHARMONIC, {0, 32, 525, 480}}, {IDC_HARM_BANDS, {0, 32, 525, 480}},
      {IDC_HARM_POWER, {0, 32, 525, 480}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    CWnd* control = page->GetDlgItem(row.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetRectInParent(), row.rect);
  }
  EXPECT_EQ(page->GetDlgItem(IDC_HARM_RMS)->GetWindowText(), "有效值");
  EXPECT_EQ(page->GetDlgItem(IDC_HARM_CONTENT)->GetWindowText(), "含有率");
  EXPECT_TRUE(Button(IDC_HARM_PHASE_L1).GetCheck());
  EXPECT_TRUE(Button(IDC_HARM_RMS).GetCheck());
  EXPECT_FALSE(Button(IDC_HARM_PHASE_L2).GetCheck());
  EXPECT_FALSE(List(IDC_HARM_VOLT_RATIOS).IsShown());
  EXPECT_FALSE(List(IDC_HARM_CUR_RATIOS).IsShown());
  // Only the bottom chart carries the order texts.
  EXPECT_EQ(page->GetChart(0).GetBottomMargin(), 4);
  EXPECT_EQ(page->GetChart(1).GetBottomMargin(), 4);
  EXPECT_GT(page->GetChart(2).GetBottomMargin(), 4);
}

TEST_F(HarmPageTest, ListsAreSetUpAsTheirTablesSay) {
  struct Row {
    int id;
    std::vector<std::string> titles;
    std::vector<int> widths;
    int rows;
    std::vector<std::pair<int, std::string>> orderCells;  // (row * 100 + column, text)
  } rows[] = {
      {IDC_HARM_POWER,
       {"序号", "谐波功率(W)", "序号", "谐波功率(W)", "序号", "谐波功率(W)"},
       {35, 140, 35, 140, 35, 140},
       17,
       {{0, "1"}, {1600, "17"}, {2, "18"}, {1602, "34"}, {4, "35"}, {1504, "50"}}},
      {IDC_HARM_BANDS,
       {"序号", "电压(V)", "电流(A)", "序号", "电压(V)", "电流(A)"},
       {35, 114, 114, 35, 114, 113},
       18,
       {{0, "1"}, {1700, "18"}, {3, "19"}, {1603, "35"}}},
      {IDC_HARM_INTERHARMONIC,
       {"序号", "电压(V)", "含有率(%)", "电流(A)", "含有率(%)"},
       {37, 122, 122, 122, 122},
       16,
       {{0, "0"}, {1500, "15"}}},
      {IDC_HARM_VOLT_VALUES,
       {"序号", "电压(V)", "相位角(°)", "序号", "电压(V)", "相位角(°)", "序号", "电压(V)", "相位角(°)"},
       {35, 62, 78, 35, 62, 78, 35, 62, 78},
       17,
       {{0, "1"}, {3, "18"}, {6, "35"}, {1506, "50"}}},
      {IDC_HARM_VOLT_RATIOS,
       {"序号", "含有率(%)", "序号", "含有率(%)", "序号", "含有率(%)"},
       {35, 140, 35, 140, 35, 140},
       17,
       {{0, "1"}, {1504, "50"}}},
      {IDC_HARM_CUR_VALUES,
       {"序号", "电流(A)", "相位角(°)", "序号", "电流(A)", "相位角(°)", "序号", "电流(A)", "相位角(°)"},
       {35, 62, 78, 35, 62, 78, 35, 62, 78},
       17,
       {{1600, "17"}, {1603, "34"}}},
      {IDC_HARM_CUR_RATIOS,
       {"序号", "含有率(%)", "序号", "含有率(%)", "序号", "含有率(%)"},
       {35, 140, 35, 140, 35, 140},
       17,
       {{2, "18"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    CSkinListCtrl& list = List(row.id);
    ASSERT_EQ(list.GetColumnCount(), int(row.titles.size()));
    for (size_t c = 0; c < row.titles.size(); ++c) {
      EXPECT_EQ(list.GetSkinHeader().GetItemText(int(c)), row.titles[c]);
      EXPECT_EQ(list.GetColumnWidth(int(c)), row.widths[c]);
      Color color;
      ASSERT_TRUE(list.GetColumnColor(int(c), &color));
      EXPECT_EQ(color, row.titles[c] == "序号" ? Rgb(130, 140, 176) : Rgb(193, 198, 215));
    }
    EXPECT_EQ(list.GetItemCount(), row.rows);
    for (const auto& [cell, text] : row.orderCells) EXPECT_EQ(list.GetCellText(cell / 100, cell % 100), text) << cell;
  }
  EXPECT_EQ(List(IDC_HARM_POWER).GetRowHeight(), 24);
  EXPECT_EQ(List(IDC_HARM_BANDS).GetRowHeight(), 23);
  EXPECT_EQ(List(IDC_HARM_INTERHARMONIC).GetRowHeight(), 26);
  EXPECT_EQ(List(IDC_HARM_BANDS).GetSkinHeader().GetHeight(), 33);
  EXPECT_EQ(List(IDC_HARM_INTERHARMONIC).GetSkinHeader().GetHeight(), 32);
  EXPECT_EQ(List(IDC_HARM_VOLT_VALUES).GetSkinHeader().GetHeight(), 38);
}

TEST_F(HarmPageTest, EachViewShowsItsListsChartsAndButtons) {
  const int lists[] = {IDC_HARM_VOLT_VALUES,   IDC_HARM_VOLT_RATIOS, IDC_HARM_CUR_VALUES, IDC_HARM_CUR_RATIOS,
                       IDC_HARM_INTERHARMONIC, IDC_HARM_BANDS,       IDC_HARM_POWER};
  struct Row {
    const char* view;
    void (*show)(CHarmAnaly&);
    int mode, isCurrent;
    int list;  // 0: none
    bool charts, valueButtons;
  } rows[] = {
      {"voltage table", [](CHarmAnaly& p) { p.ShowVoltageTable(); }, 1, 0, IDC_HARM_VOLT_VALUES, false, true},
      {"voltage spectrum after a table", [](CHarmAnaly& p) { p.ShowVoltageSpectrum(); }, 0, 0, 0, true, true},
      {"current table", [](CHarmAnaly& p) { p.ShowCurrentTable(); }, 1, 1, IDC_HARM_CUR_VALUES, false, true},
      {"current spectrum", [](CHarmAnaly& p) { p.ShowCurrentSpectrum(); }, 0, 1, 0, true, true},
      {"interharmonic table", [](CHarmAnaly& p) { p.ShowContentTable(); }, 2, 1, IDC_HARM_INTERHARMONIC, false, false},
      {"current spectrum after the interharmonics", [](CHarmAnaly& p) { p.ShowCurrentSpectrum(); }, 0, 1, 0, true,
       false},
      {"band table", [](CHarmAnaly& p) { p.ShowVoltageCurrentTable(); }, 3, 1, IDC_HARM_BANDS, false, false},
      {"power table", [](CHarmAnaly& p) { p.ShowHarmonicPowerTable(); }, 4, 1, IDC_HARM_POWER, false, false},
      {"voltage table again", [](CHarmAnaly& p) { p.ShowVoltageTable(); }, 1, 0, IDC_HARM_VOLT_VALUES, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.view);
    row.show(*page);
    EXPECT_EQ(page->GetViewMode(), row.mode);
    EXPECT_EQ(page->IsCurrent(), row.isCurrent);
    for (int id : lists) EXPECT_EQ(List(id).IsShown(), id == row.list) << id;
    for (int p = 0; p < 3; ++p) EXPECT_EQ(page->GetChart(p).IsShown(), row.charts);
    for (int id : {IDC_HARM_PHASE_L1, IDC_HARM_PHASE_L2, IDC_HARM_PHASE_L3}) EXPECT_TRUE(Button(id).IsShown());
    for (int id : {IDC_HARM_RMS, IDC_HARM_CONTENT}) EXPECT_EQ(Button(id).IsShown(), row.valueButtons);
  }
  // The content ratios replace the values in the table views.
  TapControl(IDC_HARM_CONTENT);
  EXPECT_TRUE(List(IDC_HARM_VOLT_RATIOS).IsShown());
  EXPECT_FALSE(List(IDC_HARM_VOLT_VALUES).IsShown());
  page->ShowCurrentTable();
  EXPECT_TRUE(List(IDC_HARM_CUR_RATIOS).IsShown());
  EXPECT_FALSE(List(IDC_HARM_CUR_VALUES).IsShown());
  // In a spectrum view the value buttons choose the kind but leave the charts uncovered.
  page->ShowCurrentSpectrum();
  TapControl(IDC_HARM_RMS);
  EXPECT_EQ(page->GetTableKind(), 0);
  for (int id : lists) EXPECT_FALSE(List(id).IsShown()) << id;
}

TEST_F(HarmPageTest, ValueAndRatioTablesShowTheWordsOfThePhase) {
  struct Row {
    const char* name;
    bool current;
    int phase;
    bool kilo;
  } rows[] = {
      {"voltage L1", false, 0, false}, {"voltage L2", false, 1, false},     {"voltage L3 in kV", false, 2, true},
      {"current L1", true, 0, false},  {"current L2 in kA", true, 1, true}, {"current L3", true, 2, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetKilo(row.kilo, row.kilo);
    const float d = row.kilo ? 1000.0f : 1.0f;
    const uint32_t c = row.current ? 1 : 0, p = uint32_t(row.phase);
    if (row.current) page->ShowCurrentTable();
    else page->ShowVoltageTable();
    TapControl(IDC_HARM_PHASE_L1 + row.phase);
    TapControl(IDC_HARM_RMS);
    Update();
    CSkinListCtrl& values = List(row.current ? IDC_HARM_CUR_VALUES : IDC_HARM_VOLT_VALUES);
    const char* format = row.current ? "%.3f" : "%.2f";
    for (int n = 1; n <= 50; ++n) {
      const int r = (n - 1) % 17, col = ((n - 1) / 17) * 3 + 1;
      EXPECT_EQ(values.GetCellText(r, col), Fmt(format, float(mr::VoltHarmRms(p, n) + 150 * c) / d)) << n;
      EXPECT_EQ(values.GetCellText(r, col + 1), Fmt("%.1f", float(mr::VoltHarmAngle(p, n) + 150 * c))) << n;
    }
    TapControl(IDC_HARM_CONTENT);
    Update();
    CSkinListCtrl& ratios = List(row.current ? IDC_HARM_CUR_RATIOS : IDC_HARM_VOLT_RATIOS);
    for (int n = 1; n <= 50; ++n) {
      const int r = (n - 1) % 17, col = ((n - 1) / 17) * 2 + 1;
      EXPECT_EQ(ratios.GetCellText(r, col), Fmt("%.2f", float(mr::VoltHarmContent(p, n) + 153 * c))) << n;
    }
  }
}

TEST_F(HarmPageTest, InterharmonicBandAndPowerTables) {
  for (bool kilo : {false, true}) {
    SCOPED_TRACE(kilo);
    SetKilo(kilo, kilo);
    const float d = kilo ? 1000.0f : 1.0f;
    TapControl(IDC_HARM_PHASE_L2);
    page->ShowContentTable();
    Update();
    CSkinListCtrl& inter = List(IDC_HARM_INTERHARMONIC);
    for (uint32_t g = 0; g < 16; ++g) {
      EXPECT_EQ(inter.GetCellText(int(g), 1), Fmt("%.2f", float(mr::VoltInterGroup(1, g)) / d));
      EXPECT_EQ(inter.GetCellText(int(g), 2), Fmt("%.2f", float(mr::VoltInterContent(1, g))));
      EXPECT_EQ(inter.GetCellText(int(g), 3), Fmt("%.3f", float(mr::CurInterGroup(1, g)) / d));
      EXPECT_EQ(inter.GetCellText(int(g), 4), Fmt("%.2f", float(mr::CurInterContent(1, g))));
    }
    page->ShowVoltageCurrentTable();
    Update();
    CSkinListCtrl& bands = List(IDC_HARM_BANDS);
    for (uint32_t b = 0; b < 35; ++b) {
      const int r = int(b % 18), col = int(b / 18) * 3 + 1;
      EXPECT_EQ(bands.GetCellText(r, col), Fmt("%.2f", float(mr::VoltBand(1, b)) / d)) << b;
      EXPECT_EQ(bands.GetCellText(r, col + 1), Fmt("%.3f", float(mr::CurBand(1, b)) / d)) << b;
    }
    page->ShowHarmonicPowerTable();
    Update();
    CSkinListCtrl& power = List(IDC_HARM_POWER);
    for (uint32_t n = 1; n <= 50; ++n) {
      const int r = int((n - 1) % 17), col = int((n - 1) / 17) * 2 + 1;
      EXPECT_EQ(power.GetCellText(r, col), Fmt("%.3f", float(mr::HarmPower(1, n)))) << n;
    }
  }
}

TEST_F(HarmPageTest, UnmeasuredPhasesShowZerosAndEmptyCharts) {
  SetWiring(1, 1);  // single phase
  struct Row {
    void (*show)(CHarmAnaly&);
    int list;
    std::vector<std::pair<int, const char*>> cells;  // column, text in row 0
  } rows[] = {
      {[](CHarmAnaly& p) { p.ShowVoltageTable(); }, IDC_HARM_VOLT_VALUES, {{1, "0.00"}, {2, "0.0"}, {7, "0.00"}}},
      {[](CHarmAnaly& p) { p.ShowCurrentTable(); }, IDC_HARM_CUR_VALUES, {{1, "0.000"}, {8, "0.0"}}},
      {[](CHarmAnaly& p) { p.ShowContentTable(); },
       IDC_HARM_INTERHARMONIC,
       {{1, "0.00"}, {2, "0.00"}, {3, "0.000"}, {4, "0.00"}}},
      {[](CHarmAnaly& p) { p.ShowVoltageCurrentTable(); }, IDC_HARM_BANDS, {{1, "0.00"}, {2, "0.000"}, {5, "0.000"}}},
      {[](CHarmAnaly& p) { p.ShowHarmonicPowerTable(); }, IDC_HARM_POWER, {{1, "0.000"}, {5, "0.000"}}},
  };
  for (int phase : {1, 2}) {
    TapControl(IDC_HARM_PHASE_L1 + phase);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.list);
      row.show(*page);
      Update();
      for (const auto& [column, text] : row.cells) EXPECT_EQ(List(row.list).GetCellText(0, column), text) << column;
    }
  }
  page->ShowVoltageTable();
  TapControl(IDC_HARM_CONTENT);
  Update();
  EXPECT_EQ(List(IDC_HARM_VOLT_RATIOS).GetCellText(3, 3), "0.00");

  // Spectrum: L1 drawn, L2 and L3 only their background (no readout).
  page->ShowVoltageSpectrum();
  Update();
  for (int p = 0; p < 3; ++p) {
    std::vector<DrawnText> texts = DrawnTexts(page->GetChart(p).GetDrawingBitmap());
    bool readout = false;
    for (const DrawnText& t : texts) readout |= t.text.rfind("THD:", 0) == 0;
    EXPECT_EQ(readout, p == 0) << p;
  }
}

TEST_F(HarmPageTest, KiloUnitsChangeHeadersAndChartsAtTheNextRefreshOnly) {
  page->ShowVoltageSpectrum();
  SetKilo(false, false);
  Update();
  EXPECT_EQ(List(IDC_HARM_VOLT_VALUES).GetSkinHeader().GetItemText(1), "电压(V)");
  SetKilo(true, true);
  EXPECT_EQ(List(IDC_HARM_VOLT_VALUES).GetSkinHeader().GetItemText(1), "电压(V)");
  Update();
  struct Cell {
    int list, column;
    const char* text;
  } cells[] = {
      {IDC_HARM_VOLT_VALUES, 1, "电压(KV)"},   {IDC_HARM_VOLT_VALUES, 4, "电压(KV)"},
      {IDC_HARM_VOLT_VALUES, 7, "电压(KV)"},   {IDC_HARM_CUR_VALUES, 1, "电流(KA)"},
      {IDC_HARM_CUR_VALUES, 4, "电流(KA)"},    {IDC_HARM_CUR_VALUES, 7, "电流(KA)"},
      {IDC_HARM_INTERHARMONIC, 1, "电压(KV)"}, {IDC_HARM_INTERHARMONIC, 3, "电流(KA)"},
      {IDC_HARM_BANDS, 1, "电压(KV)"},         {IDC_HARM_BANDS, 2, "电流(KA)"},
      {IDC_HARM_BANDS, 4, "电压(KV)"},         {IDC_HARM_BANDS, 5, "电流(KA)"},
  };
  for (const Cell& cell : cells) EXPECT_EQ(List(cell.list).GetSkinHeader().GetItemText(cell.column), cell.text);
  EXPECT_EQ(List(IDC_HARM_INTERHARMONIC).GetSkinHeader().GetItemText(2), "含有率(%)");
  // The chart readouts carry the unit.
  for (int i = 0; i < 3; ++i) Key(KEY_RIGHT);
  EXPECT_TRUE(ChartHasText(0, "Harm:" + Fmt("%0.2f", float(mr::VoltHarmRms(0, 3)) / 1000.0f) + "KV"));
  page->ShowCurrentSpectrum();
  Update();
  EXPECT_TRUE(ChartHasText(1, "Harm:" + Fmt("%0.3f", float(mr::CurHarm(1, 3)) / 1000.0f) + "KA"));
}

TEST_F(HarmPageTest, PowerUnitSwitchesAboveTenMegawatts) {
  page->ShowHarmonicPowerTable();
  struct Row {
    float order1;
    const char* header;
    int divisor;
  } rows[] = {{10000000.0f, "谐波功率(W)", 1},
              {10000001.0f, "谐波功率(KW)", 1000},
              {-10000001.0f, "谐波功率(KW)", 1000},
              {2083.0f, "谐波功率(W)", 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.order1);
    SetFloat(mr::HarmPower(0, 1), row.order1);
    Update();
    EXPECT_EQ(page->GetPowerDivisor(), row.divisor);
    for (int c : {1, 3, 5}) EXPECT_EQ(List(IDC_HARM_POWER).GetSkinHeader().GetItemText(c), row.header);
    EXPECT_EQ(List(IDC_HARM_POWER).GetCellText(0, 1), Fmt("%.3f", row.order1 / float(row.divisor)));
    EXPECT_EQ(List(IDC_HARM_POWER).GetCellText(1, 1), Fmt("%.3f", float(mr::HarmPower(0, 2)) / float(row.divisor)));
  }
}

TEST_F(HarmPageTest, ReadoutFrequencyIsTheOrderTimesFiftyHertz) {
  SetFloat(mr::kFreqHz, 49.5f);
  page->ShowVoltageSpectrum();
  for (int i = 0; i < 7; ++i) Key(KEY_RIGHT);
  EXPECT_TRUE(ChartHasText(0, "Freq:350.000Hz"));
  EXPECT_TRUE(ChartHasText(2, "[7] HPer:" + Fmt("%0.2f", float(mr::VoltHarmContent(2, 7)))));
}

TEST_F(HarmPageTest, CursorKeysMoveAllThreeChartsAndWrap) {
  page->ShowVoltageSpectrum();
  Key(KEY_LEFT);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(page->GetChart(p).GetCursor(), 50);
  EXPECT_TRUE(ChartHasText(0, "[50] HPer:"));
  Key(KEY_RIGHT);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(page->GetChart(p).GetCursor(), 0);
  // Up, down and OK do nothing in the spectrum; the phase stays.
  Key(KEY_UP);
  Key(KEY_DOWN);
  Key(KEY_OK);
  EXPECT_EQ(page->GetChart(0).GetCursor(), 0);
  EXPECT_EQ(page->GetPhase(), 0);
}

TEST_F(HarmPageTest, MarkerBlinksAndStaysSteadyAfterAMove) {
  page->ShowVoltageSpectrum();
  Update();
  EXPECT_TRUE(page->GetChart(0).IsCursorShown());
  Advance(1000);
  EXPECT_FALSE(page->GetChart(0).IsCursorShown());
  EXPECT_FALSE(page->GetChart(2).IsCursorShown());
  Advance(1000);
  EXPECT_TRUE(page->GetChart(0).IsCursorShown());
  Advance(1000);
  EXPECT_FALSE(page->GetChart(1).IsCursorShown());
  // A move shows the marker at once and keeps it for 5 s, then blinking resumes.
  Key(KEY_RIGHT);
  EXPECT_TRUE(page->GetChart(0).IsCursorShown());
  Advance(4999);
  EXPECT_TRUE(page->GetChart(0).IsCursorShown());
  Advance(1);
  Advance(1000);
  EXPECT_FALSE(page->GetChart(0).IsCursorShown());
  // Losing the keys stops blinking with the marker shown.
  page->OnKillKeyFocus();
  EXPECT_TRUE(page->GetChart(0).IsCursorShown());
  Advance(5000);
  EXPECT_TRUE(page->GetChart(0).IsCursorShown());
  // The marker is drawn while shown: the L1 chart's cursor line at order 1.
  const CHistogramCtrl& chart = page->GetChart(0);
  EXPECT_EQ(chart.GetDrawingBitmap().GetPixel(chart.GetAxisX() + 35, chart.GetLabelBox(0).rect.bottom + 1),
            Rgb(240, 240, 0));
}

TEST_F(HarmPageTest, FocusMovesOverTheTitleRowWithoutChangingTheChoice) {
  page->ShowVoltageTable();
  struct Step {
    uint32_t key;
    int focus;
  } tableSteps[] = {{KEY_RIGHT, 1}, {KEY_RIGHT, 2}, {KEY_RIGHT, 3}, {KEY_RIGHT, 4},
                    {KEY_RIGHT, 0}, {KEY_LEFT, 4},  {KEY_LEFT, 3}};
  for (const Step& s : tableSteps) {
    Key(s.key);
    EXPECT_EQ(page->GetFocus(), s.focus);
    EXPECT_EQ(page->GetPhase(), 0);
    EXPECT_EQ(page->GetTableKind(), 0);
    EXPECT_TRUE(Button(IDC_HARM_PHASE_L1).GetCheck());
    EXPECT_TRUE(Button(IDC_HARM_RMS).GetCheck());
  }
  page->ShowContentTable();
  Step otherSteps[] = {{KEY_RIGHT, 1}, {KEY_RIGHT, 2}, {KEY_RIGHT, 0}, {KEY_LEFT, 2}, {KEY_LEFT, 1}};
  for (const Step& s : otherSteps) {
    Key(s.key);
    EXPECT_EQ(page->GetFocus(), s.focus);
    EXPECT_EQ(page->GetPhase(), 0);
  }
}

TEST_F(HarmPageTest, OkClicksTheFocusedButtonOrSwitchesTheTableKind) {
  page->ShowVoltageTable();
  Update();
  Key(KEY_RIGHT);  // focus on L2
  // OK clicks through the touch input: nothing changes until the input is taken.
  const Point cursor = Desk().GetCursorPos();
  page->OnKeyOk();
  EXPECT_EQ(page->GetPhase(), 0);
  EXPECT_EQ(Desk().GetCursorPos(), cursor);
  Pump();
  EXPECT_EQ(page->GetPhase(), 1);
  EXPECT_TRUE(Button(IDC_HARM_PHASE_L2).GetCheck());
  EXPECT_FALSE(Button(IDC_HARM_PHASE_L1).GetCheck());
  // The new phase shows with the next refresh.
  EXPECT_EQ(List(IDC_HARM_VOLT_VALUES).GetCellText(0, 1), Fmt("%.2f", float(mr::VoltHarmRms(0, 1))));
  Update();
  EXPECT_EQ(List(IDC_HARM_VOLT_VALUES).GetCellText(0, 1), Fmt("%.2f", float(mr::VoltHarmRms(1, 1))));

  // Focus 4 and 3: the kind switches at once, without a click.
  Key(KEY_RIGHT);
  Key(KEY_RIGHT);
  Key(KEY_RIGHT);
  page->OnKeyOk();
  EXPECT_EQ(page->GetTableKind(), 1);
  EXPECT_TRUE(Button(IDC_HARM_CONTENT).GetCheck());
  EXPECT_TRUE(List(IDC_HARM_VOLT_RATIOS).IsShown());
  Key(KEY_LEFT);
  page->OnKeyOk();
  EXPECT_EQ(page->GetTableKind(), 0);
  EXPECT_TRUE(List(IDC_HARM_VOLT_VALUES).IsShown());
  EXPECT_EQ(page->GetPhase(), 1);
}

TEST_F(HarmPageTest, TapsOnTheTitleRowDoWhatTheirCommandsDo) {
  page->ShowCurrentTable();
  struct Row {
    int id;
    int phase, kind, focus;
    int shownList;
  } rows[] = {
      {IDC_HARM_PHASE_L3, 2, 0, 2, IDC_HARM_CUR_VALUES}, {IDC_HARM_CONTENT, 2, 1, 2, IDC_HARM_CUR_RATIOS},
      {IDC_HARM_PHASE_L2, 1, 1, 1, IDC_HARM_CUR_RATIOS}, {IDC_HARM_RMS, 1, 0, 1, IDC_HARM_CUR_VALUES},
      {IDC_HARM_PHASE_L1, 0, 0, 0, IDC_HARM_CUR_VALUES},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    TapControl(row.id);
    EXPECT_EQ(page->GetPhase(), row.phase);
    EXPECT_EQ(page->GetTableKind(), row.kind);
    EXPECT_EQ(page->GetFocus(), row.focus);
    EXPECT_TRUE(Button(row.id).GetCheck());
    EXPECT_TRUE(List(row.shownList).IsShown());
    int checkedPhases = 0;
    for (int id : {IDC_HARM_PHASE_L1, IDC_HARM_PHASE_L2, IDC_HARM_PHASE_L3}) checkedPhases += Button(id).GetCheck();
    EXPECT_EQ(checkedPhases, 1);
  }
}

TEST_F(HarmPageTest, FocusedButtonIsBlueOnlyWhileThePageHoldsTheKeys) {
  page->ShowVoltageTable();
  Pump();
  const Rect l1 = page->GetDlgItem(IDC_HARM_PHASE_L1)->GetWindowRect();
  const Point probe{l1.right - 3, l1.top + 2};
  const Color title = ScreenFrame().GetPixel(probe.x, probe.y);
  EXPECT_NE(title, Rgb(0, 80, 255));
  page->OnSetKeyFocus();
  Pump();
  EXPECT_EQ(ScreenFrame().GetPixel(probe.x, probe.y), Rgb(0, 80, 255));
  Key(KEY_RIGHT);
  EXPECT_EQ(ScreenFrame().GetPixel(probe.x, probe.y), title);
  const Rect l2 = page->GetDlgItem(IDC_HARM_PHASE_L2)->GetWindowRect();
  EXPECT_EQ(ScreenFrame().GetPixel(l2.right - 3, l2.top + 2), Rgb(0, 80, 255));
  // The caption turns white on the focus colour.
  EXPECT_EQ(CtlColorText(IDC_HARM_PHASE_L2), Rgb(255, 255, 255));
  EXPECT_EQ(CtlColorText(IDC_HARM_PHASE_L1), Rgb(12, 14, 16));
  page->OnKillKeyFocus();
  Pump();
  EXPECT_EQ(ScreenFrame().GetPixel(l2.right - 3, l2.top + 2), ScreenFrame().GetPixel(l1.right - 3, l1.top + 2));
  EXPECT_EQ(CtlColorText(IDC_HARM_PHASE_L2), Rgb(12, 14, 16));
}

TEST_F(HarmPageTest, PaintsTheTitleStripAndTheEtchedSeparator) {
  page->ShowHarmonicPowerTable();
  Pump();
  const Point origin{page->GetWindowRect().left, page->GetWindowRect().top};
  EXPECT_EQ(ScreenFrame().GetPixel(origin.x + 300, origin.y + 10), Rgb(103, 103, 104));
  EXPECT_EQ(ScreenFrame().GetPixel(origin.x + 301, origin.y + 10), Rgb(212, 213, 214));
  EXPECT_EQ(ScreenFrame().GetPixel(origin.x + 300, origin.y + 22),
            ScreenFrame().GetPixel(origin.x + 299, origin.y + 22));
}

TEST_F(HarmPageTest, Goldens) {
  // A spectrum that fits the scale: the fundamental at 100 %, odd orders falling off.
  for (uint32_t p = 0; p < 3; ++p) {
    SetFloat(mr::VoltThd(p), 12.5f + float(p));
    SetFloat(mr::VoltHarmContent(p, 1), 100.0f);
    for (uint32_t n = 2; n <= 50; ++n) SetFloat(mr::VoltHarmContent(p, n), n % 2 ? 40.0f / float(n) + float(p) : 0.5f);
  }
  page->ShowVoltageSpectrum();
  page->OnSetKeyFocus();
  for (int i = 0; i < 3; ++i) Key(KEY_RIGHT);
  Update();
  ExpectMatchesGolden(Snapshot(*page), "harm_voltage_spectrum");
  page->ShowVoltageTable();
  Update();
  ExpectMatchesGolden(Snapshot(*page), "harm_voltage_values_l1");
  page->ShowHarmonicPowerTable();
  Update();
  ExpectMatchesGolden(Snapshot(*page), "harm_power_table");
}

TEST_F(HarmPageTest, WorksWithoutTheTitlePicture) {
  WithoutTitlePicture missing;
  page->DestroyWindow();
  Open();
  page->ShowVoltageTable();
  page->OnSetKeyFocus();
  Update();
  EXPECT_EQ(List(IDC_HARM_VOLT_VALUES).GetCellText(0, 1), Fmt("%.2f", float(mr::VoltHarmRms(0, 1))));
  Key(KEY_RIGHT);
  Key(KEY_OK);
  EXPECT_EQ(page->GetPhase(), 1);
  const Point origin{page->GetWindowRect().left, page->GetWindowRect().top};
  EXPECT_EQ(ScreenFrame().GetPixel(origin.x + 300, origin.y + 10), Rgb(103, 103, 104));
  EXPECT_EQ(ScreenFrame().GetPixel(origin.x + 200, origin.y + 28), Rgb(12, 14, 16));
}

}  // namespace
