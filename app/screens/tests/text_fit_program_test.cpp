// Every page and view of the navigation tree in the running program, once a flicker interval has
// closed and a dip has been recorded (values, trends and rows on show): each text on the screen
// is drawn whole inside the window that draws it and keeps clear of every other text.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ce/paths.h"
#include "ce/time.h"
#include "screens/live/fluct_flick.h"
#include "gui/desktop.h"
#include "gui/text_record.h"
#include "screens/live/harm_analy.h"
#include "screens/live/monitor_dlg.h"
#include "shell/navigation_items.h"
#include "screens/review/over_alam_dlg.h"
#include "screens/live/power_and_energe_dlg.h"
#include "program_fixture.h"
#include "screens/live/real_first_dlg.h"
#include "screens/review/translent_dlg.h"
#include "screens/live/unbalence_dlg.h"

namespace {

using gui::DrawnText;
using gui::Rect;

// Texts that meet on purpose, on whichever page they are.
struct IntendedMeeting {
  const char* text;
  const char* other;
  const char* reason;
};
constexpr IntendedMeeting kIntendedMeetings[] = {
    {"0°", "U1",
     "the phasor diagram labels a vector at 0 degrees just above its tip, where its \"0°\" reference "
     "stands (U1's label at (295, 150), the reference at (299, 160))"},
    {"保存", "保存", "a disabled button draws its caption etched: twice, one pixel apart"},
};

std::string Describe(const Rect& r) {
  std::ostringstream out;
  out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
  return out.str();
}

bool Intended(const std::string& text, const std::string& other) {
  for (const IntendedMeeting& m : kIntendedMeetings)
    if ((text == m.text && other == m.other) || (text == m.other && other == m.text)) return true;
  return false;
}

// What does not fit among the texts on the screen, judged by their glyphs (ink) rather than
// their cells' leading: texts with glyphs cut off or painted over (a window's context clips to
// the window and DrawText to its rectangle, so a text drawn whole lies inside its control), and
// pairs of texts on a shared row of glyphs closer than their cells allow (run together or drawn
// over each other).
std::vector<std::string> Misfits() {
  const std::vector<DrawnText> texts = gui::DrawnTexts(gui::CDesktop::Get()->Frame());
  std::vector<std::string> found;
  for (size_t i = 0; i < texts.size(); ++i) {
    const DrawnText& t = texts[i];
    if (t.ink.IsEmpty()) continue;
    const std::string what = "\"" + t.text + "\" with glyphs " + Describe(t.ink);
    if (!gui::IsWhole(t)) found.push_back(what + " shows only " + Describe(t.cell));
    for (size_t j = i + 1; j < texts.size(); ++j) {
      const DrawnText& u = texts[j];
      const bool sharedRows = std::max(t.ink.top, u.ink.top) < std::min(t.ink.bottom, u.ink.bottom);
      if (!u.ink.IsEmpty() && sharedRows && !t.cell.Intersect(u.cell).IsEmpty() && !Intended(t.text, u.text))
        found.push_back(what + " runs into \"" + u.text + "\" with glyphs " + Describe(u.ink));
    }
  }
  return found;
}

class TextFitProgramTest : public screentest::ProgramTest {
 protected:
  // Runs the program until a dip has been recorded and the flicker page holds its first Pst (or,
  // should a record race past the page, 20 minutes of the simulated clock went by: two flicker
  // intervals closed).
  void RunUntilWorking() {
    CFluctFlick& flicker = *Center().GetFlickerPage();
    ASSERT_TRUE(WaitForNotice(flicker, WM_DATA_UPDATE, [] { return ce::IsSimulatedClock(); }));
    const uint64_t start = ce::NowFileTime();
    constexpr uint64_t kTwoIntervals = 20ull * 60 * 10'000'000;  // 100 ns units
    auto recorded = [] {
      std::error_code ec;
      for (const auto& entry : std::filesystem::directory_iterator(ce::StorageCardDir() + "export/COMTRADE", ec))
        if (entry.path().extension() == ".DAT") return true;
      return false;
    };
    auto working = [&] {
      return recorded() && (flicker.GetPstHistory(0).GetCount() > 0 || ce::NowFileTime() - start >= kTwoIntervals);
    };
    ASSERT_TRUE(WaitForNotice(flicker, WM_DATA_UPDATE, working, 300000))
        << "no flicker interval closed or no dip recorded within 300 s";
  }
  // Serves the list threads' sends until `done`, for at most 60 s (the board keeps the queue busy).
  void ServeUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    Desk().AnswerSendsUntil([&] { return done() || std::chrono::steady_clock::now() > end; });
    ASSERT_TRUE(done()) << "the page's list thread did not finish within 60 s";
  }
  // The page opened by a tap on `item`, with what it shows once it is working: the live pages
  // two refreshes, the lists their rows. The event list lists by itself only at start-up: with
  // the keys on it (its shortcut), the update button, then the first day of the month.
  void Open(int item) {
    TapItem(item);
    CBaseDialog* page = Center().GetCurrentPage();
    ASSERT_NE(page, nullptr);
    if (page == Center().GetEventListPage()) {
      CTranslentDlg& events = *Center().GetEventListPage();
      for (uint32_t key : {KEY_SHORTCUT_E, KEY_RIGHT, KEY_RIGHT, KEY_OK, KEY_LEFT, KEY_OK, KEY_DOWN, KEY_OK})
        Press(key);
      ServeUntil([&] { return events.IsListingSettled() && !events.GetRecords().empty(); });
    }
    if (page == Center().GetAlarmListPage()) {
      COverAlamDlg& alarms = *Center().GetAlarmListPage();
      ServeUntil([&] { return alarms.GetShownCount() > 0 && !alarms.IsLoaderBusy() && !alarms.IsRefreshPending(); });
    }
    const bool wave = page == Center().GetMonitorPage();
    const bool values = page == Center().GetHarmonicPage() || page == Center().GetRealValuePage() ||
                        page == Center().GetFlickerPage() || page == Center().GetUnbalancePage() ||
                        page == Center().GetPowerPage();
    if (wave || values) {
      AdvanceClock(1000);
      ASSERT_TRUE(WaitForNotices(*page, wave ? WM_WAVE_UPDATE : WM_DATA_UPDATE, 2));
    }
    Settle();
  }
};

TEST_F(TextFitProgramTest, EveryPageShowsItsTextsWholeInTheirWindowsAndApart) {
  StartProgram();
  RunUntilWorking();
  for (const NavigationItem& item : kNavigationItems) {
    SCOPED_TRACE("navigation item " + std::to_string(item.id) + " (" + item.bitmap + ")");
    Open(item.id);
    for (const std::string& misfit : Misfits()) ADD_FAILURE() << misfit;
  }
}

}  // namespace
