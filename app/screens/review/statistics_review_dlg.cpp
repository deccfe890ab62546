#include "screens/review/statistics_review_dlg.h"
#include "screens/etched_line.h"

#include <cstdio>
#include <iterator>

#include "ce/debug.h"
#include "ce/time.h"
#include "ui/draw_helpers.h"
#include "foundation/module_paths.h"
#include "foundation/system_helpers.h"
#include "gui/button.h"
#include "screens/review/month_day_selectors.h"
#include "ui/msg_box.h"
#include "ui/ui_resources.h"

namespace {

constexpr int kWidth = 525, kHeight = 480, kBandHeight = 64;
constexpr gui::Color kFocusColor = gui::Rgb(0, 80, 255);
constexpr gui::Color kButtonText = gui::Rgb(200, 200, 200);
constexpr gui::Color kDarkText = gui::Rgb(12, 14, 16);
constexpr int kPhaseIds[3] = {IDC_STAT_PHASE_L1, IDC_STAT_PHASE_L2, IDC_STAT_PHASE_L3};
constexpr int kGroupIds[7] = {1381, 1382, 1383, 1384, 1385, 1387, 1388};
constexpr const char* kGroupTexts[7] = {"电压(V)", "电流(A)", "谐波含有率(%)", "功率", "频率及闪变", "相别", "日期"};
constexpr int kVisibleRows = 5;
constexpr const char* kExtension = ".pqs";

// The view operation of a quantity button.
enum class Op {
  VoltageRms,
  CurrentRms,
  Pst,
  Plt,
  Active,
  Reactive,
  Apparent,
  PowerFactor,
  HarmonicVoltage,
  HarmonicCurrent,
  Frequency,
  VoltageUnbalance,
  CurrentUnbalance,
  TotalPower
};

struct Quantity {
  int id;
  const char* text;
  Op op;
  int index;  // order index of the harmonic views
};
constexpr Quantity kQuantities[CStatisticsReviewDlg::kQuantityCount] = {
    {1022, "电压有效值", Op::VoltageRms, 0},
    {1023, "电流有效值", Op::CurrentRms, 0},
    {1040, "短闪变", Op::Pst, 0},
    {1026, "有功功率", Op::Active, 0},
    {1037, "视在功率", Op::Apparent, 0},
    {1028, "3次谐波电压含有率", Op::HarmonicVoltage, 0},
    {1030, "7次谐波电压含有率", Op::HarmonicVoltage, 2},
    {1032, "3次谐波电流含有率", Op::HarmonicCurrent, 0},
    {1034, "7次谐波电流含有率", Op::HarmonicCurrent, 2},
    {1025, "频率", Op::Frequency, 0},
    {1024, "电压不平衡度", Op::VoltageUnbalance, 0},
    {1027, "电流不平衡度", Op::CurrentUnbalance, 0},
    {1041, "长闪变", Op::Plt, 0},
    {1036, "无功功率", Op::Reactive, 0},
    {1038, "功率因数", Op::PowerFactor, 0},
    {1029, "5次谐波电压含有率", Op::HarmonicVoltage, 1},
    {1031, "9次谐波电压含有率", Op::HarmonicVoltage, 3},
    {1033, "5次谐波电流含有率", Op::HarmonicCurrent, 1},
    {1035, "9次谐波电流含有率", Op::HarmonicCurrent, 3},
    {1039, "总功功率", Op::TotalPower, 0}};
constexpr int kTotalPowerButton = 19;

// Place of quantity button k in the focus grid.
int GridRow(int k) { return k < 10 ? k : k - 10; }
int GridColumn(int k) { return k < 10 ? 0 : 1; }

void RegisterTemplate() {
  if (gui::FindDialogTemplate(IDD_STATISTICS_REVIEW_DLG)) return;
  using gui::kClassButton;
  using gui::kClassStatic;
  gui::DialogTemplate t{IDD_STATISTICS_REVIEW_DLG, "", gui::WS_CHILD, {0, 0, 262, 240}, UI_FONT_SMALL, 400, {}};
  const char* phases[3] = {"L1", "L2", "L3"};
  for (int p = 0; p < 3; ++p)
    t.items.push_back({kPhaseIds[p], kClassButton, phases[p], gui::BS_OWNERDRAW, {16 + 31 * p, 10, 41 + 31 * p, 20}});
  t.items.push_back({IDC_STAT_MONTH, kClassStatic, "statistics", gui::SS_NOTIFY, {132, 7, 197, 21}});
  t.items.push_back({IDC_STAT_DAY, kClassStatic, "day", gui::SS_NOTIFY, {205, 7, 255, 21}});
  for (int k = 0; k < CStatisticsReviewDlg::kQuantityCount; ++k) {
    const int x = GridColumn(k) ? 150 : 16, y = 37 + 20 * GridRow(k);
    t.items.push_back(
        {kQuantities[k].id, kClassButton, kQuantities[k].text, gui::BS_OWNERDRAW, {x, y, x + 90, y + 10}});
  }
  for (int g = 0; g < 7; ++g)
    t.items.push_back({kGroupIds[g], kClassButton, kGroupTexts[g], gui::BS_GROUPBOX | gui::kHidden, {0, 0, 10, 10}});
  gui::RegisterDialogTemplate(t);
}

}  // namespace

CStatisticsReviewDlg::CStatisticsReviewDlg(gui::CWnd* parent) : CBaseDialog(IDD_STATISTICS_REVIEW_DLG, parent) {
  RegisterTemplate();
  m_Font = CreateUIFont(UI_FONT_LARGE, gui::kUiFaceName, 400);
}

CStatisticsReviewDlg::~CStatisticsReviewDlg() { DeleteUIFont(m_Font); }

int CStatisticsReviewDlg::QuantityId(int k) { return kQuantities[k].id; }
const char* CStatisticsReviewDlg::QuantityText(int k) { return kQuantities[k].text; }

std::string CStatisticsReviewDlg::StatisticsFolder() { return GetStorageCardPath() + "export/Statistics/"; }

bool CStatisticsReviewDlg::OnInitDialog() {
  for (int p = 0; p < 3; ++p) SubclassDlgItem(kPhaseIds[p], m_Phase[p]);
  for (int k = 0; k < kQuantityCount; ++k) SubclassDlgItem(kQuantities[k].id, m_Quantity[k]);
  SubclassDlgItem(IDC_STAT_MONTH, m_Month);
  SubclassDlgItem(IDC_STAT_DAY, m_Day);
  return true;
}

void CStatisticsReviewDlg::Init(gui::WindowHandle mainWnd) {
  SetMainWnd(mainWnd);
  SetWindowText("统计数据回显");
  SkinSelectors();
  LayoutControls();
  InitKeyFocus();
  ReloadLists();
  m_TimerId = SetTimer(kReloadTimer, kReloadMs);
  if (!m_TimerId) TraceError("Create statistic timer fail!");
  if (m_pView) m_pView->ShowWindow(false);
}

void CStatisticsReviewDlg::SkinSelectors() {
  SkinDaySelector(m_Month);
  SkinDaySelector(m_Day);
}

void CStatisticsReviewDlg::LayoutControls() {
  for (int p = 0; p < 3; ++p) {
    const int x = p == 0 ? 32 : p == 1 ? 94 : 152;
    m_Phase[p].MoveWindow({x, 20, x + 50, 40});
  }
  SetPhaseCheck(0);
  m_Month.MoveWindow({265, 15, 395, 43});
  m_Month.Initialize(kVisibleRows);
  m_Day.MoveWindow({410, 15, 510, 43});
  m_Day.Initialize(kVisibleRows);
  for (int k = 0; k < kTotalPowerButton; ++k) {
    const int x = GridColumn(k) ? 300 : 32, y = 75 + 40 * GridRow(k);
    m_Quantity[k].MoveWindow({x, y, x + 180, y + 20});
  }
  SetQuantityCheck(0);
  m_Quantity[kTotalPowerButton].ShowWindow(false);
  CreateView();
  PaintBackground();
}

void CStatisticsReviewDlg::CreateView() {
  auto view = std::make_unique<CShowStatisticsWaveCtrl>(nullptr);
  if (!view->Create(false)) return;
  view->MoveWindow({0, 0, kWidth, kHeight});
  view->Init(m_hMainWnd, GetHandle());
  view->ShowWindow(false);
  m_pView = std::move(view);
}

void CStatisticsReviewDlg::PaintBackground() {
  if (!m_Background.Create(kWidth, kHeight)) return;
  gui::CDC dc(m_Background);
  FillGradient(dc, {0, 0, kWidth, kBandHeight}, gui::Rgb(192, 193, 194), gui::Rgb(159, 160, 162), 1);
  dc.FillSolidRect({0, kBandHeight, kWidth, kHeight}, gui::Rgb(52, 53, 69));
  gui::CBitmap blue;
  if (!blue.Create(kWidth, kHeight)) return;
  gui::CDC focus(blue);
  focus.FillSolidRect({0, 0, kWidth, kHeight}, kFocusColor);
  std::vector<int> ids(std::begin(kGroupIds), std::begin(kGroupIds) + 5);
  for (const Quantity& q : kQuantities) ids.push_back(q.id);
  ids.insert(ids.end(), std::begin(kPhaseIds), std::end(kPhaseIds));
  ids.insert(ids.end(), std::begin(kGroupIds) + 5, std::end(kGroupIds));
  m_Brushes.clear();
  for (int id : ids) m_Brushes.push_back({id, CreateCtrlBkBrush(*this, id, dc), CreateCtrlBkBrush(*this, id, focus)});
}

void CStatisticsReviewDlg::InitKeyFocus() {
  gui::CWnd* top[5] = {&m_Phase[0], &m_Phase[1], &m_Phase[2], &m_Month, &m_Day};
  for (int c = 0; c < 5; ++c) m_TopRow[c] = {c == 0 ? 1 : 0, 1, top[c]};
  for (int k = 0; k < kQuantityCount; ++k)
    m_Grid[GridRow(k)][GridColumn(k)] = {0, k == kTotalPowerButton ? 0 : 1, &m_Quantity[k]};
  m_Area = m_PrevArea = kTopRow;
  m_Row = m_PrevRow = m_Column = m_PrevColumn = 0;
}

// ---- Lists ----

void CStatisticsReviewDlg::Refresh() { ReloadLists(); }

int CStatisticsReviewDlg::FillMonthList() {
  if (FillMonthEntries(m_Month, StatisticsFolder(), kExtension) < 0) {
    TraceError("Directory Empty or doesn't exist\r\n");
    m_Month.AddString(kNoHistoryEntry);
    m_Month.SetCurSel(0);
    return 0;
  }
  return m_Month.GetCount();
}

void CStatisticsReviewDlg::FillDayList() {
  if (m_DropDown) return;
  FillDayEntries(m_Day, StatisticsFolder(), m_MonthKey);
}

// Selects the entry that reads `text`, else the last one.
static void SelectSavedOrLast(CComboBoxExtend& box, const std::string& text) {
  const int found = text.empty() ? -1 : box.FindString(-1, text);
  box.SetCurSel(found >= 0 ? found : box.GetCount() - 1);
}

void CStatisticsReviewDlg::ReloadLists() {
  FillMonthList();
  if (m_Month.GetCount() == 0) m_Month.AddString(kNoHistoryEntry);
  else SelectSavedOrLast(m_Month, m_SavedMonth);
  m_MonthKey = MonthKeyOf(m_Month.GetCurSelText());
  FillDayList();
  if (m_Day.GetCount() == 0) m_Day.AddString(kNoDayEntry);
  else SelectSavedOrLast(m_Day, m_SavedDay);
}

void CStatisticsReviewDlg::OnMonthCommitted() {
  if (m_DropDown) return;
  if (m_Month.GetCurSel() < 0) {
    m_Month.AddString(kNoHistoryEntry);
    m_Month.SetCurSel(0);
    return;
  }
  m_MonthKey = MonthKeyOf(m_Month.GetCurSelText());
  FillDayList();
  m_Day.SetCurSel(m_Day.GetCount() - 1);
}

bool CStatisticsReviewDlg::StatisticsFileExists(const std::string& day) const {
  return !FindDayFile(StatisticsFolder(), day, kExtension).empty();
}

std::string CStatisticsReviewDlg::GetSelectedDay() {
  const std::string month = m_Month.GetCurSel() >= 0 ? m_Month.GetCurSelText() : std::string();
  if (month.empty() || month == kNoHistoryEntry || m_Day.GetCurSel() < 0) return {};
  const std::string dayText = m_Day.GetCurSelText();
  const std::string day = DayNameOf(month, dayText);
  if (StatisticsFileExists(day)) {
    m_SavedMonth = month;
    m_SavedDay = dayText;
    return day;
  }
  ShowWarningBox("Statistics file " + month + dayText + kExtension + " Removed!\r\n");
  ReloadLists();
  m_SavedMonth.clear();
  m_SavedDay.clear();
  return {};
}

// ---- Quantities and phases ----

void CStatisticsReviewDlg::SetQuantityCheck(int k) {
  for (int i = 0; i < kQuantityCount; ++i) m_Quantity[i].SetCheck(i == k ? 1 : 0);
}

void CStatisticsReviewDlg::SetPhaseCheck(int phase) {
  for (int p = 0; p < 3; ++p) m_Phase[p].SetCheck(p == phase ? 1 : 0);
}

void CStatisticsReviewDlg::ShowQuantity(int k) {
  SetQuantityCheck(k);
  const std::string day = GetSelectedDay();
  if (day.empty() || !m_pView) return;
  CShowStatisticsWaveCtrl& view = *m_pView;
  const int phase = m_PhaseIndex, index = kQuantities[k].index;
  const uint32_t started = ce::GetTickCount();
  switch (kQuantities[k].op) {
    case Op::VoltageRms: view.ShowVoltageRms(day, phase); break;
    case Op::CurrentRms: view.ShowCurrentRms(day, phase); break;
    case Op::Pst: view.ShowPst(day, phase); break;
    case Op::Plt: view.ShowPlt(day, phase); break;
    case Op::Active: view.ShowActivePower(day, phase); break;
    case Op::Reactive: view.ShowReactivePower(day, phase); break;
    case Op::Apparent: view.ShowApparentPower(day, phase); break;
    case Op::PowerFactor: view.ShowPowerFactor(day, phase); break;
    case Op::HarmonicVoltage: view.ShowHarmonicVoltage(day, phase, index); break;
    case Op::HarmonicCurrent: view.ShowHarmonicCurrent(day, phase, index); break;
    case Op::Frequency: view.ShowFrequency(day); break;
    case Op::VoltageUnbalance: view.ShowVoltageUnbalance(day); break;
    case Op::CurrentUnbalance: view.ShowCurrentUnbalance(day); break;
    case Op::TotalPower: view.ShowTotalPower(day); break;
  }
  if (kQuantities[k].op == Op::VoltageRms) {
    char text[24];
    std::snprintf(text, sizeof text, "%d\r\n", static_cast<int>(ce::GetTickCount() - started));
    ce::DebugOutput(text);
  }
  view.ShowWindow(true);
  view.BringToTop();
  // A view opened by touch takes the keys as one opened with OK does.
  SetEditState(1);
}

bool CStatisticsReviewDlg::OnCommand(int id, int code, gui::CWnd* control) {
  if (code == gui::BN_CLICKED) {
    for (int p = 0; p < 3; ++p)
      if (id == kPhaseIds[p]) {
        m_PhaseIndex = p;
        SetPhaseCheck(p);
        return true;
      }
    for (int k = 0; k < kQuantityCount; ++k)
      if (id == kQuantities[k].id) {
        ShowQuantity(k);
        return true;
      }
  }
  return CBaseDialog::OnCommand(id, code, control);
}

gui::LRESULT CStatisticsReviewDlg::WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) {
  if (msg == WM_STATISTICS_VIEW_BACK) OnKeyCancel();
  return CBaseDialog::WindowProc(msg, w, l);
}

void CStatisticsReviewDlg::OnTimer(uintptr_t id) {
  if (id == kReloadTimer) ReloadLists();
}

void CStatisticsReviewDlg::ResetView() {
  if (m_DropDown) {
    if (CComboBoxExtend* box = OpenSelector()) box->HideDropDown();
  }
  m_DropDown = 0;
  SetEditState(0);
  if (m_pView) m_pView->ShowWindow(false);
}

// ---- Keys ----

CStatisticsReviewDlg::FocusEntry& CStatisticsReviewDlg::Entry(int area, int row, int column) {
  return area == kTopRow ? m_TopRow[column] : m_Grid[row][column];
}

bool CStatisticsReviewDlg::InViewMode() { return GetEditState() == 1 && !m_DropDown; }

CComboBoxExtend* CStatisticsReviewDlg::OpenSelector() {
  if (m_Area != kTopRow) return nullptr;
  return m_Column == 3 ? &m_Month : m_Column == 4 ? &m_Day : nullptr;
}

void CStatisticsReviewDlg::MoveKeyFocus() {
  FocusEntry& previous = Entry(m_PrevArea, m_PrevRow, m_PrevColumn);
  previous.focused = 0;
  if (previous.control) previous.control->Invalidate(true);
  m_PrevArea = m_Area;
  m_PrevRow = m_Row;
  m_PrevColumn = m_Column;
  FocusEntry& current = Entry(m_Area, m_Row, m_Column);
  current.focused = 1;
  if (current.control) current.control->Invalidate(true);
  Invalidate(true);
}

void CStatisticsReviewDlg::OnKeyLeft() {
  if (InViewMode()) {
    if (m_pView) m_pView->OnKeyLeft();
    return;
  }
  if (m_DropDown) return;
  if (m_Area == kTopRow) {
    m_Column = (m_Column + 4) % 5;
  } else {
    const int c = (m_Column + 1) % 2;
    if (!m_Grid[m_Row][c].enabled) return;
    m_Column = c;
  }
  MoveKeyFocus();
}

void CStatisticsReviewDlg::OnKeyRight() {
  if (InViewMode()) {
    if (m_pView) m_pView->OnKeyRight();
    return;
  }
  if (m_DropDown) return;
  if (m_Area == kTopRow) {
    m_Column = (m_Column + 1) % 5;
  } else {
    const int c = (m_Column + 1) % 2;
    if (!m_Grid[m_Row][c].enabled) return;
    m_Column = c;
  }
  MoveKeyFocus();
}

void CStatisticsReviewDlg::OnKeyUp() {
  if (InViewMode()) {
    if (m_pView) m_pView->OnKeyUp();
    return;
  }
  if (m_DropDown) {
    if (CComboBoxExtend* box = OpenSelector()) box->SelectPrev();
    return;
  }
  if (m_Area == kTopRow) return;
  if (m_Row > 0) {
    if (!m_Grid[m_Row - 1][m_Column].enabled) return;
    --m_Row;
  } else {
    m_Area = kTopRow;  // L1 or L2, as the column
  }
  MoveKeyFocus();
}

void CStatisticsReviewDlg::OnKeyDown() {
  if (InViewMode()) {
    if (m_pView) m_pView->OnKeyDown();
    return;
  }
  if (m_DropDown) {
    if (CComboBoxExtend* box = OpenSelector()) box->SelectNext();
    return;
  }
  if (m_Area == kTopRow) {
    m_Area = kGrid;
    m_Column = m_Column < 2 ? 0 : 1;
    m_Row = 0;
  } else {
    if (m_Row >= kGridRows - 1 || !m_Grid[m_Row + 1][m_Column].enabled) return;
    ++m_Row;
  }
  MoveKeyFocus();
}

void CStatisticsReviewDlg::OnKeyOk() {
  if (InViewMode()) {
    if (m_pView) m_pView->OnKeyOk();
    return;
  }
  if (m_DropDown) {
    CommitSelector();
    return;
  }
  if (m_Area == kGrid) {
    SetEditState(1);
    ClickCentre(*m_Grid[m_Row][m_Column].control);
    return;
  }
  if (CComboBoxExtend* box = OpenSelector()) {
    m_SelectionOnOpen = box->GetCurSel();
    box->ShowDropDown();
    SetEditState(1);
    m_DropDown = 1;
    return;
  }
  SetPhaseCheck(m_Column);
  ClickCentre(m_Phase[m_Column]);
}

void CStatisticsReviewDlg::OnKeyCancel() {
  if (m_DropDown) {
    CancelSelector();
    return;
  }
  if (m_pView) m_pView->Close();
  SetEditState(0);
}

void CStatisticsReviewDlg::CommitSelector() {
  CComboBoxExtend* box = OpenSelector();
  m_DropDown = 0;
  SetEditState(0);
  if (!box) return;
  box->CommitSelection();
  if (box == &m_Month) {
    m_SavedMonth = m_Month.GetBoxText();
    OnMonthCommitted();
    m_SavedDay = m_Day.GetBoxText();
  } else {
    m_SavedDay = m_Day.GetBoxText();
  }
}

// Closes the open list and puts its selection back where it was when it opened.
void CStatisticsReviewDlg::CancelSelector() {
  m_DropDown = 0;
  if (CComboBoxExtend* box = OpenSelector()) {
    box->HideDropDown();
    if (m_SelectionOnOpen >= 0) box->SetCurSel(m_SelectionOnOpen);
  }
  SetEditState(0);
}

void CStatisticsReviewDlg::ClickCentre(gui::CWnd& control) {
  const gui::Rect r = control.GetWindowRect();
  SimulateClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, false);
}

void CStatisticsReviewDlg::OnSetKeyFocus() {
  m_KeyFocus = 1;
  MoveKeyFocus();
}

void CStatisticsReviewDlg::OnKillKeyFocus() {
  m_KeyFocus = 0;
  MoveKeyFocus();
}

// ---- Painting ----

const gui::CBrush* CStatisticsReviewDlg::OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) {
  if (kind != gui::CtlColorKind::Button || !control) return CBaseDialog::OnCtlColor(dc, control, kind);
  const int id = control->GetDlgCtrlID();
  bool focused = false;
  for (const FocusEntry& e : m_TopRow) focused |= e.control == control && e.focused;
  for (const auto& row : m_Grid)
    for (const FocusEntry& e : row) focused |= e.control == control && e.focused;
  focused = focused && m_KeyFocus;
  bool phase = false;
  for (int p : kPhaseIds) phase |= p == id;
  dc.SetBkMode(gui::BkMode::Transparent);
  dc.SetTextColor(phase && !focused ? kDarkText : kButtonText);
  for (const ControlBrushes& b : m_Brushes)
    if (b.id == id) return focused ? b.focus.get() : b.normal.get();
  return CBaseDialog::OnCtlColor(dc, control, kind);
}

bool CStatisticsReviewDlg::OnEraseBkgnd(gui::CDC& dc) {
  if (m_Background.IsNull()) return false;
  dc.DrawBitmap(m_Background, 0, 0);
  return true;
}

void CStatisticsReviewDlg::DrawDateLabel(gui::CDC& dc) {
  if (m_Font) dc.SelectFont(*m_Font);
  dc.SetBkMode(gui::BkMode::Transparent);
  dc.SetTextColor(kDarkText);
  gui::Rect box{220, 20, 255, 40};
  dc.DrawText("日期 ", &box, gui::DT_LEFT | gui::DT_SINGLELINE);
}

void CStatisticsReviewDlg::OnPaint(gui::CDC& dc) {
  if (m_Background.IsNull()) return;
  {
    gui::CDC background(m_Background);
    DrawEtchedLine(background, 207, 13, 207, 45, true);
    DrawDateLabel(background);
  }
  dc.DrawBitmap(m_Background, 0, 0);
  const CComboBoxExtend* box = OpenSelector();
  if (!box || !m_KeyFocus) return;
  const gui::Rect r = box->GetRectInParent();
  dc.SelectPen(gui::CPen::Solid(kFocusColor, 2));
  dc.SelectBrush(gui::CBrush::Hollow());
  dc.Rectangle({r.left - 1, r.top - 1, r.right + 1, r.bottom + 1});
}

void CStatisticsReviewDlg::OnDestroy() {
  if (m_pView) {
    m_pView->DestroyWindow();
    m_pView.reset();
  }
  m_Background.Release();
  m_Brushes.clear();
  if (m_TimerId) KillTimer(m_TimerId);
  m_TimerId = 0;
  CBaseDialog::OnDestroy();
}
