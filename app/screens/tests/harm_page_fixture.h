// The harmonic page on the screens' page fixture, fed a record whose every word holds its own
// position, so every cell and readout shows where it came from.
#pragma once
#include <filesystem>
#include <string>

#include "screens/live/harm_analy.h"
#include "page_fixture.h"
#include "screen_test_env.h"

namespace harmtest {

class HarmPageTest : public screentest::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    SetKilo(false, false);
    for (uint32_t w = 0; w < mr::kWords; ++w) SetFloat(w, float(w));
    Open();
  }
  void Open() {
    page = &OpenPage<CHarmAnaly>([&](CHarmAnaly& p) { p.Init(&HarmonicData()); });
    Show(*page);
  }
  // While it lives, res/bgtitle.bmp (a link to the built picture) is missing from the program
  // directory.
  class WithoutTitlePicture {
   public:
    WithoutTitlePicture()
        : m_Link(screentest::ProgramDir() + "res/bgtitle.bmp"), m_Built(std::filesystem::read_symlink(m_Link)) {
      std::filesystem::remove(m_Link);
    }
    ~WithoutTitlePicture() { std::filesystem::create_symlink(m_Built, m_Link); }

   private:
    std::filesystem::path m_Link, m_Built;
  };

  // Kilo-volt and kilo-ampere display through the configuration, as a saved setting does.
  void SetKilo(bool volt, bool amp) {
    SetSys([&](SYSPARAM& p) {
      p.StandVol = volt ? 100.0 : 1.0;
      p.PtRatio = volt ? 100.0 : 1.0;
      p.I = amp ? 50.0 : 1.0;
      p.CtRatio = amp ? 100.0 : 1.0;
    });
  }

  CBitmapPushButton& Button(int id) { return *dynamic_cast<CBitmapPushButton*>(page->GetDlgItem(id)); }
  CSkinListCtrl& List(int id) { return *dynamic_cast<CSkinListCtrl*>(page->GetDlgItem(id)); }
  const gui::CBitmap& ScreenFrame() { return Desk().Frame(); }

  // A notice of new values once the refresh limit allows one.
  void Update() {
    Desk().AdvanceTime(kHarmMinRefreshMs);
    PostData(*page);
  }
  void Key(uint32_t key) { ReleaseKey(*page, key); }
  void Advance(uint64_t ms) { Desk().AdvanceTime(ms); }
  // A touch at the centre of a control.
  void TapControl(int id) {
    gui::Rect r = page->GetDlgItem(id)->GetWindowRect();
    Tap({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  // A text on a chart's drawing layer that contains `part`.
  bool ChartHasText(int phase, const std::string& part) {
    for (const gui::DrawnText& t : gui::DrawnTexts(page->GetChart(phase).GetDrawingBitmap()))
      if (t.text.find(part) != std::string::npos) return true;
    return false;
  }
  // The text colour the page's colour answer sets for a control.
  gui::Color CtlColorText(int id) {
    gui::CBitmap bitmap;
    bitmap.Create(1, 1);
    gui::CDC dc(bitmap);
    page->SendMessage(gui::WM_CTLCOLOR, gui::WPARAM(&dc), gui::LPARAM(page->GetDlgItem(id)->GetHandle()));
    return dc.GetTextColor();
  }

  CHarmAnaly* page = nullptr;
};

}  // namespace harmtest
