#include "ui/msg_box.h"

#include "foundation/conversions.h"
#include "ui/panel_keys.h"
#include "ui/splash_window.h"
#include "ui/ui_resources.h"

using namespace gui;

namespace {

constexpr int kButtonIds[3] = {IDOK, IDC_MSGBOX_NO, IDCANCEL};
constexpr int kResults[3] = {IDYES, IDNO, IDCANCEL};
constexpr Rect kBox{140, 175, 410, 305};
constexpr Rect kButtonBand{1, 94, 269, 129};

void RegisterMsgBoxTemplate() {
  if (FindDialogTemplate(IDD_PQ_MSGBOX)) return;
  RegisterDialogTemplate({IDD_PQ_MSGBOX,
                          "",
                          0,
                          {0, 0, 262, 125},
                          14,
                          400,
                          {{IDOK, kClassButton, "是", WS_TABSTOP | BS_DEFPUSHBUTTON, {97, 104, 147, 118}},
                           {IDC_MSGBOX_NO, kClassButton, "否", WS_TABSTOP | BS_PUSHBUTTON, {150, 104, 200, 118}},
                           {IDCANCEL, kClassButton, "取消", WS_TABSTOP | BS_PUSHBUTTON, {205, 104, 255, 118}}}});
}

int IconResource(int kind) {
  switch (kind) {
    case MSGBOX_ICON_WARNING: return 270;
    case MSGBOX_ICON_QUESTION: return 269;
    case MSGBOX_ICON_ERROR: return 268;
    case MSGBOX_ICON_CONFIRM: return 282;
    default: return 0;
  }
}

int RunBox(int iconKind, const std::string& title, const std::string& text) {
  CPQMsgBox box(iconKind, MSGBOX_BTN_YES, text);
  box.SetTitle(title);
  return box.DoModal();
}

}  // namespace

CPQMsgBox::CPQMsgBox(int iconKind, int buttons, const std::string& text)
    : CDialog(IDD_PQ_MSGBOX, nullptr), m_IconKind(iconKind), m_Buttons(buttons), m_Text(text) {
  RegisterMsgBoxTemplate();
}

CPQMsgBox::CPQMsgBox(CWnd* parent) : CDialog(IDD_PQ_MSGBOX, parent) { RegisterMsgBoxTemplate(); }

CPQMsgBox::~CPQMsgBox() { DeleteUIFont(m_Font); }

bool CPQMsgBox::OnInitDialog() {
  CDialog::OnInitDialog();
  MoveWindow(kBox);
  // A box of the start-up opens above the splash, which is kept on top.
  if (g_pSplashWnd) PlaceAbove(g_pSplashWnd);
  for (int i = 0; i < 3; ++i) {
    SubclassDlgItem(kButtonIds[i], m_Btn[i]);
    int x = kButtonBand.left + 100 + 55 * i;
    m_Btn[i].MoveWindow({x, kButtonBand.top + 2, x + 48, kButtonBand.top + 32});
    ApplyStandardGradient(m_Btn[i]);
    m_Btn[i].ShowWindow(false);
  }
  DeleteUIFont(m_Font);
  m_Font = CreateUIFont(20, kUiFaceName, 500);
  m_Buttons &= 7;
  for (CGradientButton*& s : m_Select) s = nullptr;
  m_ShownCount = 0;
  m_Selected = 0;
  constexpr int kBits[3] = {MSGBOX_BTN_YES, MSGBOX_BTN_NO, MSGBOX_BTN_CANCEL};
  int shown[3];
  int count = 0;
  for (int i = 0; i < 3; ++i)
    if (m_Buttons & kBits[i]) shown[count++] = i;
  for (int k = 0; k < count; ++k) {
    int i = shown[k];
    int x = kButtonBand.left + 206 - 58 * (count - 1 - k);
    m_Btn[i].MoveWindow({x, kButtonBand.top + 4, x + 48, kButtonBand.top + 31});
    m_Btn[i].ShowWindow(true);
    m_Select[i] = &m_Btn[i];
    ++m_ShownCount;
  }
  m_Icon.Release();
  if (int id = IconResource(m_IconKind)) m_Icon = LoadResourceIcon(GetProgramDirectory() + "res/", id);
  return true;
}

bool CPQMsgBox::OnCommand(int id, int code, CWnd* control) {
  if (code == BN_CLICKED && id == IDC_MSGBOX_NO) {
    EndDialog(IDNO);
    return true;
  }
  return CDialog::OnCommand(id, code, control);
}

void CPQMsgBox::ActSelected() {
  if (m_Selected == 2) OnCancel();
  else EndDialog(kResults[m_Selected]);
}

void CPQMsgBox::StepSelection(int step) {
  if (m_ShownCount <= 1) return;
  do {
    m_Selected = (m_Selected + step) % 3;
  } while (!m_Select[m_Selected]);
  Invalidate();
  UpdateWindow();
}

bool CPQMsgBox::PreTranslateMessage(Msg& msg) {
  if (msg.message == WM_KEYDOWN && IsModalPanelKey(msg.wParam)) return true;
  if (msg.message == WM_KEYUP && IsModalPanelKey(msg.wParam)) {
    switch (msg.wParam) {
      case KEY_BACK: OnCancel(); break;
      case KEY_OK: ActSelected(); break;
      case KEY_LEFT: StepSelection(2); break;
      case KEY_RIGHT: StepSelection(1); break;
      default: break;  // up, down and the shortcut keys are consumed
    }
    return true;
  }
  return CDialog::PreTranslateMessage(msg);
}

void CPQMsgBox::OnPaint(CDC& dc) {
  Rect client = GetClientRect();
  CBitmap buffer;
  if (!buffer.Create(client.Width(), client.Height())) return;
  CDC mem(buffer);
  mem.SetBkMode(BkMode::Transparent);
  mem.SelectPen(CPen::Solid(Rgb(123, 132, 139), 2));
  mem.SelectBrush(CBrush::Hollow());
  mem.Rectangle(client);
  mem.FillSolidRect({1, 1, 269, 34}, Rgb(24, 44, 54));
  mem.FillSolidRect({1, 34, 269, 94}, Rgb(67, 73, 78));
  mem.FillSolidRect(kButtonBand, Rgb(54, 58, 62));
  if (!m_Icon.IsNull()) mem.DrawBitmap(m_Icon, 31, 44);
  if (m_Font) mem.SelectFont(*m_Font);
  mem.SetTextColor(Rgb(255, 255, 255));
  Rect title{20, 0, 268, 34};
  mem.DrawText(m_Title, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  Rect text{91, 34, 266, 94};
  mem.DrawText(m_Text, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  dc.BitBlt(0, 0, client.Width(), client.Height(), mem, 0, 0);
}

int ShowWarningBox(const std::string& text) { return RunBox(MSGBOX_ICON_WARNING, "警告", text); }

int ShowErrorBox(const std::string& text) { return RunBox(MSGBOX_ICON_ERROR, "错误", text); }
