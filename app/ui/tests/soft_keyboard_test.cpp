// The on-screen keypad: moving the frame, typing by touch and by the OK key, validation, the
// input filter, the length limit, the password layout and its look.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "button_test_support.h"
#include "ui/key_event.h"
#include "ui/msg_box.h"
#include "ui/soft_keyboard.h"

namespace {

using namespace gui;

class SoftKeyboardTest : public test::GuiTest {
 protected:
  void TearDown() override {
    Desk().SetIdleHook(nullptr);
    GuiTest::TearDown();
  }
  void Press(uint32_t key) {
    Desk().InjectKey(key, true);
    Desk().InjectKey(key, false);
  }
  void TapKey(CSoftKeybordDlg& kb, int id) {
    Point p = buttontest::Centre(kb.Key(id)->GetWindowRect());
    Desk().InjectTouch(p, TouchAction::Down);
    Desk().InjectTouch(p, TouchAction::Up);
  }
  // The message box on top, if one is up.
  CPQMsgBox* TopBox() {
    const std::vector<CWnd*>& tops = Desk().TopLevels();
    return tops.empty() ? nullptr : dynamic_cast<CPQMsgBox*>(tops.back());
  }
  // Runs the keypad modally; whenever the loop runs dry the next step runs (followed by an empty
  // message, so the loop comes back even when the step only looked). After the last step the
  // back key ends whatever is still open.
  int Run(CSoftKeybordDlg& kb, std::vector<std::function<void()>> steps) {
    size_t next = 0;
    Desk().SetIdleHook([&] {
      if (next < steps.size()) {
        steps[next++]();
        kb.PostMessage(0);
      } else {
        Press(KEY_BACK);
      }
    });
    return kb.DoModal();
  }
  // Types digits and dots by touching the keys.
  std::vector<std::function<void()>> Type(CSoftKeybordDlg& kb, const std::string& text) {
    std::vector<std::function<void()>> steps;
    for (char c : text) {
      int id = c == '.' ? IDC_KB_DOT : c == '0' ? 1358 : 1349 + (c - '1');
      steps.push_back([this, &kb, id] { TapKey(kb, id); });
    }
    return steps;
  }
  static std::vector<std::function<void()>> Then(std::vector<std::function<void()>> a,
                                                 std::vector<std::function<void()>> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

TEST_F(SoftKeyboardTest, ArrowKeysMoveTheFrameOverTheGrid) {
  struct Step {
    uint32_t key;
    int row, col;
  } steps[] = {
      {KEY_LEFT, 0, 3},  {KEY_RIGHT, 0, 0}, {KEY_UP, 3, 0},   {KEY_RIGHT, 3, 1},      {KEY_RIGHT, 3, 2},
      {KEY_RIGHT, 3, 3}, {KEY_UP, 1, 3},    {KEY_DOWN, 2, 3}, {KEY_DOWN, 3, 3},       {KEY_DOWN, 0, 3},
      {KEY_UP, 3, 3},    {KEY_UP, 1, 3},    {KEY_UP, 0, 3},   {KEY_SHORTCUT_6, 0, 3},
  };
  CSoftKeybordDlg kb(nullptr);
  ASSERT_TRUE(kb.Create(true));
  EXPECT_EQ(kb.GetWindowRect(), (Rect{225, 127, 415, 352}));
  EXPECT_TRUE(kb.IsCellMarked(0, 0));
  EXPECT_EQ(kb.GetCellKey(0, 0), 1355);  // "7"
  EXPECT_EQ(kb.GetCellKey(3, 3), IDC_KB_ENTER);
  EXPECT_EQ(kb.GetCellKey(2, 3), IDC_KB_ENTER);
  for (const Step& s : steps) {
    Key(s.key);
    EXPECT_EQ(kb.GetSelectedRow(), s.row) << s.key;
    EXPECT_EQ(kb.GetSelectedColumn(), s.col) << s.key;
    int marked = 0;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) marked += kb.IsCellMarked(r, c);
    EXPECT_EQ(marked, 1);
    EXPECT_TRUE(kb.IsCellMarked(s.row, s.col));
  }
  EXPECT_TRUE(kb.IsWindow());  // the shortcut keys are consumed
  kb.DestroyWindow();
}

TEST_F(SoftKeyboardTest, OkKeyTypesTheFramedKeyAndEnterHandsTheAcceptedText) {
  CSoftKeybordDlg kb(nullptr);
  CStatic target;
  ASSERT_TRUE(target.CreateWindow(nullptr, {0, 0, 100, 20}, WS_VISIBLE, 0, "5"));
  std::vector<std::string> checked;
  kb.SetTargetWnd(&target);
  kb.SetValidator([&](std::string& t) {
    checked.push_back(t);
    return t == "578" ? 1 : 0;
  });
  // "7", right "8", then right twice to "Del", down twice to "Enter".
  int r =
      Run(kb, {[&] { Press(KEY_OK); }, [&] { Press(KEY_RIGHT); }, [&] { Press(KEY_OK); }, [&] { Press(KEY_RIGHT); },
               [&] { Press(KEY_RIGHT); }, [&] { Press(KEY_DOWN); }, [&] { Press(KEY_DOWN); }, [&] { Press(KEY_OK); }});
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(checked, (std::vector<std::string>{"578"}));
  EXPECT_EQ(target.GetWindowText(), "578");
  target.DestroyWindow();
}

TEST_F(SoftKeyboardTest, EnterOnEmptyTextWarnsWithoutAskingTheValidator) {
  CSoftKeybordDlg kb(nullptr);
  int calls = 0;
  std::string warned;
  kb.SetValidator([&](std::string&) { return ++calls; });
  int r = Run(kb, {[&] { TapKey(kb, IDC_KB_ENTER); },
                   [&] {
                     if (CPQMsgBox* box = TopBox()) warned = box->GetText();
                     Press(KEY_OK);
                   },
                   [&] { EXPECT_TRUE(kb.IsWindow()); }});
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(warned, "请检查输入数据范围");
}

TEST_F(SoftKeyboardTest, RejectedPasswordShowsTheCallersTextAndKeepsTheInput) {
  CSoftKeybordDlg kb(nullptr);
  kb.SetLayout(KEYBOARD_LAYOUT_PASSWORD);
  kb.SetMaxLength(6);
  kb.SetTitle("密码输入框");
  kb.SetPrompt("请输入6位密码:");
  kb.SetErrorText("密码输入错误");
  kb.SetValidator([](std::string& t) { return t == "000000" ? 1 : 0; });
  std::string warned, kept;
  CBitmap shot;
  int r = Run(kb, Then(Type(kb, "1234567"), {[&] { shot = buttontest::Crop(Desk().Frame(), kb.GetWindowRect()); },
                                             [&] { TapKey(kb, IDC_KB_ENTER); },
                                             [&] {
                                               if (CPQMsgBox* box = TopBox()) warned = box->GetText();
                                               Press(KEY_BACK);
                                             },
                                             [&] { kept = kb.Edit().GetWindowText(); }}));
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_EQ(warned, "密码输入错误");
  EXPECT_EQ(kept, "123456");  // the seventh digit was refused
  buttontest::ExpectMatchesGolden(shot, "keyboard_password");
}

TEST_F(SoftKeyboardTest, PasswordLayoutHidesThePromptAndMasksTheText) {
  CSoftKeybordDlg kb(nullptr);
  kb.SetLayout(KEYBOARD_LAYOUT_PASSWORD);
  ASSERT_TRUE(kb.Create(true));
  EXPECT_FALSE(kb.GetDlgItem(IDC_KB_PROMPT)->IsShown());
  EXPECT_TRUE(kb.Edit().GetStyle() & ES_PASSWORD);
  kb.DestroyWindow();
}

TEST_F(SoftKeyboardTest, InputFilterRestoresTheLastAcceptedText) {
  auto oneDot = [](std::string& t) { return int(std::count(t.begin(), t.end(), '.') <= 1); };
  CSoftKeybordDlg kb(nullptr);
  kb.SetInputFilter(oneDot);
  std::string text;
  int caret = -1;
  Run(kb, Then(Type(kb, "1..2"), {[&] {
                 text = kb.Edit().GetWindowText();
                 caret = kb.Edit().GetCaret();
               }}));
  EXPECT_EQ(text, "1.2");
  EXPECT_EQ(caret, 3);

  // A starting text the filter rejects leaves the field empty.
  CSoftKeybordDlg second(nullptr);
  CStatic target;
  ASSERT_TRUE(target.CreateWindow(nullptr, {0, 0, 100, 20}, 0, 0, "1.2.3"));
  second.SetTargetWnd(&target);
  second.SetInputFilter(oneDot);
  Run(second, {[&] { text = second.Edit().GetWindowText(); }});
  EXPECT_EQ(text, "");
  target.DestroyWindow();
}

TEST_F(SoftKeyboardTest, EditingKeysAndWaysToCancel) {
  struct Case {
    const char* name;
    std::function<std::vector<std::function<void()>>(CSoftKeybordDlg&)> steps;
    bool withValidator;
    std::string text;  // the edit's text before the back key
    int result;
  } cases[] = {
      {"del", [&](CSoftKeybordDlg& kb) { return Then(Type(kb, "12"), {[&] { TapKey(kb, IDC_KB_DEL); }}); }, true, "1",
       IDCANCEL},
      {"clear", [&](CSoftKeybordDlg& kb) { return Then(Type(kb, "12"), {[&] { TapKey(kb, IDC_KB_CLEAR); }}); }, true,
       "", IDCANCEL},
      {"esc key", [&](CSoftKeybordDlg& kb) { return Then(Type(kb, "9"), {[&] { TapKey(kb, IDCANCEL); }}); }, true, "9",
       IDCANCEL},
      {"ok on esc cell",
       [&](CSoftKeybordDlg& kb) {
         return std::vector<std::function<void()>>{[&] { Press(KEY_UP); }, [&] { Press(KEY_RIGHT); },
                                                   [&] { Press(KEY_RIGHT); }, [&] { Press(KEY_OK); }};
       },
       true, "", IDCANCEL},
      {"dialog manager's ok",
       [&](CSoftKeybordDlg& kb) { return Then(Type(kb, "4"), {[&] { kb.SendMessage(WM_COMMAND, IDOK); }}); }, true, "4",
       IDCANCEL},
      {"enter without validator",
       [&](CSoftKeybordDlg& kb) { return Then(Type(kb, "5"), {[&] { TapKey(kb, IDC_KB_ENTER); }}); }, false, "5",
       IDCANCEL},
  };
  for (Case& c : cases) {
    CSoftKeybordDlg kb(nullptr);
    int calls = 0;
    if (c.withValidator) kb.SetValidator([&](std::string&) { return ++calls; });
    std::string text = "unset";
    auto steps = c.steps(kb);
    steps.push_back([&] {
      if (kb.IsWindow()) text = kb.Edit().GetWindowText();
    });
    EXPECT_EQ(Run(kb, steps), c.result) << c.name;
    if (c.withValidator) {
      EXPECT_EQ(calls, 0) << c.name;
    }
    if (text != "unset") {
      EXPECT_EQ(text, c.text) << c.name;
    }
  }
}

TEST_F(SoftKeyboardTest, NumericLayoutLooksLikeTheReference) {
  CSoftKeybordDlg kb(nullptr);
  CStatic target;
  ASSERT_TRUE(target.CreateWindow(nullptr, {0, 0, 100, 20}, 0, 0, "192.168"));
  kb.SetTargetWnd(&target);
  kb.SetTitle("参数设置");
  kb.SetPrompt("设置LAN1的IP地址");
  ASSERT_TRUE(kb.Create(true));
  Key(KEY_DOWN);
  Key(KEY_RIGHT);  // the frame on "5"
  buttontest::ExpectMatchesGolden(buttontest::Crop(Desk().Frame(), kb.GetWindowRect()), "keyboard_numeric");
  kb.DestroyWindow();
  target.DestroyWindow();
}

}  // namespace
