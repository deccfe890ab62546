// The program's own modal message box in the dark skin: a title band, an icon, a one-line
// message and up to three buttons ("是", "否", "取消"), worked by touch or the front-panel keys.
// A box opened while the start-up splash is up lies above the splash.
#pragma once
#include <string>

#include "ui/gradient_button.h"
#include "gui/dialog.h"

constexpr int IDD_PQ_MSGBOX = 261;
constexpr int IDC_MSGBOX_NO = 1389;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Icon kinds.
constexpr int MSGBOX_ICON_NONE = 0;
constexpr int MSGBOX_ICON_WARNING = 1;
constexpr int MSGBOX_ICON_QUESTION = 2;
constexpr int MSGBOX_ICON_ERROR = 3;
constexpr int MSGBOX_ICON_CONFIRM = 4;
// Button set bits.
constexpr int MSGBOX_BTN_YES = 1;
constexpr int MSGBOX_BTN_CANCEL = 2;
constexpr int MSGBOX_BTN_NO = 4;

class CPQMsgBox : public gui::CDialog {
 public:
  CPQMsgBox(int iconKind, int buttons, const std::string& text);
  explicit CPQMsgBox(gui::CWnd* parent);
  ~CPQMsgBox() override;

  void SetTitle(const std::string& title) { m_Title = title; }
  void SetText(const std::string& text) { m_Text = text; }
  const std::string& GetText() const { return m_Text; }
  void SetIconKind(int kind) { m_IconKind = kind; }
  int GetIconKind() const { return m_IconKind; }
  void SetButtons(int buttons) { m_Buttons = buttons; }
  int GetButtons() const { return m_Buttons; }
  int GetSelected() const { return m_Selected; }
  int GetShownCount() const { return m_ShownCount; }

  // Keys: the front-panel keys are handled here; the modal run ends with 6, 7 or 2.
  bool PreTranslateMessage(gui::Msg& msg) override;

 protected:
  bool OnInitDialog() override;
  void OnOK() override { EndDialog(IDYES); }
  bool OnCommand(int id, int code, gui::CWnd* control) override;
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC& dc) override { return true; }

 private:
  void ActSelected();
  void StepSelection(int step);

  int m_IconKind = 0;
  int m_Buttons = 0;
  gui::CBitmap m_Icon;
  std::string m_Text;
  std::string m_Title;
  CGradientButton m_Btn[3];  // "是", "否", "取消"
  gui::CFont* m_Font = nullptr;
  CGradientButton* m_Select[3] = {};
  int m_ShownCount = 0;
  int m_Selected = 0;
};

// A warning box ("警告", "是" only); returns 6, or 2 when cancelled with the back key.
int ShowWarningBox(const std::string& text);
// An error box ("错误", "是" only); returns the result of the modal run.
int ShowErrorBox(const std::string& text);
