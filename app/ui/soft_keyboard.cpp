#include "ui/soft_keyboard.h"

#include "gui/desktop.h"
#include "ui/panel_keys.h"
#include "ui/msg_box.h"
#include "ui/ui_resources.h"

using namespace gui;

namespace {

constexpr int kWidth = 190;
constexpr int kHeight = 225;
constexpr Color kPanel = Rgb(188, 190, 199);
constexpr Color kBand = Rgb(113, 125, 145);
constexpr const char* kDefaultError = "请检查输入数据范围";

struct KeyPlace {
  int id;
  const char* text;
  Rect rect;  // client coordinates
};

// The keys in the order they are bound, with their places in both layouts.
constexpr KeyPlace kKeys[15] = {{1349, "1", {5, 145, 45, 175}},
                                {1350, "2", {50, 145, 90, 175}},
                                {1351, "3", {95, 145, 135, 175}},
                                {1352, "4", {5, 110, 45, 140}},
                                {1353, "5", {50, 110, 90, 140}},
                                {1354, "6", {95, 110, 135, 140}},
                                {1355, "7", {5, 75, 45, 105}},
                                {1356, "8", {50, 75, 90, 105}},
                                {1357, "9", {95, 75, 135, 105}},
                                {1358, "0", {5, 180, 45, 210}},
                                {IDC_KB_DEL, "Del", {140, 75, 180, 105}},
                                {IDC_KB_ENTER, "Enter", {140, 145, 180, 210}},
                                {IDC_KB_CLEAR, "Clear", {140, 110, 180, 140}},
                                {IDC_KB_DOT, ".", {50, 180, 90, 210}},
                                {IDCANCEL, "ESC", {95, 180, 135, 210}}};

constexpr int kGrid[4][4] = {{1355, 1356, 1357, IDC_KB_DEL},
                             {1352, 1353, 1354, IDC_KB_CLEAR},
                             {1349, 1350, 1351, IDC_KB_ENTER},
                             {1358, IDC_KB_DOT, IDCANCEL, IDC_KB_ENTER}};

void RegisterKeyboardTemplate() {
  if (FindDialogTemplate(IDD_SOFT_KEYBOARD)) return;
  DialogTemplate t{IDD_SOFT_KEYBOARD, "", WS_BORDER, {0, 0, 166, 163}, 14, 400, {}};
  t.items.push_back({IDC_KB_EDIT, kClassEdit, "", WS_TABSTOP, {4, 20, 160, 32}});
  t.items.push_back({IDC_KB_PROMPT, kClassStatic, "Static", 0, {4, 4, 160, 18}});
  for (int i = 0; i < 15; ++i) {
    const Rect& r = kKeys[i].rect;
    t.items.push_back({kKeys[i].id,
                       kClassButton,
                       kKeys[i].text,
                       WS_TABSTOP | BS_PUSHBUTTON,
                       {r.left * 2 / 3, r.top * 2 / 3, r.right * 2 / 3, r.bottom * 2 / 3}});
  }
  RegisterDialogTemplate(t);
}

int DigitOf(int id) { return id == 1358 ? '0' : '1' + (id - 1349); }

}  // namespace

CSoftKeybordDlg::CSoftKeybordDlg(CWnd* parent) : CDialog(IDD_SOFT_KEYBOARD, parent) { RegisterKeyboardTemplate(); }

CSoftKeybordDlg::~CSoftKeybordDlg() {
  DeleteUIFont(m_KeyFont);
  DeleteUIFont(m_PromptFont);
}

CGradientButton* CSoftKeybordDlg::Key(int id) {
  for (int i = 0; i < 15; ++i)
    if (kKeys[i].id == id) return &m_Keys[i];
  return nullptr;
}

void CSoftKeybordDlg::PlaceWindow() {
  if (m_Layout != KEYBOARD_LAYOUT_NUMERIC && m_Layout != KEYBOARD_LAYOUT_PASSWORD) return;
  int x = (kScreenWidth - kWidth) / 2, y = (kScreenHeight - kHeight) / 2;
  MoveWindow({x, y, x + kWidth, y + kHeight});
}

int CSoftKeybordDlg::OnCreate() {
  int r = CDialog::OnCreate();
  if (r != 0) return r;
  PlaceWindow();
  return 0;
}

void CSoftKeybordDlg::PlaceControls() {
  bool placed = m_Layout == KEYBOARD_LAYOUT_NUMERIC || m_Layout == KEYBOARD_LAYOUT_PASSWORD;
  if (placed) {
    PlaceWindow();
    for (int i = 0; i < 15; ++i) m_Keys[i].MoveWindow(kKeys[i].rect);
    Key(IDC_KB_DOT)->SetWindowText(".");
    m_Edit.MoveWindow({5, 39, 5 + 178, 39 + 24});
    if (m_Layout == KEYBOARD_LAYOUT_NUMERIC) {
      m_PromptStatic.MoveWindow({1, 1, 181, 34});
    } else {
      m_PromptStatic.ShowWindow(false);
      if (m_KeyFont) m_Edit.SetFont(*m_KeyFont);
      m_Edit.ModifyStyle(0, ES_PASSWORD);
    }
    if (m_MaxLength != 0) m_Edit.SetLimitText(m_MaxLength);
  }
  for (CGradientButton& k : m_Keys) {
    if (m_KeyFont) k.SetFont(*m_KeyFont);
    ApplyStandardGradient(k);
  }
}

bool CSoftKeybordDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int i = 0; i < 15; ++i) SubclassDlgItem(kKeys[i].id, m_Keys[i]);
  SubclassDlgItem(IDC_KB_PROMPT, m_PromptStatic);
  SubclassDlgItem(IDC_KB_EDIT, m_Edit);
  DeleteUIFont(m_KeyFont);
  DeleteUIFont(m_PromptFont);
  m_KeyFont = CreateUIFont(23, kUiFaceName, 500);
  m_PromptFont = CreateUIFont(20, kUiFaceName, 500);
  PlaceControls();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m_Grid[r][c] = {false, kGrid[r][c]};
  m_Grid[0][0].selected = true;
  m_Row = m_Col = m_FramedRow = m_FramedCol = 0;
  m_PromptStatic.SetWindowText(m_Prompt);
  SetWindowText(m_Title);
  if (m_Target) {
    m_Edit.SetFocus();
    SetEditText(m_Target->GetWindowText());
  } else {
    SetFocus();
    m_Edit.SetSel(0, 0);
  }
  return false;
}

void CSoftKeybordDlg::SetEditText(const std::string& text) {
  m_Edit.SetWindowText(text);
  int len = int(m_Edit.GetWindowText().size());
  m_Edit.SetSel(len, len);
  OnEditChange();  // the edit reports a set text as a change
}

void CSoftKeybordDlg::OnEditChange() {
  if (!m_Filter || m_Restoring) return;
  std::string text = m_Edit.GetWindowText();
  if (m_Filter(text)) {
    m_LastAccepted = text;
    return;
  }
  m_Restoring = true;
  m_Edit.SetWindowText(m_LastAccepted);
  int len = int(m_LastAccepted.size());
  m_Edit.SetSel(len, len);
  m_Restoring = false;
}

void CSoftKeybordDlg::Validate() {
  if (!m_Validator) {
    OnCancel();
    return;
  }
  std::string text = m_Edit.GetWindowText();
  if (!text.empty() && m_Validator(text)) {
    if (m_Target) m_Target->SetWindowText(text);
    EndDialog(IDOK);
    return;
  }
  CWnd* focus = GetFocus();
  ShowWarningBox(m_ErrorText.empty() ? kDefaultError : m_ErrorText);
  // The box has no owner: take the activation and the focus back so the keys reach the keypad.
  SetActiveWindow();
  if (focus && CWnd::FromHandle(focus->GetHandle()) == focus) focus->SetFocus();
  else SetFocus();
}

bool CSoftKeybordDlg::OnCommand(int id, int code, CWnd* control) {
  if (id == IDC_KB_EDIT) {
    if (code == EN_CHANGE) OnEditChange();
    return true;
  }
  if (code != BN_CLICKED) return CDialog::OnCommand(id, code, control);
  if ((id >= 1349 && id <= 1358)) {
    m_Edit.SetFocus();
    m_Edit.PostMessage(WM_CHAR, WPARAM(DigitOf(id)));
    return true;
  }
  switch (id) {
    case IDC_KB_DOT: m_Edit.PostMessage(WM_CHAR, '.'); return true;
    case IDC_KB_DEL:
      m_Edit.SetFocus();
      m_Edit.PostMessage(WM_CHAR, VK_BACK);
      return true;
    case IDC_KB_CLEAR: SetEditText(""); return true;
    case IDC_KB_ENTER: Validate(); return true;
    default: return CDialog::OnCommand(id, code, control);  // ESC (IDCANCEL) cancels
  }
}

void CSoftKeybordDlg::MoveFrame() {
  m_Grid[m_FramedRow][m_FramedCol].selected = false;
  m_FramedRow = m_Row;
  m_FramedCol = m_Col;
  m_Grid[m_Row][m_Col].selected = true;
  Invalidate(false);
}

void CSoftKeybordDlg::PressSelectedCell() {
  if (m_Row == 3 && m_Col == 2) {
    OnCancel();
    return;
  }
  CGradientButton* key = Key(m_Grid[m_Row][m_Col].key);
  CDesktop* desk = CDesktop::Get();
  if (!key || !desk) return;
  Rect r = key->GetWindowRect();
  Point old = desk->GetCursorPos();
  Point centre{r.left + r.Width() / 2, r.top + r.Height() / 2};
  desk->SetCursorPos(centre);
  desk->InjectTouch(centre, TouchAction::Down);
  desk->InjectTouch(centre, TouchAction::Up);
  desk->SetCursorPos(old);
  Invalidate(false);
}

bool CSoftKeybordDlg::PreTranslateMessage(Msg& msg) {
  if (msg.message == WM_KEYDOWN && IsModalPanelKey(msg.wParam)) return true;
  if (msg.message != WM_KEYUP || !IsModalPanelKey(msg.wParam)) return CDialog::PreTranslateMessage(msg);
  switch (msg.wParam) {
    case KEY_LEFT:
      m_Col = (m_Col + 3) % 4;
      MoveFrame();
      break;
    case KEY_RIGHT:
      m_Col = (m_Col + 1) % 4;
      MoveFrame();
      break;
    case KEY_DOWN:
      m_Row = (m_Row + 1) % 4;
      MoveFrame();
      break;
    case KEY_UP:
      m_Row = (m_Row == 3 && m_Col == 3) ? 1 : (m_Row + 3) % 4;
      MoveFrame();
      break;
    case KEY_OK: PressSelectedCell(); break;
    case KEY_BACK: OnCancel(); break;
    default: break;  // the shortcut keys are consumed
  }
  return true;
}

bool CSoftKeybordDlg::OnEraseBkgnd(CDC& dc) {
  Rect client = GetClientRect();
  dc.FillSolidRect({0, 0, client.right, 32}, kBand);
  dc.FillSolidRect({0, 32, client.right, client.bottom}, kPanel);
  return true;
}

void CSoftKeybordDlg::OnPaint(CDC& dc) {
  Rect client = GetClientRect();
  CBitmap buffer;
  if (!buffer.Create(client.Width(), client.Height())) return;
  CDC mem(buffer);
  mem.FillSolidRect(client, kPanel);
  if (CGradientButton* key = Key(m_Grid[m_FramedRow][m_FramedCol].key)) {
    Rect r = key->GetRectInParent().Inflate(1, 1);
    mem.SelectPen(CPen::Solid(Rgb(0, 80, 255), 2));
    mem.SelectBrush(CBrush::Hollow());
    mem.Rectangle(r);
  }
  Rect band{1, 1, 187, 33};
  mem.FillSolidRect(band, kBand);
  if (m_PromptFont) mem.SelectFont(*m_PromptFont);
  mem.SetBkMode(BkMode::Transparent);
  mem.DrawText(m_Prompt, &band, DT_LEFT);
  dc.BitBlt(0, 0, client.Width(), client.Height(), mem, 0, 0);
}

const CBrush* CSoftKeybordDlg::OnCtlColor(CDC& dc, CWnd* control, CtlColorKind kind) {
  dc.SetTextColor(Rgb(12, 14, 16));
  dc.SetBkMode(BkMode::Transparent);
  if (control == &m_PromptStatic) return &m_PromptBrush;
  if (control == &m_Edit) {
    dc.SetTextColor(Rgb(255, 255, 255));
    dc.SetBkColor(Rgb(51, 51, 51));
    return &m_EditBrush;
  }
  if (m_KeyFont) dc.SelectFont(*m_KeyFont);
  return nullptr;
}

void CSoftKeybordDlg::OnDestroy() {
  CDialog::OnDestroy();
  DeleteUIFont(m_KeyFont);
  DeleteUIFont(m_PromptFont);
  m_KeyFont = m_PromptFont = nullptr;
}
