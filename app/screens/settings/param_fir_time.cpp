// Sub-page 2 of the system settings page: the time-server address, the manual date and time
// setting and the choice of the automatic synchronisation.
#include "ce/time.h"
#include "screens/settings/control_adapters.h"
#include "screens/settings/edit_values.h"
#include "ui/msg_box.h"
#include "screens/settings/param_fir_dlg.h"
#include "foundation/param_mgr.h"
#include "foundation/password_authen.h"
#include "foundation/system_helpers.h"
#include "ui/ui_resources.h"

namespace {

// Range, digits and unit of the date and time fields.
struct DateTimeField {
  int minimum;
  int maximum;
  int digits;
  const char* unit;
};
constexpr DateTimeField kDateFields[3] = {{2000, 2159, 4, "年"}, {1, 12, 2, "月"}, {1, 31, 2, "日"}};
constexpr DateTimeField kTimeFields[3] = {{0, 23, 2, "时"}, {0, 59, 2, "分"}, {0, 59, 2, "秒"}};

void InitDateTimeField(CPQEdit& field, const DateTimeField& f) {
  field.SetIntRange(f.minimum, f.maximum, 1);
  field.InitNumber(CPQEdit::kInteger, f.digits, 0, 0, f.unit);
  field.SetSelected(false);
}

int32_t FieldInt(const CPQEdit& field) {
  int32_t value = 0;
  GetEditInt(CPQEditAdapter(field), &value);
  return value;
}

int ShowInfoBox(const std::string& text) {
  CPQMsgBox box(4, MSGBOX_BTN_YES, text);
  box.SetTitle("提示");
  return box.DoModal();
}

}  // namespace

int CParamFirDlg::DaysInMonth(int year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

void CParamFirDlg::DrawTimeBackground() {
  CPageImage& image = m_Look.Image(kTimePage);
  DrawCommonBackground(image);
  if (image.IsNull()) return;
  gui::CDC& dc = image.DC();
  const gui::CPen oldPen = dc.SelectPen(gui::CPen::Solid(gui::Rgb(100, 100, 100)));
  const gui::CBrush oldBrush = dc.SelectBrush(gui::CBrush::Solid(kSettingsFill));
  for (const gui::Rect& box :
       {gui::Rect{50, 120, 470, 180}, gui::Rect{50, 200, 470, 300}, gui::Rect{50, 320, 470, 380}})
    dc.RoundRect(box, 5, 5);
  dc.SelectBrush(oldBrush);
  dc.SelectPen(oldPen);
  DrawSettingsLabels(dc, {{"服务器IP ", {0, 142, 150, 172}, gui::DT_RIGHT},
                          {"日期 ", {0, 226, 150, 256}, gui::DT_RIGHT},
                          {"时间 ", {0, 266, 150, 296}, gui::DT_RIGHT}});
  // Box captions on an opaque band that covers the box's top edge.
  gui::CFont* font = CreateUIFont(kSettingsFontHeight, gui::kUiFaceName, 400);
  if (!font) return;
  const gui::CFont oldFont = dc.SelectFont(*font);
  dc.SetTextColor(kSettingsLabelColor);
  dc.SetBkMode(gui::BkMode::Opaque);
  dc.SetBkColor(gui::Rgb(52, 53, 69));
  struct Caption {
    const char* text;
    int right;
    int edge;
  };
  for (const Caption& c :
       {Caption{"服务器同步校时", 200, 120}, Caption{"手动设置", 150, 200}, Caption{"GPS校时", 150, 320}}) {
    const int h = dc.GetTextExtent(c.text).cy;
    gui::Rect r{60, c.edge - h / 2, c.right, c.edge + h / 2};
    dc.DrawText(c.text, &r, gui::DT_LEFT | gui::DT_VCENTER | gui::DT_SINGLELINE);
  }
  dc.SetBkMode(gui::BkMode::Transparent);
  dc.SelectFont(oldFont);
  DeleteUIFont(font);
}

void CParamFirDlg::InitTimeFields() {
  m_ServerEdit.InitText(CPQEdit::kAddress, 15, m_StoredServer, "");
  for (int i = 0; i < 3; ++i) {
    InitDateTimeField(m_DateEdit[i], kDateFields[i]);
    InitDateTimeField(m_TimeEdit[i], kTimeFields[i]);
  }
}

int CParamFirDlg::ReadTimeServer() {
  CParamMgr* params = CParamMgr::GetInstance();
  long port = 0;
  if (!params || !params->GetLong("SERVERIPADDRESS", "SERVERPORT", &port)) {
    TraceError("读取端口失败！");
    return 0;
  }
  std::string address;
  if (!params->GetString("SERVERIPADDRESS", "SERVERIPADDRESS", &address)) {
    TraceError("读取Ip地址失败！");
    return 0;
  }
  if (!address.empty()) m_ServerEdit.SetText(address, false);
  m_StoredServer = address;
  FillDateTime();
  return 1;
}

void CParamFirDlg::FillDateTime() {
  SYSTEMTIME now{};
  ce::GetLocalTime(&now);
  m_DateEdit[0].SetIntValue(now.wYear);
  m_DateEdit[1].SetIntValue(now.wMonth);
  m_DateEdit[2].SetIntValue(now.wDay);
  m_TimeEdit[0].SetIntValue(now.wHour);
  m_TimeEdit[1].SetIntValue(now.wMinute);
  m_TimeEdit[2].SetIntValue(now.wSecond);
}

void CParamFirDlg::ClampDay() {
  const int days = DaysInMonth(FieldInt(m_DateEdit[0]), FieldInt(m_DateEdit[1]));
  if (days == 0) return;
  m_DateEdit[2].SetIntRange(1, days, 1);
  if (FieldInt(m_DateEdit[2]) > days) SetEditFromInt(m_DateEdit[2], days);
}

void CParamFirDlg::SaveTimeServer() {
  if (!AuthenticatePassword()) return;
  std::string address;
  m_ServerEdit.GetText(&address);
  CParamMgr* params = CParamMgr::GetInstance();
  if (!params || !params->SetString("SERVERIPADDRESS", "SERVERIPADDRESS", address)) {
    ShowErrorBox("服务器IP地址修改失败！");
    return;
  }
  CMessageHub::GetInstance().Notify(MSGID_SETTINGS_SAVED, 2);
  m_StoredServer = address;
  m_EditStartText = address;
  m_SaveServerButton.EnableWindow(false);
  ShowInfoBox("保存成功！");
}

void CParamFirDlg::SetDateTime() {
  if (!AuthenticatePassword()) return;
  SYSTEMTIME time{};
  time.wYear = uint16_t(FieldInt(m_DateEdit[0]));
  time.wMonth = uint16_t(FieldInt(m_DateEdit[1]));
  time.wDay = uint16_t(FieldInt(m_DateEdit[2]));
  time.wHour = uint16_t(FieldInt(m_TimeEdit[0]));
  time.wMinute = uint16_t(FieldInt(m_TimeEdit[1]));
  time.wSecond = uint16_t(FieldInt(m_TimeEdit[2]));
  int32_t done = 0;
  {
    std::lock_guard lock(m_SyncLock);
    m_TimeSync.SetSyncType(kSyncSetLocalTime);
    done = m_TimeSync.Synchronize(&time);
  }
  if (!done) {
    ShowErrorBox("日期时间设置失败!");
    return;
  }
  if (m_ManualTimer) KillTimer(kManualMessageTimer);
  m_SyncStatus.ShowWindow(false);
  m_ManualStatus.ShowWindow(true);
  m_ManualTimer = SetTimer(kManualMessageTimer, kMessageMs);
}

void CParamFirDlg::StopManualMessage() {
  if (m_ManualTimer) KillTimer(kManualMessageTimer);
  m_ManualTimer = 0;
  m_ManualStatus.ShowWindow(false);
}

void CParamFirDlg::OnManualMessageTimer() {
  StopManualMessage();
  m_SyncStatus.ShowWindow(true);
}

void CParamFirDlg::ChangeSyncType() {
  if (AuthenticatePassword()) {
    if (m_KeyToggle) m_GpsCheck.SetCheck(m_GpsCheck.GetCheck() ? gui::BST_UNCHECKED : gui::BST_CHECKED);
    const int type = m_GpsCheck.GetCheck() ? 1 : 2;
    m_SyncType.store(type);
    m_SyncStatus.SetWindowText(type == 1 ? "当前校时方式:GPS同步校时!" : "当前校时方式:服务器同步校时!");
    if (CParamMgr* params = CParamMgr::GetInstance()) params->SetLong("GPSTiming", "DefaultTimingType", type);
  } else if (!m_KeyToggle) {
    m_GpsCheck.SetCheck(m_GpsCheck.GetCheck() ? gui::BST_UNCHECKED : gui::BST_CHECKED);
  }
  m_KeyToggle = 0;
}
