// Status clock (date, time, link icon, keys to the owner) and state pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "ce/debug.h"
#include "ce/time.h"
#include "display_test_support.h"
#include "gui/text_record.h"
#include "gui_fixture.h"
#include "ui/state_picture.h"
#include "ui/status_clock.h"
#include "ui/ui_resources.h"

namespace {

using namespace gui;
using displaytest::CKeyRecorder;

// Runs the device clock from a local date and time.
void SetLocalClock(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute, uint16_t second) {
  SYSTEMTIME local{year, month, 0, day, hour, minute, second, 0};
  ce::FileTime localFt = 0, utcFt = 0;
  ASSERT_TRUE(ce::SystemTimeToFileTime(local, &localFt));
  ASSERT_TRUE(ce::LocalFileTimeToFileTime(localFt, &utcFt));
  ce::EnableSimulatedClock(utcFt);
}

class StatusClockTest : public test::GuiTest {
 protected:
  void SetUp() override {
    test::GuiTest::SetUp();
    m_OldSink = ce::SetDebugSink([this](std::string_view s) { m_Lines.emplace_back(s); });
    SetLocalClock(2024, 3, 5, 9, 5, 7);
    std::string dir = displaytest::ResDir() + "networkConnect/";
    // 24 x 24 icons of one colour each, with a black (transparent) corner.
    auto icon = [](Color c) { return [c](int x, int y) { return x < 4 && y < 4 ? Rgb(0, 0, 0) : c; }; };
    displaytest::WriteBmp(dir + "connBoth.bmp", 24, 24, icon(Rgb(0, 200, 0)));
    displaytest::WriteBmp(dir + "connA.bmp", 24, 24, icon(Rgb(0, 0, 200)));
    displaytest::WriteBmp(dir + "connB.bmp", 24, 24, icon(Rgb(200, 200, 0)));
    displaytest::WriteBmp(dir + "disconnect.bmp", 24, 24, icon(Rgb(200, 0, 0)));
    ASSERT_TRUE(m_Main.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
    ASSERT_TRUE(m_Clock.CreateWindow(&m_Main, {526, 448, 640, 480}, WS_CHILD | WS_VISIBLE, 7));
    m_Clock.Init(m_Main.GetHandle());
    Pump();
  }
  void TearDown() override {
    ce::DisableSimulatedClock();
    ce::SetDebugSink(m_OldSink);
    test::GuiTest::TearDown();
  }
  Color IconPixel() { return Desk().Frame().GetPixel(526 + 18, 448 + 18); }

  ce::DebugSink m_OldSink;
  std::vector<std::string> m_Lines;
  CKeyRecorder m_Main;
  CTimerStaticCtrl m_Clock;
};

TEST_F(StatusClockTest, ShowsDateTimeAndTheDisconnectedIconAfterInit) {
  EXPECT_EQ(m_Clock.GetDateText(), "2024/03/05");
  EXPECT_EQ(m_Clock.GetTimeText(), "09:05:07");
  EXPECT_EQ(IconPixel(), Rgb(200, 0, 0));
  EXPECT_NE(Desk().Frame().GetPixel(526 + 7, 448 + 7), Rgb(0, 0, 0));  // black is transparent
  displaytest::ExpectMatchesGolden(Desk().Frame(), {526, 448, 640, 480}, "status_clock");
  // Every second the time is read again.
  ce::AdvanceSimulatedClock(1'000'000);
  Desk().AdvanceTime(1000);
  EXPECT_EQ(m_Clock.GetTimeText(), "09:05:08");
}

// The widest dates and times of the face end inside the field, right of the icon, at the
// given places where they fit.
TEST_F(StatusClockTest, DateAndTimeEndInsideTheField) {
  gui::SetTextRecording(true);
  SetLocalClock(2026, 12, 17, 20, 48, 58);
  Desk().AdvanceTime(1000);
  ASSERT_EQ(m_Clock.GetDateText(), "2026/12/17");
  const struct {
    std::string text;
    int weight, place;
  } texts[] = {{m_Clock.GetDateText(), 400, 42}, {m_Clock.GetTimeText(), 700, 45}};
  const std::vector<DrawnText> drawn = DrawnTexts(m_Clock);
  for (const auto& t : texts) {
    SCOPED_TRACE(t.text);
    const DrawnText* found = FindDrawnText(drawn, t.text);
    ASSERT_NE(found, nullptr);
    gui::CFont* font = CreateUIFont(UI_FONT_SMALL, gui::kUiFaceName, t.weight);
    gui::CBitmap scratch;
    ASSERT_TRUE(scratch.Create(1, 1));
    gui::CDC dc(scratch);
    dc.SelectFont(*font);
    const int width = dc.GetTextExtent(t.text).cx;
    DeleteUIFont(font);
    EXPECT_LE(found->origin.x + width, 114);
    EXPECT_GE(found->origin.x, CTimerStaticCtrl::kIconRight);
    EXPECT_EQ(found->origin.x, std::min(t.place, 114 - width));
  }
  gui::SetTextRecording(false);
}

TEST_F(StatusClockTest, LinkChangesWriteOneLineAndSwitchTheIcon) {
  struct Step {
    void (CTimerStaticCtrl::*set)();
    const char* line;  // null: no line
    Color icon;
  } steps[] = {
      {&CTimerStaticCtrl::SetDisconnected, nullptr, Rgb(200, 0, 0)},
      {&CTimerStaticCtrl::SetLinkA, "Net Work Detected Connected!\r\n", Rgb(0, 0, 200)},
      {&CTimerStaticCtrl::SetLinkA, nullptr, Rgb(0, 0, 200)},
      {&CTimerStaticCtrl::SetLinkB, "Net Work Detected Connected!\r\n", Rgb(200, 200, 0)},
      {&CTimerStaticCtrl::SetLinkBoth, "Net Work Detected Connected!\r\n", Rgb(0, 200, 0)},
      {&CTimerStaticCtrl::SetDisconnected, "Net Work Detected DisConnected!\r\n", Rgb(200, 0, 0)},
  };
  int i = 0;
  for (const Step& s : steps) {
    m_Lines.clear();
    (m_Clock.*s.set)();
    m_Clock.Invalidate();
    Pump();
    SCOPED_TRACE(i++);
    EXPECT_EQ(m_Lines, s.line ? std::vector<std::string>{s.line} : std::vector<std::string>{});
    EXPECT_EQ(IconPixel(), s.icon);
  }
}

TEST_F(StatusClockTest, NavigationKeysGoToTheOwnerAsKeyUps) {
  displaytest::ExpectKeysForwarded(m_Clock, m_Main, false, {8, 37, 38, 39, 40, 48, 50, 54, 69}, {13, 115, 49});
}

TEST_F(StatusClockTest, MissingIconsLeaveTheIconAreaEmpty) {
  std::filesystem::remove(displaytest::ResDir() + "networkConnect/disconnect.bmp");
  m_Clock.Init(m_Main.GetHandle());
  m_Clock.Invalidate();
  Pump();
  EXPECT_EQ(IconPixel(), Desk().Frame().GetPixel(526 + 36, 448 + 18));  // gradient only, same row
}

TEST(StatePicture, ShowsTheBitmapOfItsState) {
  ASSERT_TRUE(CDesktop::Start(std::make_unique<CHeadlessBackend>()));
  std::string dir = displaytest::ResDir() + "wiring/";
  displaytest::WriteSolidBmp(dir + "normal.bmp", 8, 8, Rgb(10, 10, 10));
  displaytest::WriteSolidBmp(dir + "active.bmp", 8, 8, Rgb(20, 20, 20));
  displaytest::WriteSolidBmp(dir + "alternate.bmp", 8, 8, Rgb(30, 30, 30));
  displaytest::WriteSolidBmp(dir + "other.bmp", 8, 8, Rgb(40, 40, 40));
  {
    CStatePictureCtrl pic;
    ASSERT_TRUE(pic.CreateWindow(nullptr, {0, 0, 8, 8}, WS_VISIBLE | SS_BITMAP, 0));
    auto shown = [&] { return pic.GetBitmap().IsNull() ? Rgb(0, 0, 0) : pic.GetBitmap().GetPixel(0, 0); };
    EXPECT_FALSE(pic.LoadBitmaps(dir + "normal.bmp", dir + "missing.bmp", ""));
    EXPECT_TRUE(pic.LoadBitmaps(dir + "normal.bmp", dir + "active.bmp", ""));
    EXPECT_EQ(shown(), Rgb(10, 10, 10));
    EXPECT_TRUE(pic.LoadBitmaps(dir + "normal.bmp", dir + "active.bmp", dir + "alternate.bmp"));
    struct Step {
      void (CStatePictureCtrl::*set)();
      int state;
      Color shown;
    } steps[] = {
        {&CStatePictureCtrl::SetStateActive, 2, Rgb(20, 20, 20)},
        {&CStatePictureCtrl::SetStateActive, 2, Rgb(20, 20, 20)},
        {&CStatePictureCtrl::SetStateAlternate, 1, Rgb(30, 30, 30)},
        {&CStatePictureCtrl::SetStateNormal, 0, Rgb(10, 10, 10)},
    };
    for (const Step& s : steps) {
      (pic.*s.set)();
      EXPECT_EQ(pic.GetState(), s.state);
      EXPECT_EQ(shown(), s.shown);
    }
    // Replacing a bitmap keeps what is shown until the state is shown again.
    EXPECT_FALSE(pic.SetActiveBitmap(dir + "missing.bmp"));
    EXPECT_TRUE(pic.SetNormalBitmap(dir + "other.bmp"));
    EXPECT_EQ(shown(), Rgb(10, 10, 10));
    pic.SetStateActive();
    EXPECT_EQ(shown(), Rgb(20, 20, 20));  // the failed replacement kept the old one
    pic.SetStateNormal();
    EXPECT_EQ(shown(), Rgb(40, 40, 40));
  }
  CDesktop::Stop();
}

}  // namespace
