#include "screens/review/file_manager_dlg.h"

#include <algorithm>
#include <cstdio>

#include "ce/paths.h"
#include "ce/registry.h"
#include "ce/system.h"
#include "ce/text.h"
#include "ui/draw_helpers.h"
#include "foundation/module_paths.h"
#include "gui/dialog.h"
#include "gui/listview.h"
#include "gui/static_control.h"
#include "ui/msg_box.h"
#include "recording/card_listing.h"
#include "recording/record_cleanup.h"
#include "screens/review/review_list.h"
#include "ui/ui_resources.h"

namespace {

constexpr uintptr_t kSpaceTimer = 11;
constexpr uint32_t kSpaceTimerMs = 3000;
// Sets the edit state to 0 / clears the status line (nothing in the program sends them).
constexpr uint32_t WM_FM_END_EDIT = 0xA02;
constexpr uint32_t WM_FM_CLEAR_STATUS = 0xA03;
constexpr const char* kCardKey = "System\\StorageManager\\Profiles\\SDMemory";
// The registry value is read into 200 bytes of UTF-16 with its terminator.
constexpr size_t kMaxFolderUnits = 99;
constexpr gui::Rect kBarRect{100, 13, 506, 30};
constexpr int kSizeColumnWidth = 77;
constexpr gui::Color kPageColor = gui::Rgb(39, 40, 56);
constexpr gui::Color kFocusColor = gui::Rgb(0, 80, 255);
constexpr gui::Color kFrameColor = gui::Rgb(204, 204, 204);
constexpr const char* kUpStatus = "返回上一层";
constexpr int kLabelIds[7] = {IDC_FM_MEDIUM,   IDC_FM_CAPACITY_LABEL, IDC_FM_USED_LABEL, IDC_FM_FREE_LABEL,
                              IDC_FM_CAPACITY, IDC_FM_USED,           IDC_FM_FREE};

void RegisterTemplate() {
  if (gui::FindDialogTemplate(IDD_FILE_MANAGER_DLG)) return;
  using gui::kClassListView;
  using gui::kClassStatic;
  const uint32_t listStyle =
      gui::LVS_OWNERDATA | gui::LVS_OWNERDRAWFIXED | gui::LVS_SINGLESEL | gui::LVS_SHOWSELALWAYS | gui::WS_DBLCLKS;
  gui::RegisterDialogTemplate({IDD_FILE_MANAGER_DLG,
                               "",
                               gui::WS_CHILD,
                               {0, 0, 262, 240},
                               UI_FONT_SMALL,
                               400,
                               {{IDC_FILE_LIST, kClassListView, "", listStyle, {1, 32, 261, 198}},
                                {IDC_FM_MEDIUM, kClassStatic, "媒介类型：CF卡", 0, {4, 6, 57, 16}},
                                {IDC_FM_CAPACITY_LABEL, kClassStatic, "容量：", 0, {210, 18, 230, 28}},
                                {IDC_FM_CAPACITY, kClassStatic, "静态", 0, {231, 18, 255, 28}},
                                {IDC_FM_USED_LABEL, kClassStatic, "已用空间：", 0, {55, 18, 90, 28}},
                                {IDC_FM_USED, kClassStatic, "静态", 0, {90, 18, 127, 28}},
                                {IDC_FM_FREE_LABEL, kClassStatic, "剩余空间：", 0, {136, 18, 171, 28}},
                                {IDC_FM_FREE, kClassStatic, "静态", 0, {171, 18, 208, 28}},
                                {IDC_FM_STATUS, kClassStatic, "status", 0, {5, 205, 250, 235}}}});
}

gui::Rect Cell(const gui::CBitmap& bitmap, int row, int column) {
  const int w = bitmap.GetSize().cx / 3;
  const int h = bitmap.GetSize().cy / 2;
  return {column * w, row * h, (column + 1) * w, (row + 1) * h};
}

}  // namespace

CFileManagerDlg::CFileManagerDlg(gui::CWnd* parent) : CBaseDialog(IDD_FILE_MANAGER_DLG, parent) { RegisterTemplate(); }

CFileManagerDlg::~CFileManagerDlg() = default;

bool CFileManagerDlg::OnInitDialog() {
  SubclassDlgItem(IDC_FILE_LIST, m_List);
  return true;
}

void CFileManagerDlg::Init(gui::WindowHandle mainWnd) {
  SetMainWnd(mainWnd);
  m_StatusBrush = std::make_unique<gui::CBrush>(gui::CBrush::Solid(kPageColor));
  m_HeaderBitmap = LoadDIBitmap(GetModuleDir() + "res/bgtitle.bmp");

  SetupReviewList(m_List, {2, 65, 2 + 521, 65 + 332}, 25, m_HeaderBitmap,
                  {{"名称", 200}, {"类型", 60}, {"大小(Byte)", kSizeColumnWidth}, {"修改日期", 172}});
  m_List.ResetFonts();

  struct Place {
    int id, x, y, w, h;
  } places[] = {{IDC_FM_MEDIUM, 8, 13, 107, 20},    {IDC_FM_CAPACITY_LABEL, 420, 37, 40, 20},
                {IDC_FM_CAPACITY, 462, 37, 48, 20}, {IDC_FM_USED_LABEL, 110, 37, 70, 20},
                {IDC_FM_USED, 180, 37, 75, 20},     {IDC_FM_FREE_LABEL, 272, 37, 70, 20},
                {IDC_FM_FREE, 342, 37, 75, 20},     {IDC_FM_STATUS, 10, 410, 490, 60}};
  for (const Place& p : places)
    if (gui::CWnd* w = GetDlgItem(p.id)) w->MoveWindow({p.x, p.y, p.x + p.w, p.y + p.h});
  SetStatusText("");

  m_StorageFolder = ReadRegistryString(kCardKey, "Folder");
  m_BarBitmap = LoadDIBitmap(GetModuleDir() + "res/filemanager/filemanager.bmp");
  LayoutCapacityBar();
  UpdateCardSpace();
  ShowRootFolders();
  m_List.SetFocus();
  BuildBackground();
  SetTimer(kSpaceTimer, kSpaceTimerMs);
}

// The card's folder name; "" when it cannot be read. A name that is not one plain folder of the
// device (empty, with a separator, "." or "..") counts as unreadable.
std::string CFileManagerDlg::ReadRegistryString(const std::string& key, const std::string& value) {
  if (!ce::registry::KeyExists(key)) {
    ShowWarningBox("打开注册表失败");
    return "";
  }
  std::optional<std::string> text = ce::registry::GetString(key, value);
  if (!text || ce::ToUtf16(*text).size() > kMaxFolderUnits) return "";
  if (text->empty() || *text == "." || *text == ".." || text->find_first_of("/\\") != std::string::npos) return "";
  return *text;
}

void CFileManagerDlg::LayoutCapacityBar() {
  struct Piece {
    CBitmapCache* picture;
    int id;
    gui::Rect destination;
    int row, column;
  } pieces[] = {
      {&m_Bar, 1, {96, 13, 100, 30}, 0, 0},         {&m_Bar, 2, {100, 13, 100, 13}, 0, 1},
      {&m_Bar, 3, {100, 13, 506, 30}, 1, 1},        {&m_Bar, 4, {506, 13, 510, 30}, 1, 2},
      {&m_UsedSwatch, 1, {96, 40, 100, 53}, 0, 0},  {&m_UsedSwatch, 2, {100, 40, 105, 53}, 0, 1},
      {&m_UsedSwatch, 3, {105, 40, 109, 53}, 0, 2}, {&m_FreeSwatch, 1, {258, 40, 262, 53}, 1, 0},
      {&m_FreeSwatch, 2, {262, 40, 267, 53}, 1, 1}, {&m_FreeSwatch, 3, {267, 40, 271, 53}, 1, 2},
  };
  for (CBitmapCache* picture : {&m_Bar, &m_UsedSwatch, &m_FreeSwatch}) picture->Reset(&m_BarBitmap);
  for (const Piece& p : pieces) {
    p.picture->AddRect(p.id, p.destination);
    p.picture->AddSourceRect(p.id, Cell(m_BarBitmap, p.row, p.column));
  }
  for (CBitmapCache* picture : {&m_Bar, &m_UsedSwatch, &m_FreeSwatch}) picture->SetLayout({}, {});
}

std::string CFileManagerDlg::FormatSpace(uint64_t bytes) {
  const float kb = static_cast<float>(bytes) / 1024.0f;
  const float mb = kb / 1024.0f;
  const float gb = mb / 1024.0f;
  char text[48];
  if (kb / 1024.0f > 1.0f && mb / 1024.0f > 1.0f) std::snprintf(text, sizeof text, "%.2lfG", static_cast<double>(gb));
  else if (kb / 1024.0f > 1.0f) std::snprintf(text, sizeof text, "%.2lfM", static_cast<double>(mb));
  else std::snprintf(text, sizeof text, "%.2lfKB", static_cast<double>(kb));
  return text;
}

bool CFileManagerDlg::GetCardSpace(uint64_t* total, uint64_t* free) {
  if (m_StorageFolder.empty()) return false;
  ce::DiskSpace space;
  // A total of 0 is no card: nothing to divide by.
  if (!QueryDiskFreeSpace(ce::DeviceDir() + m_StorageFolder + "/", &space) || space.totalBytes == 0) return false;
  *total = space.totalBytes;
  *free = std::min(space.totalFreeBytes, space.totalBytes);
  return true;
}

void CFileManagerDlg::UpdateCardSpace() {
  uint64_t total = 0, free = 0;
  gui::CWnd* medium = GetDlgItem(IDC_FM_MEDIUM);
  if (!GetCardSpace(&total, &free)) {
    if (medium) {
      medium->MoveWindow({8, 13, 8 + 137, 13 + 20});
      medium->SetWindowText("媒介类型：无存储卡");
    }
    for (int id : {IDC_FM_CAPACITY, IDC_FM_USED, IDC_FM_FREE})
      if (gui::CWnd* w = GetDlgItem(id)) w->SetWindowText("--------");
    m_CardPresent = 0;
    FitLabels();
    return;
  }
  const uint64_t used = total - free;
  const std::pair<int, uint64_t> values[] = {{IDC_FM_CAPACITY, total}, {IDC_FM_USED, used}, {IDC_FM_FREE, free}};
  for (const auto& [id, bytes] : values)
    if (gui::CWnd* w = GetDlgItem(id)) w->SetWindowText(FormatSpace(bytes));
  if (medium) {
    medium->MoveWindow({10, 10, 10 + 85, 10 + 20});
    medium->SetWindowText("存储空间：");
  }
  m_CardPresent = 1;
  const double ratio = static_cast<double>(used) / static_cast<double>(total);
  const int w = static_cast<int>(kBarRect.Width() * ratio);
  m_Bar.AddRect(2, {kBarRect.left, kBarRect.top, kBarRect.left + w, kBarRect.bottom});
  m_Bar.AddRect(3, {kBarRect.left + w, kBarRect.top, kBarRect.right, kBarRect.bottom});
  FitLabels();
  Invalidate(true);
}

// A label whose text is wider than the label (a large card's capacity) shows it narrowed.
void CFileManagerDlg::FitLabels() {
  for (int id : kLabelIds)
    if (gui::CWnd* label = GetDlgItem(id))
      label->SetFont(gui::FitFont(GetFont(), label->GetWindowText(), label->GetClientRect().Width()));
}

void CFileManagerDlg::OnTimer(uintptr_t) { UpdateCardSpace(); }

void CFileManagerDlg::ClearRows() {
  m_RowTexts.clear();
  m_RowPaths.clear();
  m_RowKinds.clear();
}

void CFileManagerDlg::AddRow(const std::string& path, const std::string& text, uint32_t kind) {
  m_RowPaths.push_back(path);
  m_RowTexts.push_back(text);
  m_RowKinds.push_back(kind);
}

void CFileManagerDlg::ShowRootFolders() {
  if (!m_CardPresent) return;
  ClearRows();
  const std::string root = GetStorageCardPath();
  AddRow(root + "export/Statistics/", "历史统计;文件夹; ; ", kRowStatistics);
  AddRow(root + "export/COMTRADE/", "暂态告警;文件夹; ; ", kRowComtrade);
  AddRow(root + "export/SOE/", "越限告警;文件夹; ; ", kRowOtherFolder);
  AddRow(root + "export/WaveRecord/", "录波文件;文件夹; ; ", kRowWaveRecord);
  m_Level = 1;
  m_List.SetItemCount(static_cast<int>(m_RowTexts.size()));
  if (m_KeyFocus) m_List.SetColumnWidth(2, kSizeColumnWidth);
  m_List.Invalidate(true);
}

std::string CFileManagerDlg::FormatFileTime(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char text[48];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, hour, local.tm_min, local.tm_sec);
  return text;
}

int CFileManagerDlg::ListFolder(const std::string& folder, uint32_t kind, const std::string& filter) {
  ClearRows();
  AddRow(m_ExportPath, "..; ; ; ", kRowUp);
  std::vector<CardEntry> entries;
  ListCardFolder(folder, filter, &entries);
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    if (e->isFolder) {
      const uint32_t sub = kind == kRowComtrade         ? kRowComtradeFolder
                           : kind == kRowComtradeFolder ? kRowComtradeSubfolder
                           : kind == kRowWaveRecord     ? kRowWaveFolder
                           : kind == kRowStatistics     ? kRowStatisticsFolder
                                                        : kRowOtherFolder;
      AddRow(folder + e->name + "/", e->name + ";文件夹; ;" + FormatFileTime(e->lastWrite), sub);
    } else {
      const uint32_t file = kind == kRowComtradeSubfolder  ? kRowComtradeFile
                            : kind == kRowWaveFolder       ? kRowWaveFile
                            : kind == kRowStatisticsFolder ? kRowStatisticsFile
                                                           : kRowOtherFile;
      const std::string shown =
          ce::ToUtf16(e->name).size() > 24 ? ce::CutToUtf16Units(e->name, 22) + "..................." : e->name;
      AddRow(folder + e->name, shown + ";文件;" + std::to_string(e->size) + ";" + FormatFileTime(e->lastWrite), file);
    }
  }
  return static_cast<int>(m_RowTexts.size());
}

bool CFileManagerDlg::ExportFolderIs(const char* name) const {
  const std::string root = GetStorageCardPath();
  const std::string below =
      m_ExportPath.compare(0, root.size(), root) == 0 ? m_ExportPath.substr(root.size()) : m_ExportPath;
  return below.find(name) != std::string::npos;
}

void CFileManagerDlg::SelectRow(int row) {
  m_List.SetItemState(row, gui::LVIS_SELECTED | gui::LVIS_FOCUSED, gui::LVIS_SELECTED | gui::LVIS_FOCUSED);
  m_List.EnsureVisible(row);
}

void CFileManagerDlg::GoDown(int rows) {
  m_List.SetItemCount(rows);
  if (m_Level == 1 && rows > 12) m_List.SetColumnWidth(2, kSizeColumnWidth);
  m_List.Invalidate(true);
  SelectRow(0);
  ++m_Level;
  SetStatusText(kUpStatus);
}

void CFileManagerDlg::GoUp(int rows, int selectRow, int level) {
  m_List.SetItemCount(rows);
  m_List.SetColumnWidth(2, kSizeColumnWidth);
  m_List.Invalidate(true);
  SelectRow(selectRow);
  m_Level = level;
  UpdateStatusLine();
}

void CFileManagerDlg::OpenSelectedRow() {
  const int s = m_List.GetSelectionMark();
  if (s < 0 || static_cast<size_t>(s) >= m_RowKinds.size()) return;
  const uint32_t kind = m_RowKinds[static_cast<size_t>(s)];
  const std::string path = m_RowPaths[static_cast<size_t>(s)];
  const bool comtrade = ExportFolderIs("COMTRADE");
  switch (m_Level) {
    case 1:
      m_Level1Row = s;
      m_ExportPath = path;
      GoDown(ListFolder(m_ExportPath, kind, "*.*"));
      break;
    case 2:
      if (s == 0) {
        ShowRootFolders();
        SelectRow(m_Level1Row);
        m_List.SetColumnWidth(2, kSizeColumnWidth);
        UpdateStatusLine();
      } else if (kind == kRowComtradeFolder || kind == kRowWaveFolder || kind == kRowStatisticsFolder) {
        if (kind == kRowComtradeFolder) m_Level2Path = path;
        const char* filter = kind == kRowComtradeFolder ? "*.*" : kind == kRowWaveFolder ? "*.DAT" : "*.pqd";
        const int rows = ListFolder(path, kind, filter);
        m_Level2Row = s;
        GoDown(rows);
      }
      break;
    case 3:
      if (s == 0) {
        int rows = 0;
        if (comtrade) rows = ListFolder(m_ExportPath, kRowComtrade, "*.*");
        else if (ExportFolderIs("Statistics")) rows = ListFolder(m_ExportPath, kRowStatistics, "*.*");
        else if (ExportFolderIs("WaveRecord")) rows = ListFolder(m_ExportPath, kRowWaveRecord, "*.*");
        else ClearRows();
        GoUp(rows, m_Level2Row, 2);
      } else if (comtrade && kind == kRowComtradeSubfolder) {
        const int rows = ListFolder(path, kind, "*.DAT");
        m_Level3Row = s;
        GoDown(rows);
      }
      break;
    case 4:
      if (s == 0) {
        int rows = 0;
        if (comtrade) rows = ListFolder(m_Level2Path, kRowComtradeFolder, "*.*");
        else ClearRows();
        GoUp(rows, m_Level3Row, 3);
      }
      break;
    default: break;
  }
}

std::string CFileManagerDlg::ShownPath(const std::string& path) {
  const std::string device = ce::DeviceDir();
  return path.compare(0, device.size(), device) == 0 ? "/" + path.substr(device.size()) : path;
}

void CFileManagerDlg::UpdateStatusLine() {
  const int row = m_List.GetNextSelected();
  if (row < 0 || static_cast<size_t>(row) >= m_RowPaths.size()) return;
  if (row == 0 && m_Level != 1) {
    SetStatusText(kUpStatus);
    return;
  }
  const std::string path = ShownPath(m_RowPaths[static_cast<size_t>(row)]);
  const int fileLevel = ExportFolderIs("COMTRADE") ? 4 : 3;
  if (m_Level != fileLevel) {
    SetStatusText("当前路径：\n" + path);
    return;
  }
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string ending = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  std::string text =
      "当前路径：" + folder + "\n" + "文件名称：" + name.substr(0, name.size() >= 4 ? name.size() - 4 : 0) + "\n";
  if (ending == ".DAT") text += "文件类型：COMTRADE文件（对应3个标准COMTRADE文件）\n";
  else if (ending == ".pqd") text += "文件类型：PQDif文件\n";
  SetStatusText(text);
}

void CFileManagerDlg::SetStatusText(const std::string& text) {
  if (gui::CWnd* w = GetDlgItem(IDC_FM_STATUS)) w->SetWindowText(text);
}

void CFileManagerDlg::ClearStatusText() { SetStatusText(""); }

void CFileManagerDlg::OnPressUp() {
  m_List.SendMessage(gui::WM_KEYDOWN, KEY_UP, 1);
  UpdateStatusLine();
}

void CFileManagerDlg::OnPressDown() {
  m_List.SendMessage(gui::WM_KEYDOWN, KEY_DOWN, 1);
  UpdateStatusLine();
}

void CFileManagerDlg::OnKeyOk() { OpenSelectedRow(); }

void CFileManagerDlg::OnSetKeyFocus() {
  m_KeyFocus = 1;
  Invalidate(true);
}

void CFileManagerDlg::OnKillKeyFocus() {
  m_KeyFocus = 0;
  Invalidate(true);
}

gui::LRESULT CFileManagerDlg::WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) {
  if (msg == WM_FM_END_EDIT) SetEditState(0);
  if (msg == WM_FM_CLEAR_STATUS) ClearStatusText();
  return CBaseDialog::WindowProc(msg, w, l);
}

bool CFileManagerDlg::OnNotify(int id, gui::NotifyHeader* hdr, gui::LRESULT* result) {
  if (id == IDC_FILE_LIST && AnswerReviewListNotify(
                                 hdr, result, &m_DispText, [this] { OpenSelectedRow(); },
                                 [this](int row, int column, std::string* cell) { return RowText(row, column, cell); }))
    return true;
  return CBaseDialog::OnNotify(id, hdr, result);
}

// Name, type, size and date: the row text split at its first three ';'.
bool CFileManagerDlg::RowText(int row, int column, std::string* cell) const {
  if (row < 0 || static_cast<size_t>(row) >= m_RowTexts.size() || column < 0 || column > 3) return false;
  const std::string& text = m_RowTexts[static_cast<size_t>(row)];
  size_t start = 0;
  for (int c = 0; c < column && start != std::string::npos; ++c) {
    const size_t semicolon = text.find(';', start);
    start = semicolon == std::string::npos ? semicolon : semicolon + 1;
  }
  if (start == std::string::npos) {
    cell->clear();
  } else {
    const size_t end = column == 3 ? std::string::npos : text.find(';', start);
    *cell = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  return true;
}

void CFileManagerDlg::BuildBackground() {
  if (!m_Background.Create(525, 480)) return;
  m_BackgroundDC = std::make_unique<gui::CDC>(m_Background);
  gui::CDC& dc = *m_BackgroundDC;
  dc.FillSolidRect({0, 0, 525, 480}, kPageColor);
  dc.SelectPen(gui::CPen::Solid(gui::Rgb(12, 14, 16)));
  dc.MoveTo(0, 400);
  dc.LineTo(525, 400);
  dc.SelectPen(gui::CPen::Solid(gui::Rgb(53, 54, 77)));
  dc.MoveTo(0, 401);
  dc.LineTo(525, 401);
  FillGradient(dc, {0, 0, GetClientRect().Width(), 65}, gui::Rgb(192, 193, 194), gui::Rgb(159, 160, 162), 1);
  m_LabelBrushes.clear();
  for (int id : kLabelIds) m_LabelBrushes.emplace_back(id, CreateCtrlBkBrush(*this, id, dc));
}

bool CFileManagerDlg::OnEraseBkgnd(gui::CDC& dc) {
  if (m_BackgroundDC) dc.BitBlt(0, 0, 525, 480, *m_BackgroundDC, 0, 0);
  return true;
}

void CFileManagerDlg::OnPaint(gui::CDC& dc) {
  gui::CDC memory;
  if (m_CardPresent) m_Bar.Draw(dc, memory);
  m_FreeSwatch.Draw(dc, memory);
  m_UsedSwatch.Draw(dc, memory);
  gui::Rect frame = m_List.GetRectInParent().Inflate(1, 1);
  frame.right -= 19;
  dc.SelectBrush(gui::CBrush::Hollow());
  dc.SelectPen(gui::CPen::Solid(m_KeyFocus ? kFocusColor : kFrameColor, 2));
  dc.Rectangle(frame);
}

const gui::CBrush* CFileManagerDlg::OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) {
  if (kind != gui::CtlColorKind::Static || !control) return nullptr;
  dc.SetBkMode(gui::BkMode::Transparent);
  if (control->GetDlgCtrlID() == IDC_FM_STATUS) {
    dc.SetTextColor(gui::Rgb(255, 255, 255));
    return m_StatusBrush.get();
  }
  for (const auto& [id, brush] : m_LabelBrushes)
    if (id == control->GetDlgCtrlID()) return brush.get();
  return nullptr;
}

void CFileManagerDlg::OnDestroy() {
  KillTimer(kSpaceTimer);
  m_LabelBrushes.clear();
  m_StatusBrush.reset();
  m_BackgroundDC.reset();
  m_Background = gui::CBitmap();
  m_HeaderBitmap = gui::CBitmap();
  CBaseDialog::OnDestroy();
}
