// The system settings page inside the main window: opened from navigation item 83, Backspace
// ending an edit and, without one, handing the keys back to the tree.
#include <gtest/gtest.h>

#include "screens/settings/param_fir_dlg.h"
#include "ui/pq_edit.h"
#include "program_fixture.h"

namespace {

class ParamFirProgramTest : public screentest::ProgramTest {
 protected:
  CParamFirDlg& Page() { return *Center().GetParamFirPage(); }
  std::string ServerText() {
    std::string text;
    dynamic_cast<CPQEdit&>(*Page().GetDlgItem(IDC_SERVER_IP)).GetText(&text);
    return text;
  }
};

TEST_F(ParamFirProgramTest, BackspaceEndsAnEditThenLeavesThePage) {
  StartProgram();
  OpenItem(83);
  ASSERT_NE(Center().GetParamFirPage(), nullptr);
  EXPECT_TRUE(Page().IsWindowVisible());
  EXPECT_EQ(Page().GetSubPage(), 0);
  EXPECT_EQ(Frame().GetKeyTargetWnd(), &Page());
  // The time sub-page, an edit of the server address changed by one step.
  for (uint32_t key : {KEY_RIGHT, KEY_RIGHT, KEY_OK, KEY_DOWN}) Press(key);
  ASSERT_EQ(Page().GetFocusedControl(), Page().GetDlgItem(IDC_SERVER_IP));
  const std::string stored = ServerText();
  Press(KEY_OK);
  Press(KEY_UP);
  ASSERT_EQ(Page().GetEditState(), 1);
  EXPECT_NE(ServerText(), stored);

  Press(KEY_BACK);  // with an edit: the edit ends, the value comes back, the page keeps the keys
  EXPECT_EQ(Page().GetEditState(), 0);
  EXPECT_EQ(ServerText(), stored);
  EXPECT_EQ(Frame().GetKeyTargetWnd(), &Page());
  EXPECT_EQ(Page().GetFocusedControl(), Page().GetDlgItem(IDC_SERVER_IP));

  Press(KEY_BACK);  // without one: the tree takes the keys
  EXPECT_NE(Frame().GetKeyTargetWnd(), &Page());
  EXPECT_FALSE(Page().HasKeyFocus());
  EXPECT_TRUE(Page().IsWindowVisible());
}

}  // namespace
