// Sub-page 3 of the system settings page: the change of the settings password. The old
// password is its check; the new one is stored as its digest, as typed.
#include "ui/msg_box.h"
#include "screens/settings/param_fir_dlg.h"
#include "foundation/password_authen.h"
#include "foundation/system_helpers.h"
#include "ui/ui_resources.h"

namespace {

constexpr gui::Rect kMessageStrip{50, 420, 400, 440};

void DrawStripText(gui::CDC& dc, const gui::CFont& font, const std::string& text) {
  const gui::CFont oldFont = dc.SelectFont(font);
  dc.SetTextColor(kSettingsLabelColor);
  dc.SetBkMode(gui::BkMode::Transparent);
  gui::Rect r = kMessageStrip;
  dc.DrawText(text, &r, gui::DT_CENTER | gui::DT_VCENTER | gui::DT_SINGLELINE);
  dc.SelectFont(oldFont);
}

}  // namespace

void CParamFirDlg::DrawPasswordBackground() {
  CPageImage& image = m_Look.Image(kPasswordPage);
  DrawCommonBackground(image);
  if (image.IsNull()) return;
  DrawSettingsLabels(image.DC(), {{"旧密码", {165, 172, 235, 202}, gui::DT_RIGHT},
                                  {"新密码", {165, 212, 235, 242}, gui::DT_RIGHT},
                                  {"确认密码", {165, 252, 235, 282}, gui::DT_RIGHT}});
}

void CParamFirDlg::DrawPasswordStrip(gui::CDC& dc) {
  dc.FillSolidRect(kMessageStrip, kSettingsFill);
  if (!m_DrawHint) {
    m_DrawHint = 1;
    return;
  }
  const int row = m_Grid[kPasswordPage].row;
  if (m_InPage && row >= 0 && row < 3 && m_Look.Font()) DrawStripText(dc, *m_Look.Font(), m_PasswordHint[row]);
}

void CParamFirDlg::DrawPasswordMessage(gui::CDC& dc) {
  if (!m_PasswordMessage.empty() && m_Look.Font()) DrawStripText(dc, *m_Look.Font(), m_PasswordMessage);
}

int CParamFirDlg::ChangePassword() {
  const std::string oldText = m_PasswordEdit[0].GetWindowText();
  if (oldText.empty()) {
    TraceError("Old password was Empty!\r\n");
    return 0;
  }
  if (!CheckSettingsPassword(oldText)) {
    TraceError("输入的旧密码不正确，请确认!");
    ShowErrorBox("旧密码不正确!");
    return 0;
  }
  const std::string newText = m_PasswordEdit[1].GetWindowText();
  const std::string again = m_PasswordEdit[2].GetWindowText();
  if (newText.empty() || again.empty()) {
    TraceError("密码不能为空");
    ShowErrorBox("密码不能为空");
    return 0;
  }
  if (newText != again) {
    TraceError("两次密码输入不一致");
    ShowErrorBox("两次密码不一致");
    return 0;
  }
  if (!StoreSettingsPasswordDigest(newText)) {
    TraceError("修改密码-无法打开密码注册表");
    return 0;
  }
  m_PasswordMessage = "保存密码成功";
  m_PasswordTimer = SetTimer(kPasswordMessageTimer, kMessageMs);
  Redraw();
  return 1;
}

void CParamFirDlg::ClearPasswordFields() {
  for (gui::CEdit& field : m_PasswordEdit) field.SetWindowText("");
}

void CParamFirDlg::OnPasswordMessageTimer() {
  KillTimer(kPasswordMessageTimer);
  m_PasswordTimer = 0;
  m_PasswordMessage.clear();
  Redraw();
}
