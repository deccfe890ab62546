#include "screens/review/translent_dlg.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "ce/debug.h"
#include "ce/thread.h"
#include "ui/draw_helpers.h"
#include "foundation/guid_lock_mgr.h"
#include "foundation/module_paths.h"
#include "foundation/system_helpers.h"
#include "gui/button.h"
#include "gui/desktop.h"
#include "gui/dialog.h"
#include "gui/listview.h"
#include "gui/static_control.h"
#include "screens/review/month_day_selectors.h"
#include "ui/msg_box.h"
#include "recording/soe_data.h"
#include "ui/ui_resources.h"

namespace {

// Sent by the list thread once the records are in place (wParam: the row count).
constexpr uint32_t WM_SOE_LISTED = gui::WM_USER + 0x112;
constexpr int kBandHeight = 65;
constexpr int kTimeColumnWidth = 117;
constexpr const char* kChooseDay = "请选择天";
constexpr const char* kNoSoeMonth = "没有越限告警";

void RegisterTemplate() {
  if (gui::FindDialogTemplate(IDD_TRANSLENT_DLG)) return;
  using gui::kClassButton;
  using gui::kClassListView;
  using gui::kClassStatic;
  const uint32_t listStyle = gui::LVS_OWNERDATA | gui::LVS_OWNERDRAWFIXED | gui::LVS_SINGLESEL | gui::LVS_SHOWSELALWAYS;
  gui::RegisterDialogTemplate({IDD_TRANSLENT_DLG,
                               "",
                               gui::WS_CHILD,
                               {0, 0, 262, 240},
                               UI_FONT_SMALL,
                               400,
                               {{IDC_SOE_MONTH, kClassStatic, "static", 0, {25, 10, 85, 25}},
                                {IDC_SOE_DAY, kClassStatic, "day", 0, {93, 10, 143, 25}},
                                {IDC_SOE_UPDATE, kClassButton, "更新", gui::BS_PUSHBUTTON, {225, 9, 260, 24}},
                                {IDC_SOE_LIST, kClassListView, "", listStyle, {1, 32, 261, 239}}}});
}

std::string SoeFolder() { return GetStorageCardPath() + "export/SOE/"; }

}  // namespace

CTranslentDlg::CTranslentDlg(gui::CWnd* parent) : CBaseDialog(IDD_TRANSLENT_DLG, parent) {
  RegisterTemplate();
  m_LabelFont = CreateUIFont(UI_FONT_LARGE, gui::kUiFaceName, 400);
  m_CountFont = CreateUIFont(UI_FONT_LARGE, gui::kUiFaceName, 400);
  m_ShownDay = kChooseDay;
}

CTranslentDlg::~CTranslentDlg() {
  if (IsWindow()) DestroyWindow();
  DeleteUIFont(m_LabelFont);
  DeleteUIFont(m_CountFont);
}

bool CTranslentDlg::OnInitDialog() {
  SubclassDlgItem(IDC_SOE_MONTH, m_MonthBox);
  SubclassDlgItem(IDC_SOE_DAY, m_DayBox);
  SubclassDlgItem(IDC_SOE_UPDATE, m_UpdateButton);
  SubclassDlgItem(IDC_SOE_LIST, m_List);
  return true;
}

void CTranslentDlg::Init(gui::WindowHandle mainWnd) {
  SetMainWnd(mainWnd);
  BuildPage();
  InitKeyFocus();
  OnBtnUpdate();
}

void CTranslentDlg::BuildPage() {
  SkinDaySelector(m_MonthBox);
  SkinDaySelector(m_DayBox);
  m_SavedMonth = m_SavedDay = -1;

  m_HeaderBitmap = LoadDIBitmap(GetModuleDir() + "res/bgtitle.bmp");
  m_List.MoveWindow({2, 65, 2 + 521, 65 + 413});
  m_List.CreateScrollBars();
  m_List.SetItemHeight(32);
  m_List.SetHeaderHeight(32);
  m_List.InsertColumn(0, m_HeaderBitmap, "编号", 43);
  m_List.InsertColumn(1, m_HeaderBitmap, "告警时间", kTimeColumnWidth);
  m_List.InsertColumn(2, m_HeaderBitmap, "告警内容", 345);
  m_List.SetTextColor(gui::Rgb(130, 140, 176));
  m_List.GetHScrollBar().ShowWindow(false);
  m_List.SetColumnWidth(1, kTimeColumnWidth);

  m_MonthBox.MoveWindow({50, 20, 50 + 120, 20 + 30});
  m_MonthBox.Initialize(5);
  m_DayBox.MoveWindow({187, 20, 187 + 100, 20 + 30});
  m_DayBox.Initialize(5);
  m_DayBox.AddString(kChooseDay);
  m_UpdateButton.MoveWindow({450, 18, 450 + 70, 18 + 30});
  m_UpdateButton.SetGradient(6, 8, 10, 15, gui::Rgb(0, 0, 0));
  MakeBand();

  m_Wake = std::make_unique<ce::Event>(false, false);
  try {
    m_Thread = std::thread([this] { ListSoeProc(); });
  } catch (const std::system_error&) {
    TraceError("Create Soe Read thread failed!\r\n");
  }
}

void CTranslentDlg::MakeBand() {
  if (m_Band) return;
  const int width = std::max(1, GetClientRect().Width());
  if (!m_BandBitmap.Create(width, kBandHeight)) return;
  m_Band = std::make_unique<gui::CDC>(m_BandBitmap);
  FillGradient(*m_Band, {0, 0, width, kBandHeight}, gui::Rgb(204, 204, 204), gui::Rgb(153, 153, 153), 1);
  const gui::BkMode oldMode = m_Band->SetBkMode(gui::BkMode::Transparent);
  const gui::CFont oldFont = m_LabelFont ? m_Band->SelectFont(*m_LabelFont) : m_Band->GetFont();
  m_Band->TextOut(10, 26, "日期 ");
  m_Band->SelectFont(oldFont);
  m_Band->SetBkMode(oldMode);
}

// Months of the files in the SOE folder; 0 (logged) when the folder lists nothing.
int CTranslentDlg::FillMonthList() {
  if (FillMonthEntries(m_MonthBox, SoeFolder(), ".soe") < 0) {
    TraceError("CTranslentDlg can not list files\r\n");
    return 0;
  }
  return 1;
}

void CTranslentDlg::FillDayList() {
  if (m_DropDown) return;
  FillDayEntries(m_DayBox, SoeFolder(), m_MonthKey, kChooseDay);
}

void CTranslentDlg::ReloadLists() {
  FillMonthList();
  if (m_MonthBox.GetCount() == 0) {
    m_MonthBox.AddString(kNoSoeMonth);
    ClearRecords();
  }
  const bool restore = m_Restore == 1 && m_SavedMonth > -1;
  m_MonthBox.SetCurSel(restore ? m_SavedMonth : m_MonthBox.GetCount() - 1);
  m_MonthKey = MonthKeyOf(m_MonthBox.GetCurSelText());
  FillDayList();
  if (restore) {
    m_DayBox.SetCurSel(m_SavedDay);
    m_Restore = 0;
  } else {
    m_DayBox.SetCurSel(m_DayBox.GetCount() - 1);
  }
  OnDayChosen();
}

void CTranslentDlg::OnBtnUpdate() {
  ReloadLists();
  m_Restore = 1;
}

void CTranslentDlg::OnMonthChosen() {
  if (m_DropDown) return;
  if (m_MonthBox.GetCurSel() < 0) {
    m_MonthBox.AddString(kNoSoeMonth);
    m_MonthBox.SetCurSel(0);
  } else {
    m_MonthKey = MonthKeyOf(m_MonthBox.GetCurSelText());
    m_ShownDay = kChooseDay;
    FillDayList();
    m_DayBox.SetCurSel(m_DayBox.FindString(-1, kChooseDay));
    SetCountTexts("", "", "");
  }
  ClearRecords();
}

void CTranslentDlg::ShowNoDay() {
  ClearRecords();
  m_ShownDay = kChooseDay;
  SetCountTexts("", "", "");
  Invalidate(true);
}

void CTranslentDlg::OnDayChosen() {
  if (m_DropDown) return;
  m_SavedMonth = m_MonthBox.GetCurSel();
  m_SavedDay = m_DayBox.GetCurSel();
  const std::string dayText = m_DayBox.GetCurSelText();
  if (dayText == kNoDayEntry || dayText == kChooseDay) {
    ShowNoDay();
    return;
  }
  const std::string dayName = DayNameOf(m_MonthBox.GetCurSelText(), dayText);
  const std::string fileName = FindDayFile(SoeFolder(), dayName, ".soe");
  if (!fileName.empty()) {
    m_ShownDay = dayName;
    RequestList(fileName);
    return;
  }
  // The reload after the box landed on a missing day again: shown as no day, without a box.
  if (m_AfterRemovedBox) {
    ShowNoDay();
    return;
  }
  ShowWarningBox("File " + dayName + ".soe" + "was Removed!\r\n");
  m_AfterRemovedBox = true;
  ReloadLists();
  m_AfterRemovedBox = false;
}

void CTranslentDlg::RequestList(const std::string& fileName) {
  {
    CAutoLock lock(&m_Lock);
    m_RequestedFile = fileName;
    ++m_Requests;
  }
  if (m_Wake) m_Wake->Set();
}

void CTranslentDlg::ClearRecords() {
  {
    CAutoLock lock(&m_Lock);
    m_Records.clear();
  }
  m_List.SetItemCount(0);
  m_List.Invalidate(true);
}

std::vector<SoeRecord> CTranslentDlg::GetRecords() {
  CAutoLock lock(&m_Lock);
  return m_Records;
}

void CTranslentDlg::ListSoeProc() {
  char line[48];
  std::snprintf(line, sizeof line, "ListSoeProc TID:%d\r\n", static_cast<int>(ce::CurrentThreadId()));
  ce::DebugOutput(line);
  for (;;) {
    m_Wake->Wait();
    if (m_Stop) break;
    m_Served = ListOnce();
  }
  m_ThreadEnded = 1;
}

// One listing under the SOE files' lock, which is let go before the list control is touched.
int CTranslentDlg::ListOnce() {
  std::string fileName;
  int request = 0;
  {
    CAutoLock lock(&m_Lock);
    fileName = m_RequestedFile;
    request = m_Requests;
  }
  CGuidLockMgr* locks = CGuidLockMgr::GetInstance();
  locks->LockSoeFiles();
  SOEDATA soe;
  const int count = soe.GetRecordCount(fileName);
  PostMessage(WM_SOE_COUNT, static_cast<gui::WPARAM>(count), 0);
  if (count <= 0) {
    soe.Close();
    locks->UnlockSoeFiles();
    return request;
  }
  if (m_CountedHook) m_CountedHook();
  const int n = std::min(count, kMaxSoeRows);
  std::vector<SoeRecord> records(static_cast<size_t>(n));
  // A file cut between counting and reading holds fewer records: no rows of placeholders.
  if (soe.ReadLast(fileName, n, records.data()) < n) {
    locks->UnlockSoeFiles();
    PostMessage(WM_SOE_COUNT, 0, 0);
    return request;
  }
  {
    CAutoLock lock(&m_Lock);
    m_Records.swap(records);
  }
  locks->UnlockSoeFiles();
  if (!m_Stop) SendMessage(WM_SOE_LISTED, static_cast<gui::WPARAM>(n));
  return request;
}

bool CTranslentDlg::IsListingSettled() {
  CAutoLock lock(&m_Lock);
  return m_Served.load() == m_Requests;
}

void CTranslentDlg::OnSoeCount(int count) {
  SetCountTexts("总共", count > kMaxSoeRows ? "1000+" : std::to_string(count), "条告警");
}

void CTranslentDlg::SetCountTexts(const std::string& first, const std::string& count, const std::string& last) {
  m_CountTexts[0] = first;
  m_CountTexts[1] = count;
  m_CountTexts[2] = last;
  Invalidate(true);
}

gui::LRESULT CTranslentDlg::WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) {
  if (msg == WM_SOE_COUNT) {
    OnSoeCount(static_cast<int>(w));
    return 0;
  }
  if (msg == WM_SOE_LISTED) {
    m_List.SetColumnWidth(1, kTimeColumnWidth);
    m_List.SetItemCount(static_cast<int>(w));
    m_List.Invalidate(true);
    return 0;
  }
  return CBaseDialog::WindowProc(msg, w, l);
}

// The count passes before the screen base's filter, which drops every first parameter of 27.
bool CTranslentDlg::PreTranslateMessage(gui::Msg& msg) {
  if (msg.message == WM_SOE_COUNT) return false;
  if (msg.message == gui::WM_CHAR) return true;
  return CBaseDialog::PreTranslateMessage(msg);
}

bool CTranslentDlg::OnCommand(int id, int code, gui::CWnd* control) {
  if (id == IDC_SOE_UPDATE && code == gui::BN_CLICKED) {
    OnBtnUpdate();
    return true;
  }
  return CBaseDialog::OnCommand(id, code, control);
}

bool CTranslentDlg::OnNotify(int id, gui::NotifyHeader* hdr, gui::LRESULT* result) {
  if (id != IDC_SOE_LIST || hdr->code != gui::LVN_GETDISPINFO) return CBaseDialog::OnNotify(id, hdr, result);
  auto* info = reinterpret_cast<gui::ListViewDispInfo*>(hdr);
  *result = 0;
  SoeRecord record;
  {
    CAutoLock lock(&m_Lock);
    const int n = static_cast<int>(m_Records.size());
    if (info->item < 0 || info->item >= n) return true;
    record = m_Records[static_cast<size_t>(n - 1 - info->item)];
  }
  char text[32];
  switch (info->subItem) {
    case 0:
      std::snprintf(text, sizeof text, "%d", info->item + 1);
      m_DispText = text;
      break;
    case 1:
      std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", record.time.wHour, record.time.wMinute,
                    record.time.wSecond, record.time.wMilliseconds);
      m_DispText = text;
      break;
    default: m_DispText = FormatSoeText(record); break;
  }
  info->text = m_DispText.c_str();
  return true;
}

// Ends the list thread, answering its sends while it finishes the listing under way.
void CTranslentDlg::OnDestroy() {
  m_Stop = 1;
  if (m_Wake) m_Wake->Set();
  if (m_Thread.joinable()) {
    if (gui::CDesktop* desktop = gui::CDesktop::Get())
      desktop->AnswerSendsUntil([this] { return m_ThreadEnded.load() != 0; });
    m_Thread.join();
  }
  m_Band.reset();
  m_BandBitmap = gui::CBitmap();
  m_HeaderBitmap = gui::CBitmap();
  CBaseDialog::OnDestroy();
}
