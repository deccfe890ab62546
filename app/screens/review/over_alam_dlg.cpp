#include "screens/review/over_alam_dlg.h"

#include <algorithm>
#include <cstdio>

#include "ce/text.h"
#include "ui/draw_helpers.h"
#include "foundation/ini_file.h"
#include "foundation/module_paths.h"
#include "gui/desktop.h"
#include "gui/dialog.h"
#include "gui/listview.h"
#include "gui/static_control.h"
#include "ui/msg_box.h"
#include "recording/card_listing.h"
#include "recording/record_files.h"
#include "screens/review/review_list.h"
#include "ui/ui_resources.h"

namespace {

// Sent by the loader once it has published a new list (wParam: the shown count).
constexpr uint32_t WM_ALARM_LIST_LOADED = gui::WM_USER + 0x106;
constexpr int kBandHeight = 65;
constexpr gui::Color kBandTop = gui::Rgb(192, 193, 194);
constexpr gui::Color kBandBottom = gui::Rgb(159, 160, 162);
constexpr gui::Color kTitleColor = gui::Rgb(12, 14, 16);
constexpr gui::Color kFrameColor = gui::Rgb(204, 204, 204);
constexpr gui::Color kFocusColor = gui::Rgb(0, 80, 255);
constexpr gui::Color kCountColor = gui::Rgb(4, 75, 127);
constexpr int kLabelIds[3] = {IDC_ALARM_COUNT_LABEL, IDC_ALARM_COUNT, IDC_ALARM_COUNT_UNIT};

void RegisterTemplate() {
  if (gui::FindDialogTemplate(IDD_OVER_ALAM_DLG)) return;
  using gui::kClassListView;
  using gui::kClassStatic;
  const uint32_t listStyle =
      gui::LVS_OWNERDATA | gui::LVS_OWNERDRAWFIXED | gui::LVS_SINGLESEL | gui::LVS_SHOWSELALWAYS | gui::WS_DBLCLKS;
  gui::RegisterDialogTemplate({IDD_OVER_ALAM_DLG,
                               "",
                               gui::WS_CHILD,
                               {0, 0, 262, 240},
                               UI_FONT_SMALL,
                               400,
                               {{IDC_ALARM_LIST, kClassListView, "", listStyle, {1, 32, 261, 239}},
                                {IDC_ALARM_COUNT_LABEL, kClassStatic, "", gui::SS_CENTER, {177, 12, 211, 22}},
                                {IDC_ALARM_COUNT, kClassStatic, "", gui::SS_CENTER, {211, 12, 233, 22}},
                                {IDC_ALARM_COUNT_UNIT, kClassStatic, "", gui::SS_LEFT, {234, 12, 254, 22}}}});
}

// text.substr(pos, n), cut to what exists.
std::string Part(const std::string& text, size_t pos, size_t n) { return pos < text.size() ? text.substr(pos, n) : ""; }

// The event's name: the path after its last '/' or '\'.
std::string EventName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// MWL of the event's COMTRADE_INFO copy in cycles; -1 when missing, not a number or negative.
long ReadMiddleCycles(const std::string& eventName) {
  CIniFile inf;
  if (inf.Load(GetStorageCardPath() + "COMTRADE_INFO/" + eventName + ".INF", 0) != 1) return -1;
  std::string text;
  if (!inf.GetString("ComtradeEvent", "MWL", &text, "")) return -1;
  long value = 0;
  if (std::sscanf(text.c_str(), "%ld", &value) != 1 || value < 0) return -1;
  return value;
}

}  // namespace

COverAlamDlg::COverAlamDlg(gui::CWnd* parent) : CBaseDialog(IDD_OVER_ALAM_DLG, parent), m_Viewer(this) {
  RegisterTemplate();
}

COverAlamDlg::~COverAlamDlg() {
  if (IsWindow()) DestroyWindow();
  if (m_Loader.joinable()) {
    m_Running = 0;
    if (m_LoaderEvent) m_LoaderEvent->Set();
    m_Loader.join();
  }
}

bool COverAlamDlg::OnInitDialog() {
  SubclassDlgItem(IDC_ALARM_LIST, m_List);
  m_PageFont = CreateUIFont(UI_FONT_LARGE, gui::kUiFaceName, 400);
  m_CountFont = CreateUIFont(UI_FONT_LARGE, gui::kUiFaceName, 400);
  return true;
}

void COverAlamDlg::Init(gui::WindowHandle mainWnd) {
  SetMainWnd(mainWnd);
  SetupPage();
  m_LoaderEvent = std::make_unique<ce::Event>(false, false);
  m_Loader = std::thread([this] { LoadProc(); });
  SetCounterTexts("", "", "");
  RefreshList();
}

void COverAlamDlg::SetupPage() {
  struct Place {
    int id, x, w;
  } labels[] = {{IDC_ALARM_COUNT_LABEL, 355, 68}, {IDC_ALARM_COUNT, 423, 45}, {IDC_ALARM_COUNT_UNIT, 468, 40}};
  for (const Place& p : labels)
    if (gui::CWnd* w = GetDlgItem(p.id)) w->MoveWindow({p.x, 25, p.x + p.w, 45});
  m_HeaderBitmap = LoadDIBitmap(GetModuleDir() + "res/bgtitle.bmp");
  SetupReviewList(m_List, {2, 65, 2 + 521, 65 + 413}, 32, m_HeaderBitmap, {{"编号", 80}, {"告警时间", 426}});
  if (m_Viewer.Create(false)) {
    m_Viewer.MoveWindow({0, 0, 525, 480});
    m_Viewer.Init(GetMainWnd());
    m_Viewer.ShowWindow(false);
  }
}

void COverAlamDlg::SetCounterTexts(const char* label, const std::string& count, const char* unit) {
  if (gui::CWnd* w = GetDlgItem(IDC_ALARM_COUNT_LABEL)) w->SetWindowText(label);
  if (gui::CWnd* w = GetDlgItem(IDC_ALARM_COUNT)) w->SetWindowText(count);
  if (gui::CWnd* w = GetDlgItem(IDC_ALARM_COUNT_UNIT)) w->SetWindowText(unit);
}

std::string COverAlamDlg::MakeDisplayName(const std::string& baseName) {
  const size_t p1 = baseName.find('_');
  const size_t p2 = p1 == std::string::npos ? p1 : baseName.find('_', p1 + 1);
  const size_t p3 = p2 == std::string::npos ? p2 : baseName.find('_', p2 + 1);
  if (p3 == std::string::npos || baseName.size() < 10) return "0";
  const std::string number = baseName.substr(p2 + 1, p3 - p2 - 1);
  const std::string t = baseName.size() > 19 ? baseName.substr(baseName.size() - 19) : baseName;
  return number + Part(t, 0, 4) + "-" + Part(t, 4, 2) + "-" + Part(t, 6, 2) + " " + Part(t, 9, 2) + ":" +
         Part(t, 11, 2) + ":" + Part(t, 13, 2) + "_" + Part(t, 16, 3);
}

bool COverAlamDlg::GreaterByName(const std::string& a, const std::string& b) {
  auto cut = [](const std::string& name) {
    const size_t dash = name.find('-');
    return dash == std::string::npos ? name : name.substr(dash >= 4 ? dash - 4 : 0);
  };
  return cut(a) > cut(b);
}

void COverAlamDlg::RefreshList() {
  if (!IsWindow() || !m_PageActive) return;
  {
    CAutoLock lock(&m_Lock);
    if (m_Busy) return;
  }
  FolderEntries entries;
  const std::string folder = GetStorageCardPath() + "export/COMTRADE";
  if (!ListFolderEntries(folder, &entries) || (entries.folders.empty() && entries.files.empty())) ClearList();
  SetCounterTexts("", "", "");
  if (m_LoaderEvent) m_LoaderEvent->Set();
}

void COverAlamDlg::ClearList() {
  {
    CAutoLock lock(&m_Lock);
    m_EventPaths.clear();
    m_DisplayNames.clear();
  }
  m_List.SetItemCount(0);
  m_List.Invalidate(true);
}

std::vector<std::string> COverAlamDlg::GetEventPaths() {
  CAutoLock lock(&m_Lock);
  return m_EventPaths;
}

std::vector<std::string> COverAlamDlg::GetDisplayNames() {
  CAutoLock lock(&m_Lock);
  return m_DisplayNames;
}

void COverAlamDlg::LoadProc() {
  for (;;) {
    m_LoaderEvent->Wait();
    if (!m_Running) break;
    {
      CAutoLock lock(&m_Lock);
      m_Busy = 1;
    }
    ReloadList();
  }
  m_LoaderEnded = 1;
}

// Scans into lists of its own, publishes them in one step and is no longer busy, then has the
// user-interface thread show them (no lock held across the send). Not busy before the send: a
// refresh asked once the list shows must scan again, not be taken for this finished scan.
void COverAlamDlg::ReloadList() {
  if (m_LoaderHook) m_LoaderHook();
  const std::string folder = GetStorageCardPath() + "export/COMTRADE/.";
  std::vector<std::string> paths;
  std::vector<std::string> names;
  const int shown = ScanEvents(folder, &paths, &names);
  {
    CAutoLock lock(&m_Lock);
    m_EventPaths.swap(paths);
    m_DisplayNames.swap(names);
    m_ShownCount = shown;
    m_Busy = 0;
  }
  SendMessage(WM_ALARM_LIST_LOADED, static_cast<gui::WPARAM>(shown));
}

int COverAlamDlg::ScanEvents(const std::string& folder, std::vector<std::string>* paths,
                             std::vector<std::string>* names) {
  if (!IsWindow()) return 0;
  std::vector<CardEntry> entries;
  ListCardFolder(folder, "*.DAT", &entries);
  paths->reserve(100);
  names->reserve(100);
  int counter = 0;
  for (const CardEntry& e : entries) {
    if (e.isFolder) continue;
    const std::string stem = e.name.substr(0, e.name.size() - 4);
    paths->push_back(folder + "/" + stem);
    names->push_back(MakeDisplayName(e.name.substr(0, e.name.find('.'))));
    ++counter;
    if (names->back() != "0" && !m_PageActive) break;
  }
  std::vector<size_t> order(paths->size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return GreaterByName((*names)[a], (*names)[b]); });
  std::vector<std::string> sortedPaths, sortedNames;
  sortedPaths.reserve(order.size());
  sortedNames.reserve(order.size());
  for (size_t i : order) {
    sortedPaths.push_back(std::move((*paths)[i]));
    sortedNames.push_back(std::move((*names)[i]));
  }
  paths->swap(sortedPaths);
  names->swap(sortedNames);
  return std::min(counter, kMaxAlarmRows);
}

void COverAlamDlg::OnListLoaded(int count) {
  const std::string value = count <= 1000 ? std::to_string(count) : std::to_string(count - 1) + "+";
  SetCounterTexts("记录数:", value, "条");
  m_List.SetItemCount(count);
  m_List.Invalidate(true);
}

gui::LRESULT COverAlamDlg::WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) {
  if (msg == WM_ALARM_LIST_LOADED) {
    if (m_Running) OnListLoaded(static_cast<int>(w));
    return 0;
  }
  return CBaseDialog::WindowProc(msg, w, l);
}

bool COverAlamDlg::PreTranslateMessage(gui::Msg& msg) {
  if (msg.message == gui::WM_CHAR) return true;
  return CBaseDialog::PreTranslateMessage(msg);
}

bool COverAlamDlg::OnNotify(int id, gui::NotifyHeader* hdr, gui::LRESULT* result) {
  if (id == IDC_ALARM_LIST &&
      AnswerReviewListNotify(
          hdr, result, &m_DispText, [this] { OpenRecord(); },
          [this](int row, int column, std::string* cell) { return RowText(row, column, cell); }))
    return true;
  return CBaseDialog::OnNotify(id, hdr, result);
}

bool COverAlamDlg::RowText(int row, int column, std::string* cell) {
  std::string name;
  {
    CAutoLock lock(&m_Lock);
    if (row < 0 || static_cast<size_t>(row) >= m_DisplayNames.size()) return false;
    name = m_DisplayNames[static_cast<size_t>(row)];
  }
  if (column == 0) *cell = "   " + std::to_string(row + 1);
  else if (name == "0") *cell = "未知";
  else *cell = "          " + (name.size() > 23 ? name.substr(name.size() - 23) : name) + "       ";
  return true;
}

void COverAlamDlg::OpenRecord() {
  const int row = m_List.GetNextSelected();
  if (row < 0) return;
  std::string path;
  {
    CAutoLock lock(&m_Lock);
    // Rows keep their count after the lists were emptied: such a row has no event.
    if (static_cast<size_t>(row) >= m_EventPaths.size()) return;
    path = m_EventPaths[static_cast<size_t>(row)];
    m_Busy = 1;
  }
  CWaveRecordReader reader;
  bool loaded = reader.Open(ce::ToUtf16(path)) == 1;
  if (loaded) {
    m_Buffer.Free();
    loaded = reader.LoadWaveData(&m_Buffer) == 1;
    reader.Close();
    if (!loaded) m_Buffer.Free();
  }
  if (!loaded) {
    ShowWarningBox("加载数据文件失败！");
    m_Busy = 0;
    return;
  }
  long cycles = ReadMiddleCycles(EventName(path));
  if (cycles < 0) cycles = m_Buffer.m_SampleCount / 64;
  m_Buffer.m_MiddleCycles = static_cast<int>(cycles / 2);
  m_Viewer.ShowRecord(&m_Buffer);
  m_Viewer.ShowWindow(true);
  SetEditState(1);
  m_RecordView = 1;
  m_Busy = 0;
}

void COverAlamDlg::CloseRecordView() {
  m_RecordView = 0;
  m_Viewer.ShowWindow(false);
  for (int p = 0; p < 3; ++p) {
    m_Buffer.m_pVoltage[p].reset();
    m_Buffer.m_pCurrent[p].reset();
  }
}

void COverAlamDlg::OnPressUp() { m_List.SendMessage(gui::WM_KEYDOWN, KEY_UP, 1); }

void COverAlamDlg::OnPressDown() { m_List.SendMessage(gui::WM_KEYDOWN, KEY_DOWN, 1); }

void COverAlamDlg::OnKeyLeft() {
  if (m_RecordView) m_Viewer.OnKeyLeft();
}

void COverAlamDlg::OnKeyRight() {
  if (m_RecordView) m_Viewer.OnKeyRight();
}

void COverAlamDlg::OnKeyOk() {
  if (m_RecordView) m_Viewer.OnKeyOk();
  else if (m_List.GetSelectionMark() >= 0) OpenRecord();
}

void COverAlamDlg::OnKeyCancel() {
  if (!m_RecordView) return;
  SetEditState(0);
  CloseRecordView();
}

void COverAlamDlg::OnSetKeyFocus() {
  m_PageActive = 1;
  ClearList();
  RefreshList();
  Invalidate(true);
  UpdateWindow();
}

void COverAlamDlg::OnKillKeyFocus() {
  m_PageActive = 0;
  {
    CAutoLock lock(&m_Lock);
    m_EventPaths.clear();
    m_DisplayNames.clear();
  }
  Invalidate(true);
  UpdateWindow();
}

void COverAlamDlg::MakeBand() {
  if (m_Band) return;
  const int width = std::max(1, GetClientRect().Width());
  if (!m_BandBitmap.Create(width, kBandHeight)) return;
  m_Band = std::make_unique<gui::CDC>(m_BandBitmap);
  FillGradient(*m_Band, {0, 0, width, kBandHeight}, kBandTop, kBandBottom, 1);
  for (int i = 0; i < 3; ++i) m_LabelBrushes[i] = CreateCtrlBkBrush(*this, kLabelIds[i], *m_Band);
}

void COverAlamDlg::DrawTitle() {
  gui::CDC& dc = *m_Band;
  const gui::BkMode oldMode = dc.SetBkMode(gui::BkMode::Transparent);
  const gui::CFont oldFont = m_PageFont ? dc.SelectFont(*m_PageFont) : dc.GetFont();
  const gui::Color oldColor = dc.SetTextColor(kTitleColor);
  gui::Rect r{30, 25, 120, 45};
  dc.DrawText("暂态事件列表 ", &r, gui::DT_VCENTER | gui::DT_SINGLELINE | gui::DT_NOCLIP);
  dc.SetTextColor(oldColor);
  dc.SelectFont(oldFont);
  dc.SetBkMode(oldMode);
}

bool COverAlamDlg::OnEraseBkgnd(gui::CDC& dc) {
  MakeBand();
  if (m_Band) dc.BitBlt(0, 0, GetClientRect().Width(), kBandHeight, *m_Band, 0, 0);
  return true;
}

void COverAlamDlg::OnPaint(gui::CDC& dc) {
  MakeBand();
  if (!m_Band) return;
  DrawTitle();
  dc.BitBlt(0, 0, GetClientRect().Width(), kBandHeight, *m_Band, 0, 0);
  gui::Rect frame = m_List.GetRectInParent().Inflate(1, 1);
  frame.top -= 19;
  dc.SelectBrush(gui::CBrush::Solid(gui::Rgb(255, 255, 255)));
  dc.SelectPen(gui::CPen::Solid(kFrameColor, 2));
  dc.Rectangle(frame);
  if (m_PageActive) {
    dc.SelectPen(gui::CPen::Solid(kFocusColor, 2));
    dc.Rectangle(frame);
  }
}

const gui::CBrush* COverAlamDlg::OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) {
  if (kind != gui::CtlColorKind::Static || !control) return nullptr;
  dc.SetBkMode(gui::BkMode::Transparent);
  for (int i = 0; i < 3; ++i) {
    if (control->GetDlgCtrlID() != kLabelIds[i]) continue;
    gui::CFont* font = i == 1 ? m_CountFont : m_PageFont;
    if (font) dc.SelectFont(*font);
    if (i == 1) dc.SetTextColor(kCountColor);
    return m_LabelBrushes[i].get();
  }
  return nullptr;
}

// Ends the loader without killing it: it may be sending to this page, so its sends are answered
// while the page waits.
void COverAlamDlg::OnDestroy() {
  m_Running = 0;
  if (m_LoaderEvent) m_LoaderEvent->Set();
  if (m_Loader.joinable()) {
    if (gui::CDesktop* desktop = gui::CDesktop::Get())
      desktop->AnswerSendsUntil([this] { return m_LoaderEnded.load() != 0; });
    m_Loader.join();
  }
  m_Band.reset();
  m_BandBitmap = gui::CBitmap();
  m_HeaderBitmap = gui::CBitmap();
  for (auto& brush : m_LabelBrushes) brush.reset();
  DeleteUIFont(m_PageFont);
  DeleteUIFont(m_CountFont);
  m_PageFont = nullptr;
  m_CountFont = nullptr;
  CBaseDialog::OnDestroy();
}
