// The live waveform page on the page fixture: the refresh every 25th waveform notice, the
// frequency, the hub values, the views and their scales, the wiring modes and a hidden page.
#include "screens/live/monitor_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "debug_capture.h"
#include "foundation/param_mgr.h"
#include "page_fixture.h"
#include "screens/screen_pixels.h"

namespace {

using screentest::WaveChannel;

constexpr uint32_t k50Hz = 1599999;

// 230 V and 5 A per phase, currents 30° behind, in primary units.
const std::vector<WaveChannel> kNetwork = {{230, 0}, {230, -120}, {230, 120}, {5, -30}, {5, -150}, {5, 90}};

class MonitorDlgTest : public screentest::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    SetSys([](SYSPARAM& p) {
      p.PT = 100.0;  // 1000 V at full scale of the converter
      p.StandVol = 230.0;
      p.PtRatio = 1.0;
      p.I = 5.0;
      p.CtRatio = 1.0;
    });
    for (int k = 0; k < 3; ++k) {
      SetFloat(mr::kVoltRms + k, 230.0f);
      SetFloat(mr::kCurRms + k, 5.0f);
    }
    SetWave(kNetwork, k50Hz);
  }
  CMonitorDlg& Open() {
    CMonitorDlg& page = OpenPage<CMonitorDlg>([&](CMonitorDlg& p) { p.Init(&WaveData(), RecordSource()); });
    Show(page);
    return page;
  }
  // The texts of one plot.
  std::vector<gui::DrawnText> PlotTexts(CMonitorDlg& page, int plot) { return gui::DrawnTexts(page.GetPlot(plot)); }
  std::vector<std::string> Labels(CMonitorDlg& page, int plot) {
    std::vector<gui::DrawnText> texts = PlotTexts(page, plot);
    std::erase_if(texts, [&](const gui::DrawnText& t) { return t.origin.x >= page.GetPlot(plot).GetPlotLeft(); });
    std::sort(texts.begin(), texts.end(),
              [](const gui::DrawnText& a, const gui::DrawnText& b) { return a.origin.y < b.origin.y; });
    std::vector<std::string> labels;
    for (const gui::DrawnText& t : texts) labels.push_back(t.text);
    return labels;
  }
  bool HasText(CMonitorDlg& page, int plot, const std::string& text) {
    std::vector<gui::DrawnText> texts = PlotTexts(page, plot);
    return gui::FindDrawnText(texts, text) != nullptr;
  }
};

TEST_F(MonitorDlgTest, TheTwentyFifthAndFiftiethWaveNoticesRefresh) {
  CMonitorDlg& page = Open();
  page.ShowAllWaves();
  SetFloat(mr::kVoltRms, 231.0f);
  PostWave(page, 24);
  EXPECT_EQ(page.GetFrequency(), 0.0f);
  EXPECT_FALSE(HasText(page, 0, "231.00V"));
  PostWave(page, 1);
  EXPECT_EQ(page.GetFrequency(), 50.0f);
  EXPECT_TRUE(HasText(page, 0, "231.00V"));
  EXPECT_TRUE(HasText(page, 0, "Freq:50.000Hz"));
  SetFloat(mr::kVoltRms, 232.0f);
  SetPeriodCounter(2666665);
  PostWave(page, 24);
  EXPECT_FALSE(HasText(page, 0, "232.00V"));
  PostWave(page, 1);
  EXPECT_TRUE(HasText(page, 0, "232.00V"));
  EXPECT_TRUE(HasText(page, 0, "Freq:30.000Hz"));
}

TEST_F(MonitorDlgTest, FrequencyFromThePeriodCounter) {
  CMonitorDlg& page = Open();
  // References: numpy.float32(80e6) / numpy.float32(n + 1), 0 outside 30-100 Hz.
  const std::pair<uint32_t, const char*> cases[] = {
      {1599999, "Freq:50.000Hz"}, {2666665, "Freq:30.000Hz"},    {2666666, "Freq:0.000Hz"},
      {799199, "Freq:0.000Hz"},   {4294967295u, "Freq:0.000Hz"}, {1600319, "Freq:49.990Hz"},
  };
  for (auto [counter, text] : cases) {
    SetPeriodCounter(counter);
    PostWave(page, CMonitorDlg::kWavesPerRefresh);
    EXPECT_TRUE(HasText(page, 0, text)) << counter << " " << page.GetFrequency();
  }
}

TEST_F(MonitorDlgTest, HubValuesFromAnotherThreadSetUpTheirViews) {
  struct Case {
    int32_t id;
    float value;
    void (CMonitorDlg::*open)();
    int plot;    // the plot whose labels would change
    bool setUp;  // they do
  };
  const Case cases[] = {
      {MSGID_STANDVOL, 100.0f, &CMonitorDlg::ShowAllWaves, 0, true},
      {MSGID_STANDVOL, 100.0f, &CMonitorDlg::ShowVoltageWaves, 0, true},
      {MSGID_STANDVOL, 100.0f, &CMonitorDlg::ShowCurrentWaves, 0, false},
      {MSGID_PTRATIO, 2.0f, &CMonitorDlg::ShowVoltageWaves, 0, true},
      {MSGID_PTRATIO, 2.0f, &CMonitorDlg::ShowCurrentWaves, 0, false},
      {MSGID_NOMCUR, 1.0f, &CMonitorDlg::ShowCurrentWaves, 0, true},
      {MSGID_NOMCUR, 1.0f, &CMonitorDlg::ShowVoltageWaves, 0, false},
      {MSGID_CTRATIO, 2.0f, &CMonitorDlg::ShowAllWaves, 1, true},
      {MSGID_PT, 40.0f, &CMonitorDlg::ShowAllWaves, 0, false},
  };
  for (const Case& c : cases) {
    CMonitorDlg& page = Open();
    (page.*c.open)();
    const int plot = c.plot;
    const std::vector<std::string> before = Labels(page, plot);
    std::thread([&] { CMessageHub::GetInstance().NotifyValue(c.id, c.value); }).join();
    Pump();
    EXPECT_EQ(Labels(page, plot) != before, c.setUp)
        << "id " << c.id << " view " << page.GetView() << ::testing::PrintToString(before)
        << ::testing::PrintToString(Labels(page, plot));
    page.DestroyWindow();
  }
}

TEST_F(MonitorDlgTest, ScalesOfTheViews) {
  struct Case {
    double standVol, ptRatio;
    void (CMonitorDlg::*open)();
    int plot;
    std::string top;  // the top label
  };
  const Case cases[] = {
      // 57.7 x 1.732 x 2.0 (zoom cut) x 1.5 = 299.8 -> 300.
      {57.7, 1, &CMonitorDlg::ShowVoltageWaves, 0, "300V"},
      {57.7, 1, &CMonitorDlg::ShowAllWaves, 0, "300V"},
      // 230 x 1.732 x 1.0 x 1.5 = 597.6 -> 600.
      {230, 1, &CMonitorDlg::ShowVoltageWaves, 2, "600V"},
      // All view: 1 x 1.732 x 2 x 1.5 = 5.2 (step 1) -> 6; the voltage view raises it to 100 -> 150.
      {1, 1, &CMonitorDlg::ShowAllWaves, 0, "6V"},
      {1, 1, &CMonitorDlg::ShowVoltageWaves, 0, "150V"},
      // 10 kV nominal: kilovolts, 10 x 1.732 x 1.0 x 1.5 = 25.98 kV, floor 100 -> 150 KV.
      {10000, 1, &CMonitorDlg::ShowVoltageWaves, 1, "150KV"},
  };
  for (const Case& c : cases) {
    SetSys([&](SYSPARAM& p) {
      p.StandVol = c.standVol;
      p.PtRatio = c.ptRatio;
    });
    CMonitorDlg& page = Open();
    (page.*c.open)();
    std::vector<std::string> labels = Labels(page, c.plot);
    ASSERT_EQ(labels.size(), 7u) << ::testing::PrintToString(labels);
    EXPECT_EQ(labels.front(), c.top) << c.standVol;
    EXPECT_EQ(labels.back(), "-" + c.top) << c.standVol;
    page.DestroyWindow();
  }
}

TEST_F(MonitorDlgTest, KiloVoltLabelsAtTheNextViewSetUp) {
  CMonitorDlg& page = Open();
  page.ShowVoltageWaves();
  EXPECT_EQ(Labels(page, 0).front(), "600V");
  SetSys([](SYSPARAM& p) { p.PtRatio = 50.0; });  // 11,500 V primary
  page.ShowVoltageWaves();
  EXPECT_EQ(Labels(page, 0).front(), "150KV") << "29.9 kV raised to the floor of 100, then a step up";
  PostWave(page, CMonitorDlg::kWavesPerRefresh);
  EXPECT_TRUE(HasText(page, 0, "0.23KV"));
}

TEST_F(MonitorDlgTest, ViewsShowOneOrSeveralCurves) {
  CMonitorDlg& page = Open();
  page.ShowVoltageWaves();
  PostWave(page, CMonitorDlg::kWavesPerRefresh);
  EXPECT_TRUE(HasText(page, 0, "230.00V"));
  EXPECT_TRUE(HasText(page, 0, "0.00%")) << "deviation against 230 V";
  EXPECT_TRUE(HasText(page, 1, "230.00V"));
  EXPECT_TRUE(HasText(page, 2, "230.00V"));
  EXPECT_TRUE(page.GetPlot(2).IsWindowVisible());
  page.ShowCurrentWaves();
  PostWave(page, CMonitorDlg::kWavesPerRefresh);
  EXPECT_TRUE(HasText(page, 0, "5.000A"));
  EXPECT_FALSE(HasText(page, 0, "0.00%"));
  page.ShowAllWaves();
  PostWave(page, CMonitorDlg::kWavesPerRefresh);
  EXPECT_FALSE(page.GetPlot(2).IsWindowVisible());
  std::vector<gui::DrawnText> texts = PlotTexts(page, 1);
  int values = 0;
  for (const gui::DrawnText& t : texts) values += t.text == "5.000A";
  EXPECT_EQ(values, 3) << "three stacked current values";
}

TEST_F(MonitorDlgTest, SinglePhaseWiringDrawsPhaseOneOnly) {
  SetWiring(1, 1);
  CMonitorDlg& page = Open();
  page.ShowVoltageWaves();
  PostWave(page, CMonitorDlg::kWavesPerRefresh);
  EXPECT_TRUE(HasText(page, 0, "230.00V"));
  EXPECT_FALSE(HasText(page, 1, "230.00V"));
  EXPECT_FALSE(HasText(page, 2, "230.00V"));
  // The bare grid: no green or red pixel in plots 2 and 3.
  int coloured = 0;
  for (int y = 160; y < 480; ++y)
    for (int x = 0; x < 525; ++x)
      coloured += Pixel(page, x, y) == gui::Rgb(0, 240, 0) || Pixel(page, x, y) == gui::Rgb(240, 0, 0);
  EXPECT_EQ(coloured, 0);
  page.ShowAllWaves();
  PostWave(page, CMonitorDlg::kWavesPerRefresh);
  int currents = 0;
  for (const gui::DrawnText& t : PlotTexts(page, 1)) currents += t.text == "5.000A";
  EXPECT_EQ(currents, 1);
}

TEST_F(MonitorDlgTest, LineVoltageWiringDrawsDifferencesWithTheRecordsValues) {
  SetWiring(3, 1);
  CMonitorDlg& page = Open();
  page.ShowVoltageWaves();
  PostWave(page, CMonitorDlg::kWavesPerRefresh);
  EXPECT_TRUE(HasText(page, 0, "230.00V")) << "the value text is record word 0";
  // V1 - V2 peaks at 230 x sqrt(2) x sqrt(3) = 563 V: above the phase peak of 325 V.
  const CSinWaveCtrl& plot = page.GetPlot(0);
  const float factor = float(160 - 8) / (2.0f * plot.GetFullScale());
  const int phasePeakY = 80 - ToPixel(325.0f * factor);
  int above = 0;
  for (int y = 4; y < phasePeakY - 2; ++y)
    for (int x = 150; x < 520; ++x) above += Pixel(page, x, y) == gui::Rgb(240, 240, 0);
  EXPECT_GT(above, 0);
}

TEST_F(MonitorDlgTest, ANeutralOffsetMovesTheVoltagesOnly) {
  std::vector<WaveChannel> channels = kNetwork;
  channels.push_back({});                           // current 4 stays
  channels.insert(channels.begin() + 6, {100, 0});  // voltage 4
  SetWave(channels, k50Hz);
  CMonitorDlg& page = Open();
  page.ShowVoltageWaves();
  PostWave(page, CMonitorDlg::kWavesPerRefresh);
  // V1 - VN is 130 V r.m.s. in phase: its peak of 184 V lies below the 325 V of V1.
  const CSinWaveCtrl& plot = page.GetPlot(0);
  const float factor = float(160 - 8) / (2.0f * plot.GetFullScale());
  int highest = 160;
  for (int y = 4; y < 160 && highest == 160; ++y)
    for (int x = 150; x < 520; ++x)  // right of the value texts
      if (Pixel(page, x, y) == gui::Rgb(240, 240, 0)) highest = y;
  EXPECT_NEAR(highest, 80 - ToPixel(184.0f * factor), 2);
}

TEST_F(MonitorDlgTest, AHiddenPageDrawsNothing) {
  CMonitorDlg& page = Open();
  page.ShowVoltageWaves();
  Hide(page);
  PostWave(page, CMonitorDlg::kWavesPerRefresh);
  EXPECT_EQ(page.GetFrequency(), 50.0f) << "the frequency is still computed";
  EXPECT_FALSE(HasText(page, 0, "230.00V"));
}

TEST_F(MonitorDlgTest, KeysKeepTheirDefaultsAndATapActivatesTheMainWindow) {
  screentest::DebugCapture debug;
  CMonitorDlg& page = Open();
  for (uint32_t key : {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_OK}) ReleaseKey(page, key);
  EXPECT_EQ(debug.Take("Not Implement").size(), 5u);
  Desk().InjectTouch({100, 100}, gui::TouchAction::Down);
  Desk().InjectTouch({100, 100}, gui::TouchAction::Up);
  Pump();
  EXPECT_EQ(gui::CWnd::GetActiveWindow(), gui::CWnd::FromHandle(MainWnd()));
}

TEST_F(MonitorDlgTest, GoldenPages) {
  CMonitorDlg& page = Open();
  page.ShowAllWaves();
  PostWave(page, CMonitorDlg::kWavesPerRefresh);
  ExpectMatchesGolden(Snapshot(page), "monitor_all");
  page.ShowVoltageWaves();
  PostWave(page, CMonitorDlg::kWavesPerRefresh);
  ExpectMatchesGolden(Snapshot(page), "monitor_voltages");
}

}  // namespace
