#include "screens/settings/wire_conn_pic_dlg.h"

#include "foundation/global_tables.h"
#include "gui/button.h"
#include "foundation/module_paths.h"
#include "foundation/password_authen.h"
#include "screens/settings/settings_look.h"
#include "ui/ui_resources.h"

using namespace gui;

namespace {

constexpr char kUnknownText[] = "无法获知接线类型,请检查!";
constexpr char kWireAsShown[] = "  请严格按照下图接线方式接线";
constexpr const char* kPictureFiles[CShowWireConnPicDlg::kPictureCount] = {
    "16-18-28", "16-18-38", "16-19-02", "16-18-40", "16-18-44", "16-18-53", "16-18-42", "16-18-47"};
constexpr Point kPictureAt{21, 116};
constexpr Rect kTextRectTop{0, 0, 0, 99};  // right edge: the client width
constexpr Rect kCancelRect{230, 436, 350, 470};
constexpr Rect kConfirmRect{383, 436, 503, 470};

constexpr SettingsBackdrop kBackdrop{
    89,
    Rgb(71, 86, 99),
    Rgb(52, 64, 75),
    90,
    kSettingsFill,
    525,
    {{{89, Rgb(68, 80, 90)}, {90, Rgb(31, 38, 45)}, {425, Rgb(12, 14, 16)}, {426, Rgb(100, 100, 100)}}}};

void RegisterWirePicTemplate() {
  if (FindDialogTemplate(IDD_WIRE_CONN_PIC_DLG)) return;
  RegisterDialogTemplate({IDD_WIRE_CONN_PIC_DLG,
                          "",
                          WS_CHILD,
                          {0, 0, 316, 180},
                          13,
                          400,
                          {{IDC_WIRE_PIC_CANCEL, kClassButton, "取消", BS_PUSHBUTTON, {130, 160, 198, 178}},
                           {IDC_WIRE_PIC_CONFIRM, kClassButton, "确认", BS_PUSHBUTTON, {218, 160, 286, 178}}}});
}

Point Centre(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace

CShowWireConnPicDlg::CShowWireConnPicDlg(CWnd* parent)
    : CBaseDialog(IDD_WIRE_CONN_PIC_DLG, parent), m_Text(kUnknownText) {
  RegisterWirePicTemplate();
}

CShowWireConnPicDlg::~CShowWireConnPicDlg() = default;

bool CShowWireConnPicDlg::OnInitDialog() {
  CBaseDialog::OnInitDialog();
  SubclassDlgItem(IDC_WIRE_PIC_CANCEL, m_Cancel);
  SubclassDlgItem(IDC_WIRE_PIC_CONFIRM, m_Confirm);
  m_Cancel.MoveWindow(kCancelRect);
  m_Confirm.MoveWindow(kConfirmRect);
  ApplyStandardGradient(m_Cancel);
  ApplyStandardGradient(m_Confirm);
  m_Cursor = kCancelCell;
  return false;
}

void CShowWireConnPicDlg::SelectPicture(int n) {
  if (n < 0 || n >= kPictureCount) {
    m_Picture = -1;
    m_Text = kUnknownText;
    Invalidate();
    return;
  }
  m_Picture = n;
  m_Text = std::string(g_WireTypeShortNames[n]) + kWireAsShown;
  if (m_Bitmaps[n].IsNull())
    m_Bitmaps[n] = LoadDIBitmap(GetModuleDir() + "res/wireConnect/" + kPictureFiles[n] + ".bmp");
  Invalidate();
}

void CShowWireConnPicDlg::EnableConfirm(bool enable) { m_Confirm.EnableWindow(enable); }

void CShowWireConnPicDlg::MoveFocus() {
  m_Cursor = (m_Cursor + 1) % 2;
  Invalidate();
}

void CShowWireConnPicDlg::OnKeyOk() {
  const Rect r = FocusedButton().GetWindowRect();
  if (m_Cursor == kConfirmCell && m_Confirm.IsWindowEnabled() && GetParent())
    GetParent()->PostMessage(WM_WIRING_CONFIRMING);
  const Point c = Centre(r);
  SimulateClick(c.x, c.y, false);
}

bool CShowWireConnPicDlg::OnCommand(int id, int code, CWnd* control) {
  if (code != BN_CLICKED) return CBaseDialog::OnCommand(id, code, control);
  if (id == IDC_WIRE_PIC_CANCEL) {
    ShowWindow(false);
    return true;
  }
  if (id == IDC_WIRE_PIC_CONFIRM) {
    if (AuthenticatePassword() && GetParent()) GetParent()->PostMessage(WM_WIRING_CONFIRMED);
    return true;
  }
  return CBaseDialog::OnCommand(id, code, control);
}

void CShowWireConnPicDlg::OnPaint(CDC& dc) {
  const Rect client = GetClientRect();
  CPageImage buffer;
  if (!buffer.Create({client.Width(), client.Height()})) return;
  CDC& mem = buffer.DC();
  DrawSettingsBackdrop(mem, kBackdrop, {client.Width(), client.Height()});
  Rect textRect{kTextRectTop.left, kTextRectTop.top, client.Width(), kTextRectTop.bottom};
  DrawSettingsLabels(mem, {{m_Text, textRect, DT_CENTER}});
  if (m_Picture >= 0 && m_Picture < kPictureCount && !m_Bitmaps[m_Picture].IsNull())
    mem.DrawBitmap(m_Bitmaps[m_Picture], kPictureAt.x, kPictureAt.y);
  DrawFocusFrame(mem, FocusedButton().GetRectInParent());
  buffer.CopyTo(dc);
}

void CShowWireConnPicDlg::OnDestroy() {
  for (CBitmap& b : m_Bitmaps) b.Release();
  CBaseDialog::OnDestroy();
}
