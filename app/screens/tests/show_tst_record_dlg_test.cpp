// The recorded waveform viewer on buffers the tests fill: the axes, curves and titles of both
// modes and quantities, the too-short records, the duration text, the window r.m.s. against
// numpy, and the button keys.
#include "screens/review/show_tst_record_dlg.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "page_fixture.h"
#include "recording/wave_record_reader.h"
#include "temp_folder.h"

namespace {

using namespace gui;

constexpr Color kL1 = Rgb(240, 240, 0);
constexpr Color kBack = Rgb(12, 14, 16);
constexpr Color kFocusBlue = Rgb(0, 80, 255);

class ViewerTest : public screentest::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    m_Viewer = &OpenPage<CShowTstRecordDlg>([this](CShowTstRecordDlg& v) { v.Init(MainWnd()); });
    Show(*m_Viewer);
  }
  // Fills every channel with `value(phase, i)` (currents: ten times less).
  void Fill(int samples, const std::function<float(int, int)>& value) {
    m_Buffer.Free();
    m_Buffer.Allocate(8, samples);
    for (int p = 0; p < 3; ++p)
      for (int i = 0; i < samples; ++i) {
        m_Buffer.m_pVoltage[p][i] = value(p, i);
        m_Buffer.m_pCurrent[p][i] = value(p, i) / 10.0f;
      }
    m_Buffer.m_TriggerText = "12:00:00.005";
    m_Buffer.m_MiddleCycles = 7;
  }
  std::string Text(int id) { return ControlText(*m_Viewer, id); }
  int CurvePixels(int phase, Color c) {
    const CBitmap& layer = m_Viewer->GetPlot(phase).GetCurveLayer();
    int n = 0;
    for (int y = 0; y < layer.GetSize().cy; ++y)
      for (int x = 0; x < layer.GetSize().cx; ++x) n += layer.GetPixel(x, y) == c;
    return n;
  }

  CShowTstRecordDlg* m_Viewer = nullptr;
  CWaveDataBuffer m_Buffer;
};

TEST_F(ViewerTest, LayoutPlacesPlotsTextsAndButtons) {
  EXPECT_EQ(m_Viewer->GetPlot(0).GetRectInParent(), (Rect{0, 10, 520, 140}));
  EXPECT_EQ(m_Viewer->GetPlot(1).GetRectInParent(), (Rect{0, 145, 520, 275}));
  EXPECT_EQ(m_Viewer->GetPlot(2).GetRectInParent(), (Rect{0, 280, 520, 410}));
  const int x[4] = {33, 158, 303, 428};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m_Viewer->GetButton(i).GetRectInParent(), (Rect{x[i], 450, x[i] + 100, 470}));
  EXPECT_EQ(Text(IDC_RECORD_TRIGGER_LABEL), "事件触发时间:");
  EXPECT_EQ(Text(IDC_RECORD_DURATION_LABEL), "事件持续时间:");
  EXPECT_EQ(m_Viewer->GetDlgItem(IDC_RECORD_DURATION_VALUE)->GetRectInParent(), (Rect{395, 420, 515, 440}));
  EXPECT_TRUE(m_Viewer->GetButton(0).GetCheck());
  EXPECT_TRUE(m_Viewer->GetButton(2).GetCheck());
  EXPECT_FALSE(m_Viewer->GetButton(1).GetCheck());
}

// One buffer, one mode and quantity: what each phase shows.
struct RecordCase {
  const char* name;
  int samples;
  std::function<float(int, int)> value;
  bool rms;
  bool voltage;
  float yMin, yMax;  // plot L1
  const char* titleL1;
  bool curve;
};

TEST_F(ViewerTest, RecordsOfEveryShapeAsATable) {
  const float kPi = 3.14159265f;
  auto sine = [kPi](int p, int i) { return 100.0f * std::sin(2.0f * kPi * (i + 40 * p) / 128.0f); };
  auto zero = [](int, int) { return 0.0f; };
  auto square = [](int, int i) { return i % 2 ? 100.0f : -100.0f; };
  auto negative = [](int, int i) { return -10.0f - static_cast<float>(i % 5); };
  const RecordCase cases[] = {
      {"zero rms", 2560, zero, true, true, 0, 1, "L1 最大值:0.00V 最小值:0.00V 平均值:0.00V", true},
      {"zero wave", 2560, zero, false, true, -1, 1, "L1 最大值:0.00V 最小值:0.00V 平均值:0.00V", true},
      {"negative wave", 640, negative, false, true, -(14.0f * 1.1f + 1.0f), 14.0f * 1.1f + 1.0f,
       "L1 最大值:-10.00V 最小值:-14.00V 平均值:-12.00V", true},
      {"square current wave", 1280, square, false, false, -(10.0f + 1.0f + 1.0f), 12.0f,
       "L1 最大值:10.00A 最小值:-10.00A 平均值:0.00A", true},
      {"127 samples rms", 127, sine, true, true, 0, 1, "L1 最大值:-500.00V 最小值:500.00V 平均值:0.00V", false},
      {"2 samples wave", 2, zero, false, true, -1, 1, "L1 最大值:0.00V 最小值:0.00V 平均值:0.00V", true},
      {"1 sample wave", 1, zero, false, true, -1, 1, "L1 最大值:-500.00V 最小值:500.00V 平均值:0.00V", false},
      {"0 samples rms", 0, zero, true, true, 0, 1, "L1 最大值:-500.00V 最小值:500.00V 平均值:0.00V", false},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(c.samples, c.value);
    m_Viewer->ShowRecord(&m_Buffer);
    if (m_Viewer->IsRmsMode() != c.rms) m_Viewer->GetButton(c.rms ? 0 : 1).Click();
    if (m_Viewer->IsVoltage() != c.voltage) m_Viewer->GetButton(c.voltage ? 2 : 3).Click();
    Pump();
    const CShowWave& plot = m_Viewer->GetPlot(0);
    EXPECT_NEAR(plot.GetYMin(), c.yMin, 1e-4);
    EXPECT_NEAR(plot.GetYMax(), c.yMax, 1e-4);
    EXPECT_EQ(plot.GetTitle(), c.titleL1);
    EXPECT_EQ(CurvePixels(0, kL1) > 0, c.curve);
    EXPECT_EQ(Text(IDC_RECORD_TRIGGER_VALUE), "12:00:00.005");
    EXPECT_EQ(Text(IDC_RECORD_DURATION_VALUE), "140 ms");
  }
}

TEST_F(ViewerTest, RmsOfAnEightThousandSampleRecordRunsFrom20To1270Ms) {
  Fill(8192, [](int, int i) { return i % 2 ? 230.0f : -230.0f; });
  m_Viewer->ShowRecord(&m_Buffer);
  CShowWave& plot = m_Viewer->GetPlot(0);
  // 127 values of 230 V: top = 230 + 23 + 1.
  EXPECT_NEAR(plot.GetYMax(), 254.0f, 1e-3);
  EXPECT_EQ(plot.GetTitle(), "L1 最大值:230.00V 最小值:230.00V 平均值:230.00V");
  // Plot 470 px wide over 0..1270 ms: the curve starts at column int(469 * 20 / 1270).
  const CBitmap& layer = plot.GetCurveLayer();
  const int first = static_cast<int>(469.0f * 20.0f / 1270.0f);
  const int row = static_cast<int>((254.0f - 230.0f) * (99.0f / 254.0f) + 0.5f);
  EXPECT_EQ(layer.GetPixel(first, row), kL1);
  EXPECT_NE(layer.GetPixel(first - 1, row), kL1);
  EXPECT_EQ(layer.GetPixel(467, row), kL1);
}

TEST_F(ViewerTest, WindowRmsAgreesWithNumpy) {
  // A fundamental with harmonics and a dip, 1000 samples (not a whole number of half cycles).
  std::vector<float> samples(1000);
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / 128.0;
    samples[i] = static_cast<float>((i > 400 && i < 600 ? 0.4 : 1.0) * 325.0 * std::sin(2 * M_PI * t) +
                                    20.0 * std::sin(2 * M_PI * 5 * t + 0.3));
  }
  const TempFolder folder("window-rms-");
  const std::string file = folder / "samples.txt";
  {
    std::ofstream out(file);
    out.precision(9);
    for (float v : samples) out << v << "\n";
  }
  const std::string command = std::string("/usr/bin/python3 ") + WINDOW_RMS_SCRIPT + " " + file + " 128 64";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<float> expected;
  char line[64];
  while (std::fgets(line, sizeof line, pipe)) expected.push_back(std::strtof(line, nullptr));
  ASSERT_EQ(pclose(pipe), 0);
  const int n = 1000 / 64 - 1;
  ASSERT_EQ(static_cast<int>(expected.size()), n);
  std::vector<float> rms(n, -1.0f);
  ASSERT_EQ(CShowTstRecordDlg::ComputeWindowRms(samples.data(), rms.data(), 1000, n, 128, 64), 1);
  for (int k = 0; k < n; ++k) EXPECT_FLOAT_EQ(rms[k], expected[k]) << k;
  // Windows that do not fit leave the destination alone.
  std::vector<float> untouched(3, -1.0f);
  EXPECT_EQ(CShowTstRecordDlg::ComputeWindowRms(samples.data(), untouched.data(), 191, 3, 64, 64), 0);
  EXPECT_EQ(CShowTstRecordDlg::ComputeWindowRms(samples.data(), untouched.data(), 0, 1, 1, 1), 0);
  EXPECT_EQ(untouched, std::vector<float>(3, -1.0f));
  float hi = 1, lo = 2, mean = 3;
  EXPECT_EQ(CShowTstRecordDlg::GetMaxMinMean(samples.data(), 0, &hi, &lo, &mean), 0);
  EXPECT_EQ(hi, 1.0f);
}

TEST_F(ViewerTest, LooksAsItsReferenceInBothModes) {
  // A dip to 40 % on L1 for 5 of 20 cycles; L2 and L3 healthy; currents a tenth.
  const float kPi = 3.14159265f;
  Fill(2560, [kPi](int p, int i) {
    const float depth = p == 0 && i >= 640 && i < 1280 ? 0.4f : 1.0f;
    return depth * 325.0f * std::sin(2.0f * kPi * static_cast<float>(i) / 128.0f - 2.0944f * static_cast<float>(p));
  });
  m_Viewer->ShowRecord(&m_Buffer);
  Pump();
  ExpectMatchesGolden(Snapshot(*m_Viewer), "viewer_rms");
  m_Viewer->GetButton(1).Click();
  Pump();
  ExpectMatchesGolden(Snapshot(*m_Viewer), "viewer_waveform");
}

TEST_F(ViewerTest, KeysMoveTheFocusAndOkClicksTheFocusedButton) {
  Fill(2560, [](int, int i) { return i % 2 ? 100.0f : -100.0f; });
  m_Viewer->ShowRecord(&m_Buffer);
  m_Viewer->OnKeyLeft();  // from r.m.s. to current
  EXPECT_EQ(m_Viewer->GetFocusIndex(), 3);
  m_Viewer->OnKeyOk();
  Pump();
  EXPECT_FALSE(m_Viewer->IsVoltage());
  EXPECT_TRUE(m_Viewer->GetButton(3).GetCheck());
  EXPECT_FALSE(m_Viewer->GetButton(2).GetCheck());
  EXPECT_EQ(m_Viewer->GetPlot(0).GetTitle(), "L1 最大值:10.00A 最小值:10.00A 平均值:10.00A");
  m_Viewer->OnKeyRight();  // from current to r.m.s.
  EXPECT_EQ(m_Viewer->GetFocusIndex(), 0);
  m_Viewer->OnKeyRight();
  m_Viewer->OnKeyOk();  // waveform
  Pump();
  EXPECT_FALSE(m_Viewer->IsRmsMode());
  EXPECT_EQ(m_Viewer->GetPlot(0).GetYMax(), 10.0f * 1.1f + 1.0f);
  m_Viewer->OnKeyRight();
  m_Viewer->OnKeyOk();  // voltage
  Pump();
  EXPECT_TRUE(m_Viewer->IsVoltage());
  EXPECT_TRUE(m_Viewer->GetButton(2).GetCheck());
  EXPECT_FALSE(m_Viewer->GetButton(3).GetCheck());
  EXPECT_EQ(m_Viewer->GetPlot(1).GetTitle(), "L2 最大值:100.00V 最小值:-100.00V 平均值:0.00V");
}

TEST_F(ViewerTest, OnlyTheFocusedButtonIsBlueWithDarkText) {
  Fill(2560, [](int, int i) { return i % 2 ? 100.0f : -100.0f; });
  m_Viewer->ShowRecord(&m_Buffer);
  Pump();
  const char* captions[4] = {"有效值", "波形", "电压", "电流"};
  for (int focus = 0; focus < 4; ++focus) {
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(std::to_string(focus) + " focused, button " + std::to_string(i));
      const Rect r = m_Viewer->GetButton(i).GetRectInParent();
      EXPECT_EQ(Pixel(*m_Viewer, r.left + 80, r.top + 2), i == focus ? kFocusBlue : kBack);
      const std::optional<DrawnText> caption = FindText(*m_Viewer, captions[i]);
      ASSERT_TRUE(caption);
      EXPECT_EQ(caption->color, i == focus ? Rgb(39, 40, 56) : Rgb(200, 200, 200));
    }
    m_Viewer->OnKeyRight();
    Pump();
  }
}

}  // namespace
