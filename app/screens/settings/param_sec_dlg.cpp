#include "screens/settings/param_sec_dlg.h"

#include <cmath>

#include "screens/settings/control_adapters.h"
#include "gui/button.h"
#include "core/harm_limits.h"
#include "ui/msg_box.h"
#include "screens/settings/param_sec_tables.h"
#include "foundation/param_setter.h"
#include "foundation/password_authen.h"
#include "ui/soft_keyboard.h"
#include "foundation/string_table.h"
#include "ui/ui_resources.h"

using namespace gui;
using namespace param_sec;

namespace {

// Posted to the page by the hub listener; wParam 1 after a remote parameter set.
constexpr uint32_t WM_PARAMS_RELOAD = WM_APP + 0x31;
constexpr int kPageCodeSaved = 0;
constexpr int kPageCodeHarmonics = 5;
constexpr char kSaveFailed[] = "保存配置信息失败";
constexpr Color kNoTabColor = Rgb(52, 53, 69);
constexpr Color kControlTextColor = Rgb(12, 14, 16);

}  // namespace

CParamSecDlg::CParamSecDlg(CWnd* parent)
    : CBaseDialog(IDD_PARAM_SEC_DLG, parent),
      m_PointFields(PointSpecs(), g_SysPageTable),
      m_TransientFields(TransientSpecs(), g_TransientPageTable),
      m_LimitFields(LimitSpecs(), g_LimitPageTable),
      m_Groups{&m_PointFields, &m_TransientFields, &m_LimitFields} {
  RegisterTemplate();
}

CParamSecDlg::~CParamSecDlg() {
  if (m_Registered) CMessageHub::GetInstance().Unregister(MSGID_PARAM_APPLIED, this);
}

void CParamSecDlg::Init(WindowHandle mainWnd) {
  SetMainWnd(mainWnd);
  m_Changed = {};
  m_ReloadedWhileEditing = 0;
  m_Save.EnableWindow(false);
  if (!m_Registered) m_Registered = CMessageHub::GetInstance().Register(MSGID_PARAM_APPLIED, this) != 0;
}

bool CParamSecDlg::OnInitDialog() {
  CBaseDialog::OnInitDialog();
  SubclassDlgItem(IDC_PARAM_SAVE, m_Save);
  for (CFieldGroup* group : m_Groups) group->Bind(*this);
  SubclassDlgItem(IDC_VOLTAGE_LEVEL, m_LevelList);
  SubclassDlgItem(IDC_ZERO_SEQUENCE, m_ZeroList);
  m_LevelList.MoveWindow(kLevelRect);
  m_ZeroList.MoveWindow(kZeroRect);
  SetupLists();
  SubclassDlgItem(IDC_HARM_CUR_TABLE, m_HarmTable);
  m_HarmTable.MoveWindow(kHarmTableRect);
  m_HarmTable.Init();
  ReloadAll();
  m_TabCursor = 0;
  m_FocusInBody = 1;
  m_Cursor = {};
  m_Look.Load();
  ShowTab();
  return false;
}

void CParamSecDlg::SetupLists() {
  for (CComboBoxExtend* list : {&m_LevelList, &m_ZeroList}) {
    CComboSkin& skin = list->Skin();
    skin.SetHeadBitmap("res\\comboboxHead.bmp");
    skin.SetBoxColors(Rgb(213, 216, 219), Rgb(37, 49, 58), Rgb(0, 0, 0), Rgb(0, 0, 0));
    skin.SetListFrameColors(Rgb(213, 216, 219), Rgb(0, 0, 0), Rgb(0, 0, 0));
    skin.SetListColors(Rgb(167, 177, 184), Rgb(203, 211, 217), Rgb(62, 83, 98), Rgb(82, 108, 129), Rgb(82, 108, 129));
    list->Initialize(4);
  }
  for (const char* level : kLevelNames) m_LevelList.AddString(level);
  for (const char* zero : kZeroNames) m_ZeroList.AddString(zero);
  m_LevelList.SetCurSel(0);
  m_ZeroList.SetCurSel(0);
}

void CParamSecDlg::InitOnFirstShow() {
  if (m_Built) return;
  m_Built = true;
  BuildPages();
}

void CParamSecDlg::BuildPages() {
  for (int tab = 0; tab < kTabCount; ++tab) RenderTabImage(tab);
  for (CFieldGroup* group : m_Groups) {
    group->Format();
    for (int i = 0; i < group->Count(); ++i) group->Field(i).SetSelected(false);
  }
  LoadPointFields();
  LoadTransientFields();
  LoadLimitFields();
  m_Look.Tabs().Setup({std::begin(kTabRects), std::end(kTabRects)}, {std::begin(kTabCaptions), std::end(kTabCaptions)});
  m_Look.Tabs().Select(kPointTab);
  m_Save.MoveWindow(kSaveRect);
  ApplyStandardGradient(m_Save);
  ShowTab();
}

void CParamSecDlg::RenderTabImage(int tab) {
  const Rect client = GetClientRect();
  CPageImage& image = m_Look.Image(tab);
  if (!image.Create({client.Width(), client.Height()})) return;
  DrawTabImage(image.DC(), tab, {client.Width(), client.Height()});
}

void CParamSecDlg::ReloadAll() {
  LoadPointFields();
  LoadTransientFields();
  LoadLimitFields();
  LoadHarmFields();
}

void CParamSecDlg::ShowTab() {
  for (int tab = 0; tab < 3; ++tab) {
    CFieldGroup& group = *m_Groups[size_t(tab)];
    for (int i = 0; i < group.Count(); ++i) {
      const bool hidden = tab == kLimitTab && (i == kHiddenLimitFields[0] || i == kHiddenLimitFields[1]);
      group.Field(i).ShowWindow(tab == m_OpenTab && !hidden);
    }
  }
  m_LevelList.ShowWindow(m_OpenTab == kPointTab);
  m_ZeroList.ShowWindow(m_OpenTab == kPointTab);
  m_HarmTable.ShowWindow(m_OpenTab == kHarmTab);
  if (m_OpenTab == kHarmTab && GetFocusedCell().kind == kCellTable) m_HarmTable.ShowFocus();
  m_Save.EnableWindow(m_Changed[size_t(m_OpenTab)] != 0);
}

void CParamSecDlg::SelectTab(int n) {
  m_OpenTab = n;
  m_Look.Tabs().Select(n);
  ShowTab();
  Invalidate();
}

bool CParamSecDlg::IsTabChanged(int tab) {
  switch (tab) {
    case kPointTab:
      return m_PointFields.IsChanged() || m_LevelList.GetCurSel() != m_ListReference[0] ||
             m_ZeroList.GetCurSel() != m_ListReference[1];
    case kTransientTab: return m_TransientFields.IsChanged();
    case kLimitTab: return m_LimitFields.IsChanged();
    default: return m_HarmTable.IsModified();
  }
}

void CParamSecDlg::RememberValues(int tab) {
  if (tab == kHarmTab) {
    m_HarmTable.AcceptChanges();
    return;
  }
  m_Groups[size_t(tab)]->Remember();
  if (tab == kPointTab) m_ListReference = {m_LevelList.GetCurSel(), m_ZeroList.GetCurSel()};
}

// ---- Drawing ----

CWnd* CParamSecDlg::CellWindow(const Cell& cell) {
  switch (cell.kind) {
    case kCellField: return &m_Groups[size_t(m_OpenTab)]->Field(cell.field);
    case kCellLevel: return &m_LevelList;
    case kCellZero: return &m_ZeroList;
    case kCellSave: return &m_Save;
    case kCellTable: return &m_HarmTable;
    default: return nullptr;
  }
}

CWnd* CParamSecDlg::FocusTarget() { return m_FocusInBody ? CellWindow(GetFocusedCell()) : nullptr; }

void CParamSecDlg::OnPaint(CDC& dc) {
  const Rect client = GetClientRect();
  CPageImage buffer;
  if (!buffer.Create({client.Width(), client.Height()})) return;
  CDC& mem = buffer.DC();
  if (m_OpenTab < 0 || m_OpenTab >= kTabCount || m_Look.Image(m_OpenTab).IsNull())
    mem.FillSolidRect(client, kNoTabColor);
  Rect focus;
  if (m_HasKeys) {
    if (!m_FocusInBody) focus = m_Look.Tabs().GetRect(m_TabCursor);
    else if (CWnd* target = FocusTarget()) focus = target->GetRectInParent();
  }
  m_Look.Compose(mem, m_OpenTab, focus);
  buffer.CopyTo(dc);
}

void CParamSecDlg::DrawPrompt(const Cell& cell) {
  uint32_t id = kListPromptId;
  if (cell.kind == kCellField) id = m_Groups[size_t(m_OpenTab)]->Table().promptIds[size_t(cell.field)];
  std::string prompt;
  LoadResString(prompt, id);
  UpdateWindow();
  std::unique_ptr<CDC> dc = GetDC();
  if (!dc || !m_Look.Font()) return;
  dc->SelectFont(*m_Look.Font());
  dc->SetTextColor(kSettingsLabelColor);
  dc->SetBkMode(BkMode::Transparent);
  Rect r = kPromptRect;
  dc->DrawText(prompt, &r, DT_CENTER | DT_SINGLELINE);
}

const CBrush* CParamSecDlg::OnCtlColor(CDC& dc, CWnd*, CtlColorKind) {
  dc.SetTextColor(kControlTextColor);
  dc.SetBkMode(BkMode::Transparent);
  return nullptr;
}

bool CParamSecDlg::OnCommand(int id, int code, CWnd* control) {
  if (id == IDC_PARAM_SAVE && code == BN_CLICKED) {
    OnSave();
    return true;
  }
  return CBaseDialog::OnCommand(id, code, control);
}

void CParamSecDlg::OnDestroy() {
  m_Look.Release();
  m_HarmTable.Release();
  CBaseDialog::OnDestroy();
}

// ---- Keys ----

void CParamSecDlg::FocusTabRow() {
  m_FocusInBody = 0;
  Invalidate();
}

void CParamSecDlg::MoveCursor(int row, int column) {
  m_Cursor[size_t(m_OpenTab)] = {row, column};
  Invalidate();
}

CParamSecDlg::Cell CParamSecDlg::CellAt(int tab, const Cursor& cursor) {
  return GridCell(tab, cursor.row, cursor.column);
}

void CParamSecDlg::OnKeyLeft() {
  if (!m_FocusInBody) {
    m_TabCursor = (m_TabCursor + kTabCount - 1) % kTabCount;
    Invalidate();
    return;
  }
  BodyKey(KEY_LEFT);
}

void CParamSecDlg::OnKeyRight() {
  if (!m_FocusInBody) {
    m_TabCursor = (m_TabCursor + 1) % kTabCount;
    Invalidate();
    return;
  }
  BodyKey(KEY_RIGHT);
}

void CParamSecDlg::OnKeyUp() {
  if (m_FocusInBody) BodyKey(KEY_UP);
}

void CParamSecDlg::OnKeyDown() {
  if (m_FocusInBody) return BodyKey(KEY_DOWN);
  m_FocusInBody = 1;
  if (m_OpenTab == kHarmTab && GetFocusedCell().kind == kCellTable) m_HarmTable.ShowFocus();
  Invalidate();
}

void CParamSecDlg::OnKeyOk() {
  if (!m_FocusInBody) return SelectTab(m_TabCursor);
  BodyKey(KEY_OK);
}

void CParamSecDlg::BodyKey(uint32_t key) {
  if (m_OpenTab == kHarmTab) return HarmKey(key);
  const Cell cell = GetFocusedCell();
  if (m_Editing[size_t(m_OpenTab)]) {
    if (key == KEY_OK) return FinishFieldEdit();
    return StepEdit(cell, key);
  }
  if (key == KEY_OK) {
    if (cell.kind == kCellSave) {
      if (m_Changed[size_t(m_OpenTab)]) OnSave();
    } else {
      BeginFieldEdit(cell);
    }
    return;
  }
  switch (m_OpenTab) {
    case kPointTab: NavigatePoint(key); break;
    case kTransientTab: NavigateTransient(key); break;
    default: NavigateLimit(key); break;
  }
}

void CParamSecDlg::OnKeyCancel() {
  if (m_OpenTab == kHarmTab) return HarmKey(KEY_BACK);
  if (m_Editing[size_t(m_OpenTab)]) CancelFieldEdit();
  SetEditState(0);
}

void CParamSecDlg::OnSetKeyFocus() {
  m_HasKeys = 1;
  Invalidate();
}

void CParamSecDlg::OnKillKeyFocus() {
  m_HasKeys = 0;
  ClearPasswordAuthen();
  bool changed = false;
  for (int32_t mark : m_Changed) changed = changed || mark;
  if (changed) {
    m_Changed = {};
    ReloadAll();
    ShowTab();
  }
  Invalidate();
}

// ---- Editing ----

void CParamSecDlg::BeginFieldEdit(const Cell& cell) {
  switch (cell.kind) {
    case kCellField: {
      CKeyboardEdit& field = m_Groups[size_t(m_OpenTab)]->Field(cell.field);
      m_ValueBeforeEdit = m_Groups[size_t(m_OpenTab)]->Value(cell.field);
      SetEditState(1);
      field.SetSelected(true);
      field.ToggleEdit();
      break;
    }
    case kCellLevel:
    case kCellZero:
      SetEditState(1);
      (cell.kind == kCellLevel ? m_LevelList : m_ZeroList).ShowDropDown();
      break;
    default: return;
  }
  m_Editing[size_t(m_OpenTab)] = 1;
  DrawPrompt(cell);
}

void CParamSecDlg::StepEdit(const Cell& cell, uint32_t key) {
  if (cell.kind == kCellLevel || cell.kind == kCellZero) {
    CComboBoxExtend& list = cell.kind == kCellLevel ? m_LevelList : m_ZeroList;
    if (key == KEY_UP) list.SelectPrev();
    if (key == KEY_DOWN) list.SelectNext();
    return;
  }
  if (cell.kind != kCellField) return;
  CKeyboardEdit& field = m_Groups[size_t(m_OpenTab)]->Field(cell.field);
  switch (key) {
    case KEY_UP: field.IncreaseDigit(); break;
    case KEY_DOWN: field.DecreaseDigit(); break;
    case KEY_LEFT: field.MoveCursorLeft(); break;
    case KEY_RIGHT: field.MoveCursorRight(); break;
    default: break;
  }
}

void CParamSecDlg::FinishFieldEdit() {
  const Cell cell = GetFocusedCell();
  if (cell.kind == kCellLevel) {
    const int level = m_LevelList.GetCurSel();
    if (level >= 0 && level < kLevelCount) m_PointFields.SetValue(kSysMinVA, GetRefShortCircuitCapacity(level));
  }
  if (IsTabChanged(m_OpenTab)) {
    m_Changed[size_t(m_OpenTab)] = 1;
    ShowTab();
  } else {
    m_Save.EnableWindow(false);
  }
  EndFieldEdit(cell);
}

void CParamSecDlg::EndFieldEdit(const Cell& cell) {
  m_Editing[size_t(m_OpenTab)] = 0;
  SetEditState(0);
  if (cell.kind == kCellLevel || cell.kind == kCellZero) {
    (cell.kind == kCellLevel ? m_LevelList : m_ZeroList).CommitSelection();
  } else if (cell.kind == kCellField) {
    CKeyboardEdit& field = m_Groups[size_t(m_OpenTab)]->Field(cell.field);
    field.CancelEdit();
    field.SetSelected(false);
    field.SyncWindowText();
  }
  Invalidate();
}

void CParamSecDlg::CancelFieldEdit() {
  const Cell cell = GetFocusedCell();
  if (!m_ReloadedWhileEditing) {
    if (cell.kind == kCellLevel) m_LevelList.SetCurSel(m_ListReference[0]);
    if (cell.kind == kCellZero) m_ZeroList.SetCurSel(m_ListReference[1]);
    if (cell.kind == kCellField) m_Groups[size_t(m_OpenTab)]->SetValue(cell.field, m_ValueBeforeEdit);
  }
  EndFieldEdit(cell);
  m_ReloadedWhileEditing = 0;
}

bool CParamSecDlg::PreTranslateMessage(Msg& msg) {
  if (msg.message == WM_LBUTTONDBLCLK) {
    OnDoubleTap(CWnd::FromHandle(msg.hwnd));
    return true;
  }
  if (msg.message == WM_PARAMS_RELOAD) {
    ReloadAfterRemoteChange(msg.wParam != 0);
    return true;
  }
  return CBaseDialog::PreTranslateMessage(msg);
}

void CParamSecDlg::OnDoubleTap(CWnd* tapped) {
  if (!tapped) return;
  if (m_OpenTab == kPointTab) {
    if (m_Editing[kPointTab]) return;
    Cell cell;
    const int field = m_PointFields.Find(tapped);
    if (field >= 0) cell = {kCellField, field};
    if (tapped == &m_LevelList) cell = {kCellLevel, 0};
    if (tapped == &m_ZeroList) cell = {kCellZero, 0};
    if (cell.kind == kCellNone) return;
    for (int row = 0; row < GridRows(kPointTab); ++row)
      for (int column = 0; column < GridColumns(kPointTab); ++column)
        if (GridCell(kPointTab, row, column) == cell) MoveCursor(row, column);
    BeginFieldEdit(cell);
    return;
  }
  if (m_OpenTab == kTransientTab || m_OpenTab == kLimitTab) {
    const int field = m_Groups[size_t(m_OpenTab)]->Find(tapped);
    if (field >= 0 && tapped->IsShown() && !m_Editing[size_t(m_OpenTab)]) EditWithKeyboard(m_OpenTab, field);
  }
}

void CParamSecDlg::EditWithKeyboard(int tab, int field) {
  CFieldGroup& group = *m_Groups[size_t(tab)];
  const ParamPageTable& table = group.Table();
  const KeyboardField keyboard{table.promptIds[size_t(field)], table.validators[size_t(field)],
                               table.filters[size_t(field)]};
  if (!RunFieldKeyboard(group.Field(field), keyboard, KEYBOARD_LAYOUT_NUMERIC)) return;
  if (IsTabChanged(tab)) {
    m_Changed[size_t(tab)] = 1;
    ShowTab();
  }
  Invalidate();
}

// ---- Saving and remote changes ----

void CParamSecDlg::OnSave() {
  if (!AuthenticatePassword()) return;
  const int tab = m_OpenTab;
  CParamSetter setter;
  int32_t result = 0;
  switch (tab) {
    case kPointTab: {
      const CComboBoxExtendAdapter level(m_LevelList), zero(m_ZeroList);
      result = setter.SetSysParamFromPage(m_PointFields, &level, &zero);
      if (m_LevelList.GetCurSel() != m_ListReference[0]) ApplyVoltageLevel();
      break;
    }
    case kTransientTab: result = setter.SetTransientPageParam(m_TransientFields); break;
    case kLimitTab: result = setter.SetLimitPageParam(m_LimitFields); break;
    default: result = setter.SetHarmCurLimitFromCtrl(CHarmCurCtrlAdapter(m_HarmTable)); break;
  }
  RememberValues(tab);
  m_Changed[size_t(tab)] = 0;
  if (!result) {
    ShowErrorBox(kSaveFailed);
    return;
  }
  if (tab == kHarmTab) CMessageHub::GetInstance().Notify(MSGID_SETTINGS_SAVED, kPageCodeHarmonics);
  m_Save.EnableWindow(false);
  CMessageHub::GetInstance().Notify(MSGID_SETTINGS_SAVED, kPageCodeSaved);
}

void CParamSecDlg::OnValueChanged(int32_t id, float value) {
  if (id != MSGID_PARAM_APPLIED) return CMessageListener::OnValueChanged(id, value);
  const bool remoteSet = std::fabs(value - CParamSetter::kRemoteAppliedValue) < 0.00001f;
  PostMessage(WM_PARAMS_RELOAD, remoteSet ? 1 : 0);
}

void CParamSecDlg::ReloadAfterRemoteChange(bool remoteSet) {
  if (remoteSet && m_Editing[size_t(m_OpenTab)]) m_ReloadedWhileEditing = 1;
  ReloadAll();
  if (remoteSet) m_Save.EnableWindow(false);
  Invalidate();
}
