// The basic values page on the page fixture: every control at its place, the value formats,
// the units, the frequency, absent phases, a hidden page and the reference image.
#include "screens/live/real_first_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "page_fixture.h"

namespace {

constexpr uint32_t k50Hz = 1599999;

class RealFirstDlgTest : public screentest::PageTest {
 protected:
  CRealFirstDlg& Open() {
    CRealFirstDlg& page =
        OpenPage<CRealFirstDlg>([&](CRealFirstDlg& p) { EXPECT_EQ(p.Init(&ValueData(), WaveSource()), 1); });
    Show(page);
    return page;
  }
  void FeedNetwork() {
    const float angles[6] = {0.0f, -120.0f, 120.0f, -30.0f, -150.0f, 90.0f};
    for (int k = 0; k < 3; ++k) {
      SetFloat(mr::kVoltRms + k, 230.0f);
      SetFloat(mr::kCurRms + k, 5.0f);
      SetFloat(mr::VoltHarmAngle(k, 1), angles[k]);
      SetFloat(mr::CurHarmAngle(k, 1), angles[3 + k]);
    }
    SetPeriodCounter(k50Hz);
  }
  std::string Led(CRealFirstDlg& page, int id) {
    auto* led = dynamic_cast<CLedStaticCtrl*>(page.GetDlgItem(id));
    return led ? led->GetText() : "<no display " + std::to_string(id) + ">";
  }
};

TEST_F(RealFirstDlgTest, EveryControlAtItsPlace) {
  CRealFirstDlg& page = Open();
  const std::pair<int, gui::Rect> places[] = {
      {1070, {100, 10, 430, 340}},  {1096, {407, 5, 547, 25}},    {1128, {45, 331, 145, 359}},
      {1129, {157, 331, 257, 359}}, {1130, {301, 331, 401, 359}}, {1131, {413, 331, 513, 359}},
      {1122, {15, 360, 41, 389}},   {1123, {15, 393, 41, 422}},   {1124, {15, 428, 41, 457}},
      {1125, {271, 360, 297, 389}}, {1126, {271, 393, 297, 422}}, {1127, {271, 428, 297, 457}},
      {1037, {45, 360, 145, 386}},  {1038, {45, 393, 145, 419}},  {1039, {45, 428, 145, 454}},
      {1043, {157, 360, 257, 386}}, {1044, {157, 393, 257, 419}}, {1045, {157, 428, 257, 454}},
      {1040, {301, 360, 401, 386}}, {1041, {301, 393, 401, 419}}, {1042, {301, 428, 401, 454}},
      {1046, {413, 360, 513, 386}}, {1047, {413, 393, 513, 419}}, {1048, {413, 428, 513, 454}},
  };
  for (auto [id, rect] : places) EXPECT_EQ(ControlRect(page, id), rect) << id;
  EXPECT_EQ(page.GetWindowRect(), screentest::kPageArea);
  for (int id = 1132; id <= 1139; ++id) EXPECT_FALSE(page.GetDlgItem(id)->IsShown()) << id;
  // Before the first refresh.
  EXPECT_EQ(ControlText(page, 1128), "有效值(V)");
  EXPECT_EQ(ControlText(page, 1129), "相位角(°)");
  EXPECT_EQ(ControlText(page, 1130), "有效值(A)");
  EXPECT_EQ(ControlText(page, 1131), "相位角(°)");
  EXPECT_EQ(ControlText(page, 1096), "Freq:50.000Hz");
  EXPECT_EQ(Led(page, 1037), "");
  const std::optional<gui::DrawnText> caption = FindText(page, "有效值(V)");
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->color, gui::Rgb(150, 150, 150));
  const std::optional<gui::DrawnText> frequency = FindText(page, "Freq:50.000Hz");
  ASSERT_TRUE(frequency);
  EXPECT_EQ(frequency->color, gui::Rgb(200, 200, 200));
}

// The diagram's square reaches under the column captions; its frames leave them whole.
TEST_F(RealFirstDlgTest, DiagramFramesLeaveTheCaptionsWhole) {
  CRealFirstDlg& page = Open();
  FeedNetwork();
  PostData(page);
  const std::vector<gui::DrawnText> texts = Texts(page);
  const std::pair<const char*, int> captions[] = {
      {"有效值(V)", 45}, {"相位角(°)", 157}, {"有效值(A)", 301}, {"相位角(°)", 413}};
  for (const auto& [text, x] : captions) {
    auto drawn = std::find_if(texts.begin(), texts.end(),
                              [&](const gui::DrawnText& t) { return t.text == text && t.origin.x == x; });
    ASSERT_NE(drawn, texts.end()) << text << " at " << x;
    EXPECT_TRUE(gui::IsWhole(*drawn)) << text << " at " << x;
  }
}

TEST_F(RealFirstDlgTest, ValuesInTheirFormats) {
  struct Case {
    const char* name;
    std::function<void()> feed;
    int id;
    std::string text;
  };
  const Case cases[] = {
      {"U1", [this] { SetFloat(mr::kVoltRms, 230.0f); }, 1037, "230.00"},
      {"I1", [this] { SetFloat(mr::kCurRms, 5.0f); }, 1040, " 5.000"},
      {"U2 angle", [this] { SetFloat(mr::VoltHarmAngle(1, 1), -120.0f); }, 1044, "-120.0"},
      {"I3 angle", [this] { SetFloat(mr::CurHarmAngle(2, 1), 89.96f); }, 1048, "  90.0"},
      {"kV",
       [this] {
         SetSys([](SYSPARAM& p) {
           p.StandVol = 57.7;
           p.PtRatio = 200;
         });
         SetFloat(mr::kVoltRms, 6662.0f);
       },
       1037, "  6.66"},
      {"kA",
       [this] {
         SetSys([](SYSPARAM& p) {
           p.I = 5;
           p.CtRatio = 1000;
         });
         SetFloat(mr::kCurRms + 1, 4321.0f);
       },
       1041, " 4.321"},
  };
  for (const Case& c : cases) {
    c.feed();
    CRealFirstDlg& page = Open();
    PostData(page);
    EXPECT_EQ(Led(page, c.id), c.text) << c.name;
    page.DestroyWindow();
  }
}

TEST_F(RealFirstDlgTest, UnitsFollowTheKiloFlagsAtTheNextRefresh) {
  CRealFirstDlg& page = Open();
  PostData(page);
  EXPECT_EQ(ControlText(page, 1128), "有效值(V)");
  SetSys([](SYSPARAM& p) {
    p.StandVol = 57.7;
    p.PtRatio = 200;  // 11,540 V
    p.I = 5;
    p.CtRatio = 1000;  // 5,000 A
  });
  EXPECT_EQ(ControlText(page, 1128), "有效值(V)");
  PostData(page);
  EXPECT_EQ(ControlText(page, 1128), "有效值(KV)");
  EXPECT_EQ(ControlText(page, 1130), "有效值(KA)");
  EXPECT_EQ(ControlText(page, 1129), "相位角(°)");
}

TEST_F(RealFirstDlgTest, FrequencyText) {
  CRealFirstDlg& page = Open();
  // References: numpy.float32(80e6) / numpy.float32(n + 1), 0 outside 30-100 Hz.
  const std::pair<uint32_t, const char*> cases[] = {
      {1599999, "Freq:50.000 Hz"}, {2666665, "Freq:30.000 Hz"},    {2666666, "Freq:0.000 Hz"},
      {799199, "Freq:0.000 Hz"},   {4294967295u, "Freq:0.000 Hz"},
  };
  for (auto [counter, text] : cases) {
    SetPeriodCounter(counter);
    PostData(page);
    EXPECT_EQ(ControlText(page, 1096), text) << counter;
  }
}

TEST_F(RealFirstDlgTest, SinglePhaseWiringDashesAndOneVoltageAndCurrent) {
  FeedNetwork();
  SetWiring(1, 1);
  CRealFirstDlg& page = Open();
  PostData(page);
  EXPECT_EQ(Led(page, 1037), "230.00");
  EXPECT_EQ(Led(page, 1040), " 5.000");
  for (int id : {1038, 1039, 1041, 1042, 1044, 1045, 1047, 1048}) EXPECT_EQ(Led(page, id), "------") << id;
  const std::vector<gui::DrawnText> texts = Texts(page.GetPhasorView());
  EXPECT_NE(gui::FindDrawnText(texts, "U1"), nullptr);
  EXPECT_NE(gui::FindDrawnText(texts, "I1"), nullptr);
  for (const char* label : {"U2", "U3", "I2", "I3"}) EXPECT_EQ(gui::FindDrawnText(texts, label), nullptr) << label;
}

TEST_F(RealFirstDlgTest, AHiddenPageIgnoresTheNoticeUnitsIncluded) {
  FeedNetwork();
  CRealFirstDlg& page = Open();
  Hide(page);
  SetSys([](SYSPARAM& p) { p.PtRatio = 200; });
  PostData(page);
  Show(page);
  EXPECT_EQ(Led(page, 1037), "");
  EXPECT_EQ(ControlText(page, 1128), "有效值(V)");
  EXPECT_EQ(ControlText(page, 1096), "Freq:50.000Hz");
}

TEST_F(RealFirstDlgTest, GoldenPage) {
  FeedNetwork();
  CRealFirstDlg& page = Open();
  PostData(page);
  ExpectMatchesGolden(Snapshot(page), "real_values");
}

}  // namespace
