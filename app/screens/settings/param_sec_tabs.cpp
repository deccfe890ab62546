// The four tabs of the measurement-point page: loading from the store, moving over the focus
// grids, the harmonic table's keys and the limits of a new voltage level.
#include "core/harm_limits.h"
#include "foundation/param_mgr.h"
#include "screens/settings/param_sec_dlg.h"
#include "screens/settings/param_sec_tables.h"
#include "foundation/param_setter.h"

using namespace param_sec;

// ---- Loading ----

void CParamSecDlg::LoadPointFields() {
  CParamMgr* store = CParamMgr::GetInstance();
  if (!store) return;
  SYSPARAM sys;
  store->GetSysParam(&sys);
  const double values[] = {sys.PtRatio, sys.CtRatio,    sys.pt_n,           sys.ct_n, sys.StandVol,
                           sys.I,       double(sys.ST), double(sys.StoreT), sys.minVA};
  for (int i = 0; i < m_PointFields.Count(); ++i) m_PointFields.SetValue(i, float(values[i]));
  m_LevelList.SetCurSel(sys.VolClass);
  m_ZeroList.SetCurSel(sys.enableExtZeroComponent);
  RememberValues(kPointTab);
}

void CParamSecDlg::LoadTransientFields() {
  CParamMgr* store = CParamMgr::GetInstance();
  if (!store) return;
  FIXPARAM fix;
  SYSPARAM sys;
  store->GetFixParam(&fix);
  store->GetSysParam(&sys);
  const double values[] = {fix.SwlStrVal, fix.DipStrVal,       fix.IntrStrVal,
                           fix.eleOver,   double(sys.PstTmms), double(sys.PreTmms)};
  for (int i = 0; i < m_TransientFields.Count(); ++i) {
    m_TransientFields.SetValue(i, float(values[i]));
    m_TransientFields.SetReference(i, float(values[i]));
  }
}

void CParamSecDlg::LoadLimitFields() {
  CParamMgr* store = CParamMgr::GetInstance();
  if (!store) return;
  ALARM_PARAM alarm;
  FIXPARAM fix;
  store->GetAlarmParam(&alarm);
  store->GetFixParam(&fix);
  const double values[] = {alarm.ThdVLmt,
                           kCurThdFieldValue,
                           alarm.volOddHarmRatioThreshold,
                           alarm.volEvenHarmRatioThreshold,
                           alarm.ImbNgVLmt,
                           alarm.curNgUnbalanceThreshold,
                           fix.HzDevLoLmt,
                           fix.HzDevUpLmt,
                           alarm.PstLmt,
                           alarm.PltLmt,
                           alarm.overCurThreshold,
                           double(alarm.longInterruptTime),
                           alarm.VDevUpLmt,
                           alarm.VDevLoLmt};
  for (int i = 0; i < m_LimitFields.Count(); ++i) m_LimitFields.SetValue(i, float(values[i]));
  m_LimitFields.Remember();
  m_LimitFields.SetReference(kLmOverCur, float(alarm.overCurThreshold));
  m_LimitFields.SetReference(kLmLongIntr, float(alarm.longInterruptTime));
}

void CParamSecDlg::LoadHarmFields() {
  CParamMgr* store = CParamMgr::GetInstance();
  if (!store) return;
  HARMLIMIT limits;
  store->GetHarmCurLimit(&limits);
  m_HarmTable.SetValues(limits.Limit);
  m_HarmTable.AcceptChanges();
  // The table paints its focus at once: only while its tab is open (ShowTab does it on opening).
  if (m_OpenTab == kHarmTab && GetFocusedCellOf(kHarmTab).kind == kCellTable) m_HarmTable.ShowFocus();
}

// ---- The voltage level ----

void CParamSecDlg::ApplyVoltageLevel() {
  CParamMgr* store = CParamMgr::GetInstance();
  if (!store) return;
  SYSPARAM sys;
  store->GetSysParam(&sys);
  const int level = sys.VolClass;
  if (level < 0 || level >= kVoltLevelCount) return;
  CParamSetter setter;
  sys.minVA = GetRefShortCircuitCapacity(level);
  setter.SetSysParam(sys, 0);
  ALARM_PARAM alarm;
  store->GetAlarmParam(&alarm);
  alarm.ThdVLmt = GetThdVoltageLimit(level);
  alarm.volOddHarmRatioThreshold = GetOddHarmVoltageLimit(level);
  alarm.volEvenHarmRatioThreshold = GetEvenHarmVoltageLimit(level);
  setter.SetAlarmParam(alarm);
  HARMLIMIT limits;
  store->GetHarmCurLimit(&limits);
  const float* levelLimits = GetHarmCurLimits(level);
  for (int i = 0; i < kHarmCurLimitCount; ++i) limits.Limit[i] = levelLimits[i];
  setter.SetHarmCurLimit(limits);
  ReloadAll();
}

// ---- Focus grids ----

void CParamSecDlg::NavigatePoint(uint32_t key) {
  const Cursor c = m_Cursor[kPointTab];
  const Cell cell = CellAt(kPointTab, c);
  switch (key) {
    case KEY_LEFT:
    case KEY_RIGHT:
      if (cell.kind != kCellSave) MoveCursor(c.row, 1 - c.column);
      break;
    case KEY_UP:
      if (c.row == 0) FocusTabRow();
      else if (cell.kind == kCellSave) m_RememberedColumn == 0 ? MoveCursor(5, 0) : MoveCursor(4, 1);
      else MoveCursor(c.row - 1, c.column);
      break;
    case KEY_DOWN:
      m_RememberedColumn = c.column;
      if (cell.kind == kCellLevel) MoveCursor(5, 1);
      else if (c.row <= 4) MoveCursor(c.row + 1, c.column);
      break;
    default: break;
  }
}

void CParamSecDlg::NavigateTransient(uint32_t key) {
  const int n = m_Cursor[kTransientTab].row;
  constexpr int kSaveCell = 6;
  switch (key) {
    case KEY_LEFT:
      if (n == 4 || n == 5) MoveCursor(n - 4, 0);
      break;
    case KEY_RIGHT:
      if (n == 0 || n == 1) MoveCursor(n + 4, 0);
      break;
    case KEY_UP:
      if (n == kSaveCell && m_SaveFromField3) {
        m_SaveFromField3 = 0;
        MoveCursor(3, 0);
      } else if (n == 0 || n == 4) {
        FocusTabRow();
      } else {
        MoveCursor((n + 6) % 7, 0);
      }
      break;
    case KEY_DOWN:
      if (n == 3) {
        m_SaveFromField3 = 1;
        MoveCursor(kSaveCell, 0);
      } else if (n != kSaveCell) {
        MoveCursor(n + 1, 0);
      }
      break;
    default: break;
  }
}

void CParamSecDlg::NavigateLimit(uint32_t key) {
  const Cursor c = m_Cursor[kLimitTab];
  constexpr int kSaveRow = 6;
  switch (key) {
    case KEY_LEFT:
      if (c.column == 1 && c.row < kSaveRow) MoveCursor(c.row, 0);
      break;
    case KEY_RIGHT:
      if (c.row < kSaveRow) MoveCursor(c.row, 1 - c.column);
      break;
    case KEY_UP:
      if (c.row == 0) FocusTabRow();
      else MoveCursor(c.row - 1, c.column);
      break;
    case KEY_DOWN:
      if (c.row < kSaveRow) MoveCursor(c.row + 1, c.column);
      break;
    default: break;
  }
}

// ---- The harmonic current table ----

void CParamSecDlg::HarmKey(uint32_t key) {
  const bool onTable = CellAt(kHarmTab, m_Cursor[kHarmTab]).kind == kCellTable;
  const bool editing = m_HarmTable.IsEditing();
  switch (key) {
    case KEY_LEFT:
    case KEY_RIGHT:
      if (onTable) m_HarmTable.OnKey(key == KEY_LEFT ? CHarmCurCtrl::kKeyLeft : CHarmCurCtrl::kKeyRight);
      break;
    case KEY_UP:
      if (!onTable) {
        MoveCursor(0, 0);
        m_HarmTable.ShowFocus();
      } else if (m_HarmTable.IsFirstRow() && !editing) {
        m_HarmTable.HideFocus();
        FocusTabRow();
      } else {
        m_HarmTable.OnKey(CHarmCurCtrl::kKeyUp);
      }
      break;
    case KEY_DOWN:
      if (!onTable) break;
      if (m_HarmTable.IsLastRow() && !editing) {
        m_HarmTable.HideFocus();
        MoveCursor(1, 0);
      } else {
        m_HarmTable.OnKey(CHarmCurCtrl::kKeyDown);
      }
      break;
    case KEY_OK:
      if (!onTable) {
        if (m_Changed[kHarmTab]) OnSave();
        break;
      }
      SetEditState(editing ? 0 : 1);
      m_HarmTable.OnKey(CHarmCurCtrl::kKeyOk);
      if (!m_HarmTable.IsModified()) {
        if (m_Save.IsWindowEnabled()) m_Save.EnableWindow(false);
      } else if (!m_Save.IsWindowEnabled()) {
        m_Changed[kHarmTab] = 1;
        ShowTab();
      }
      break;
    case KEY_BACK:
      if (editing) SetEditState(0);
      m_HarmTable.OnKey(CHarmCurCtrl::kKeyCancel);
      break;
    default: break;
  }
}
