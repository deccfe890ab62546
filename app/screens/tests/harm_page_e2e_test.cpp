// The harmonic page in the running program, worked through its front-panel keys: the shortcut
// key opens the voltage spectrum with the keys on it, and Right moves the cursor marker from the
// THD bar to order 1.
#include <csignal>
#include <filesystem>
#include <string>

#include "e2e_harness.h"
#include "gui/dc.h"
#include "gui/gdi.h"

namespace {

using gui::Rgb;

class HarmPageE2eTest : public e2e::E2eTest {
 protected:
  HarmPageE2eTest() : E2eTest({KX_TARVANE}) {}
  gui::CBitmap Snapshot(const std::string& name) {
    const std::string path = m_Folders.Root() + name;
    EXPECT_EQ(m_Run.Panel("snapshot " + path), "ok");
    return gui::CBitmap::LoadPng(path);
  }
};

// The chart's axis: the left margin and the width of "100%" in its 16-pixel font.
int ChartAxisX() {
  gui::CFont font;
  font.Create(16, 400, gui::kUiFaceName);
  gui::CBitmap bitmap;
  bitmap.Create(1, 1);
  gui::CDC dc(bitmap);
  dc.SelectFont(font);
  return 6 + dc.GetTextExtent("100%").cx;
}

TEST_F(HarmPageE2eTest, ShortcutKeyOpensTheSpectrumAndRightMovesTheMarker) {
  // No protocol channel: the page needs none.
  ASSERT_TRUE(m_Folders.WriteFile(m_Folders.ProgramFile("protocol.ini"), "[protocol]\r\nIEC61850=0\r\n"));
  ASSERT_TRUE(m_Run.Start("Tarvane"));
  ASSERT_EQ(m_Run.Panel("idle"), "ok");
  ASSERT_EQ(m_Run.Panel("key press 48"), "ok");
  ASSERT_EQ(m_Run.Panel("key press 39"), "ok");
  gui::CBitmap screen = Snapshot("spectrum.png");
  ASSERT_FALSE(screen.IsNull());
  // The marker's left triangle (below the readout box, which ends at y 25 on the L1 chart)
  // stands left of the order 1 bar now, no longer left of the THD bar.
  const int axis = ChartAxisX();
  EXPECT_EQ(screen.GetPixel(axis + 35 - 4, 31), Rgb(240, 240, 0));
  EXPECT_NE(screen.GetPixel(axis + 16 - 4, 31), Rgb(240, 240, 0));
  EXPECT_EQ(m_Run.Stop(SIGTERM), 0);
}

}  // namespace
