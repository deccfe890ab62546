// The statistics trend viewer: every view's series, captions, title, scale and check boxes
// against the independent reader; series switches, line mode, the focus ring and its keys, the
// key-down filter, the back button; malformed and missing files; the total-power layout.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "golden_image.h"
#include "review_test_support.h"
#include "statistics_view_fixture.h"

namespace screentest {
namespace {

using Op = std::function<void(CShowStatisticsWaveCtrl&, const std::string&)>;

constexpr const char* kDay = "20240315";  // 96 records, every 15 minutes
constexpr gui::Color kRed = gui::Rgb(255, 0, 0), kYellow = gui::Rgb(255, 255, 0), kGreen = gui::Rgb(0, 255, 0),
                     kBlue = gui::Rgb(0, 0, 255);
constexpr unsigned kAll = 0x1F, kPower = 0x13, kLine = 0x10;  // ring order: Max Avg Min Cp95 line

struct ViewCase {
  const char* name;
  Op show;
  const char* reader;
  int phase, index;
  int seriesCount;
  const char* title;
  const char* unit;
  float maximum;  // 0: the power scale
  int divisions;
  unsigned enabled;
};

class StatisticsViewerTest : public StatisticsViewTest {
 protected:
  void SetUp() override {
    StatisticsViewTest::SetUp();
    WriteSyntheticDay(kDay, 96);
  }
  unsigned EnabledBoxes() {
    const int ids[5] = {IDC_STAT_MAX, IDC_STAT_AVG, IDC_STAT_MIN, IDC_STAT_CP95, IDC_STAT_LINE_MODE};
    unsigned mask = 0;
    for (int i = 0; i < 5; ++i) mask |= (Box(ids[i])->IsWindowEnabled() ? 1u : 0u) << i;
    return mask;
  }
};

TEST_F(StatisticsViewerTest, EveryViewShowsTheReadersSeriesWithItsTitleScaleAndBoxes) {
  const ViewCase cases[] = {
      {"voltage L2", [](auto& v, auto& d) { v.ShowVoltageRms(d, 1); }, "vrms", 1, 0, 4, "L2 电压有效值", "V", 500.0f,
       10, kAll},
      {"current L3", [](auto& v, auto& d) { v.ShowCurrentRms(d, 2); }, "irms", 2, 0, 4, "L3 电流有效值", "A", 10.0f, 10,
       kAll},
      {"5th voltage L1", [](auto& v, auto& d) { v.ShowHarmonicVoltage(d, 0, 1); }, "hv", 0, 1, 4,
       "L1 第五次电压谐波含有率", "%", 20.0f, 10, kAll},
      {"9th current L3", [](auto& v, auto& d) { v.ShowHarmonicCurrent(d, 2, 3); }, "hi", 2, 3, 4,
       "L3 第九次电流谐波含有率", "%", 20.0f, 10, kAll},
      {"active L3", [](auto& v, auto& d) { v.ShowActivePower(d, 2); }, "p", 2, 0, 2, "L3 有功功率", "W", 0.0f, 10,
       kPower},
      {"reactive L1", [](auto& v, auto& d) { v.ShowReactivePower(d, 0); }, "q", 0, 0, 2, "L1 无功功率", "Var", 0.0f, 10,
       kPower},
      {"apparent L2", [](auto& v, auto& d) { v.ShowApparentPower(d, 1); }, "s", 1, 0, 2, "L2 视在功率", "Va", 0.0f, 10,
       kPower},
      {"power factor L2", [](auto& v, auto& d) { v.ShowPowerFactor(d, 1); }, "pf", 1, 0, 2, "L2 功率因数", "", 1.2f, 6,
       kPower},
      {"frequency", [](auto& v, auto& d) { v.ShowFrequency(d); }, "f", 0, 0, 1, "频率", "Hz", 100.0f, 10, kLine},
      {"Pst L3", [](auto& v, auto& d) { v.ShowPst(d, 2); }, "pst", 2, 0, 1, "L3 短闪变", "", 10.0f, 10, kLine},
      {"Plt L1", [](auto& v, auto& d) { v.ShowPlt(d, 0); }, "plt", 0, 0, 1, "L1 长闪变", "", 10.0f, 10, kLine},
      {"voltage unbalance", [](auto& v, auto& d) { v.ShowVoltageUnbalance(d); }, "vunb", 0, 0, 1, "电压不平衡度", "",
       150.0f, 10, kLine},
      {"current unbalance", [](auto& v, auto& d) { v.ShowCurrentUnbalance(d); }, "iunb", 0, 0, 1, "电流不平衡度", "",
       150.0f, 10, kLine},
  };
  const SYSPARAM sys = Sys();
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.show(m_View, kDay);
    const ExpectedView expected = ReadExpected(kDay, c.reader, c.phase, c.index);
    ASSERT_EQ(expected.times.size(), 96u);
    ExpectView(expected, c.seriesCount);
    EXPECT_EQ(m_View.GetChart().GetTitle(), c.title);
    EXPECT_EQ(m_View.GetChart().GetUnit(), c.unit);
    float maximum = c.maximum;
    if (maximum == 0.0f) {
      maximum = static_cast<float>(sys.StandVol * sys.I);
      for (const auto& s : expected.series)
        for (float v : s) maximum = std::max(maximum, v);
    }
    EXPECT_FLOAT_EQ(m_View.GetChart().GetMax(), maximum);
    EXPECT_EQ(m_View.GetChart().GetDivisions(), c.divisions);
    EXPECT_EQ(EnabledBoxes(), c.enabled);
    // The focus goes to the first enabled entry.
    EXPECT_EQ(m_View.GetFocusIndex(), c.enabled == kLine ? 4 : 0);
  }
}

TEST_F(StatisticsViewerTest, VoltageViewOfL2DrawsFourCurvesAndMaxUnchecksOnlyTheRed) {
  m_View.ShowVoltageRms(kDay, 1);
  ShowView();
  for (gui::Color c : {kRed, kYellow, kGreen, kBlue}) EXPECT_GT(CurvePixels(c), 0);
  ExpectMatchesGolden(Snapshot(m_View), "statistics_view_voltage_l2");
  const int yellow = CurvePixels(kYellow);
  Box(IDC_STAT_MAX)->Click();
  Pump();
  EXPECT_EQ(CurvePixels(kRed), 0);
  EXPECT_GE(CurvePixels(kYellow), yellow);
  EXPECT_GT(CurvePixels(kGreen), 0);
  EXPECT_GT(CurvePixels(kBlue), 0);
}

TEST_F(StatisticsViewerTest, PowerViewCaptionsAndFocusSkipDisabledBoxes) {
  m_View.ShowActivePower(kDay, 2);
  ShowView();
  EXPECT_EQ(ControlText(m_View, IDC_STAT_MAX), "总有功功率");
  EXPECT_EQ(ControlText(m_View, IDC_STAT_AVG), "有功功率");
  EXPECT_GT(CurvePixels(kRed), 0);
  EXPECT_GT(CurvePixels(kYellow), 0);
  ExpectMatchesGolden(Snapshot(m_View), "statistics_view_active_power_l3");
  // Left from Max wraps to line mode; Right from Avg skips Min and Cp95.
  const struct {
    void (CShowStatisticsWaveCtrl::*key)();
    int focus;
  } steps[] = {{&CShowStatisticsWaveCtrl::OnKeyLeft, 4},  {&CShowStatisticsWaveCtrl::OnKeyRight, 0},
               {&CShowStatisticsWaveCtrl::OnKeyRight, 1}, {&CShowStatisticsWaveCtrl::OnKeyRight, 4},
               {&CShowStatisticsWaveCtrl::OnKeyUp, 5},    {&CShowStatisticsWaveCtrl::OnKeyLeft, 5},
               {&CShowStatisticsWaveCtrl::OnKeyRight, 5}, {&CShowStatisticsWaveCtrl::OnKeyDown, 4}};
  for (const auto& step : steps) {
    (m_View.*step.key)();
    EXPECT_EQ(m_View.GetFocusIndex(), step.focus);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m_View.IsFocused(i), i == step.focus);
  }
  // A later voltage view restores the captions.
  m_View.ShowVoltageRms(kDay, 0);
  EXPECT_EQ(ControlText(m_View, IDC_STAT_MAX), "Max");
  EXPECT_EQ(ControlText(m_View, IDC_STAT_AVG), "Avg");
}

TEST_F(StatisticsViewerTest, OneSeriesViewsDrawRedWhateverTheBoxesSay) {
  for (int id : {IDC_STAT_MAX, IDC_STAT_AVG, IDC_STAT_MIN, IDC_STAT_CP95}) Box(id)->SetCheck(0);
  m_View.ShowFrequency(kDay);
  EXPECT_FLOAT_EQ(m_View.GetChart().GetMin(), 0.0f);
  EXPECT_FLOAT_EQ(m_View.GetChart().GetMax(), 100.0f);
  EXPECT_GT(CurvePixels(kRed), 0);
  EXPECT_EQ(CurvePixels(kYellow), 0);
}

TEST_F(StatisticsViewerTest, FlickerLeavesOutMissingValuesAndLimitsAtTen) {
  const struct {
    const char* name;
    std::function<void(int, CStatisticsRecord&)> adjust;
    int points;
    const char* suffix;
  } cases[] = {
      {"all missing", [](int, CStatisticsRecord& r) { r.pst[0] = -1.0f; }, 0, " 没有短闪变"},
      {"every other missing, some above 10",
       [](int n, CStatisticsRecord& r) { r.pst[0] = n % 2 ? -1.0f : (n % 4 ? 0.5f : 12.5f); }, 48, ""},
      {"near -1 but outside (-1.1, -0.9)", [](int, CStatisticsRecord& r) { r.pst[0] = -1.2f; }, 96, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSyntheticDay("20240316", 96, c.adjust);
    m_View.ShowPst("20240316", 0);
    const ExpectedView expected = ReadExpected("20240316", "pst", 0, 0);
    EXPECT_EQ(static_cast<int>(expected.times.size()), c.points);
    ExpectView(expected, 1);
    EXPECT_EQ(ControlText(m_View, IDC_STAT_END_TIME), expected.end + c.suffix);
    if (c.points == 0) {
      EXPECT_EQ(CurvePixels(kRed), 0);
    }
    std::filesystem::remove(StatisticsFile("20240316"));
  }
}

TEST_F(StatisticsViewerTest, PhaseOrOrderOutsideTheRangeReadsNothing) {
  const struct {
    const char* name;
    Op show;
  } cases[] = {
      {"phase 3", [](auto& v, auto& d) { v.ShowVoltageRms(d, 3); }},
      {"phase -1", [](auto& v, auto& d) { v.ShowActivePower(d, -1); }},
      {"order index 4", [](auto& v, auto& d) { v.ShowHarmonicVoltage(d, 0, 4); }},
      {"order index -1", [](auto& v, auto& d) { v.ShowHarmonicCurrent(d, 1, -1); }},
      {"Pst phase 3", [](auto& v, auto& d) { v.ShowPst(d, 3); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_View.ShowVoltageRms(kDay, 0);
    c.show(m_View, kDay);
    EXPECT_EQ(m_View.GetPointCount(), 0);
    EXPECT_EQ(m_View.GetChart().GetTitle(), "UnKnown Choice");
    EXPECT_EQ(CurvePixels(kRed), 0);
  }
}

TEST_F(StatisticsViewerTest, MalformedAndMissingFilesShowWhatTheReaderFinds) {
  const struct {
    const char* day;
    Malformed kind;
  } cases[] = {{"20240401", Malformed::TornTail},
               {"20240402", Malformed::HeaderOnly},
               {"20240403", Malformed::Empty},
               {"20240404", Malformed::HeaderBeyondFile},
               {"20240405", Malformed::WrongHeaderLength}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    WriteMalformedCopy(kDay, c.day, c.kind);
    m_View.ShowCurrentRms(c.day, 0);
    ExpectView(ReadExpected(c.day, "irms", 0, 0), 4);
  }
  m_View.ShowCurrentRms("20240401", 0);
  EXPECT_EQ(m_View.GetPointCount(), 95);
  // A missing day: the grid only, captions at 00:00, the flicker note.
  m_View.ShowPlt("20990101", 0);
  EXPECT_EQ(m_View.GetPointCount(), 0);
  EXPECT_EQ(ControlText(m_View, IDC_STAT_START_TIME), "开始时间:2099-01-01 00:00");
  EXPECT_EQ(ControlText(m_View, IDC_STAT_END_TIME), "结束时间:2099-01-01 00:00 没有长闪变");
  // A short name is cut to what exists.
  m_View.ShowFrequency("2024");
  EXPECT_EQ(ControlText(m_View, IDC_STAT_START_TIME), "开始时间:2024-- 00:00");
}

TEST_F(StatisticsViewerTest, ScenarioDayWrittenByTheAccumulation) {
  WriteScenarioDay("20240320");
  m_View.ShowVoltageRms("20240320", 0);
  const ExpectedView expected = ReadExpected("20240320", "vrms", 0, 0);
  ASSERT_EQ(expected.times.size(), 144u);
  ExpectView(expected, 4);
  EXPECT_EQ(expected.start, "开始时间:2024-03-20 00:00");
  EXPECT_EQ(expected.end, "结束时间:2024-03-20 23:50");
  m_View.ShowPst("20240320", 0);
  ExpectView(ReadExpected("20240320", "pst", 0, 0), 1);
  EXPECT_EQ(m_View.GetPointCount(), 24);  // flicker values on the hour only
}

TEST_F(StatisticsViewerTest, LineModeBoxSwitchesToPoints) {
  m_View.ShowVoltageRms(kDay, 0);
  ShowView();
  const int lines = CurvePixels(kRed);
  Box(IDC_STAT_LINE_MODE)->Click();
  Pump();
  EXPECT_EQ(m_View.GetChart().GetDrawMode(), CDayStatisticsCtrl::kPointMode);
  EXPECT_EQ(ControlText(m_View, IDC_STAT_LINE_MODE), "点模式");
  EXPECT_LE(CurvePixels(kRed), 96);
  EXPECT_LT(CurvePixels(kRed), lines);
  Box(IDC_STAT_LINE_MODE)->Click();
  Pump();
  EXPECT_EQ(ControlText(m_View, IDC_STAT_LINE_MODE), "线模式");
  EXPECT_EQ(CurvePixels(kRed), lines);
}

TEST_F(StatisticsViewerTest, OkClicksTheFocusedControlAndGivesTheKeysBack) {
  m_View.ShowVoltageRms(kDay, 0);
  ShowView();
  ASSERT_EQ(m_View.GetFocusIndex(), 0);
  m_View.OnKeyOk();
  Pump();
  EXPECT_EQ(Box(IDC_STAT_MAX)->GetCheck(), 0);
  EXPECT_EQ(CurvePixels(kRed), 0);
  EXPECT_EQ(gui::CWnd::GetFocus(), &m_KeyTarget);
  // OK on the back button posts 0xA07 to the notify window.
  m_View.OnKeyUp();
  m_View.OnKeyOk();
  Pump();
  EXPECT_EQ(m_Notify.backMessages, 1);
}

TEST_F(StatisticsViewerTest, FilteredKeyDownReachesTheKeyTargetTwice) {
  m_View.ShowVoltageRms(kDay, 0);
  ShowView();
  const struct {
    uint32_t key;
    int arrivals;
  } cases[] = {{0x25, 2}, {0x0D, 2}, {0x45, 2}, {0x41, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Box(IDC_STAT_AVG)->SetFocus();
    m_KeyTarget.keyDowns = 0;
    Desk().InjectKey(c.key, true);
    Pump();
    EXPECT_EQ(m_KeyTarget.keyDowns, c.arrivals);
    if (c.arrivals) {
      EXPECT_EQ(m_KeyTarget.lastKey, c.key);
    }
    Desk().InjectKey(c.key, false);
    Pump();
  }
}

TEST_F(StatisticsViewerTest, TotalPowerSplitsThePlotsUntilClose) {
  m_View.ShowTotalPower(kDay);
  ShowView();
  EXPECT_EQ(ControlRect(m_View, IDC_STAT_CHART), (gui::Rect{0, 65, 525, 300}));
  EXPECT_EQ(ControlRect(m_View, IDC_STAT_SECOND_PLOT), (gui::Rect{0, 300, 525, 480}));
  EXPECT_EQ(m_View.GetChart().GetTitle(), "总功功率");
  EXPECT_EQ(m_View.GetSecondPlot().GetTitle(), "总功功率");
  EXPECT_EQ(m_View.GetPointCount(), 0);
  EXPECT_EQ(ControlText(m_View, IDC_STAT_START_TIME), "开始时间:2024-03-15 00:00");
  m_View.ShowVoltageRms(kDay, 0);
  EXPECT_EQ(ControlRect(m_View, IDC_STAT_CHART), (gui::Rect{0, 65, 525, 300}));
  m_KeyTarget.ShowWindow(false);
  m_View.Close();
  Pump();
  EXPECT_EQ(ControlRect(m_View, IDC_STAT_CHART), (gui::Rect{0, 64, 525, 480}));
  EXPECT_EQ(ControlRect(m_View, IDC_STAT_SECOND_PLOT).Width(), 0);
  EXPECT_FALSE(m_View.IsShown());
  EXPECT_TRUE(m_KeyTarget.IsShown());
}

}  // namespace
}  // namespace screentest
