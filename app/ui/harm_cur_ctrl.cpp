#include "ui/harm_cur_ctrl.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kHeaderHeight = 30;
constexpr double kMinimum = 0.1;
constexpr double kMaximum = 100.0;

std::string Format(const char* format, double v) {
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

}  // namespace

CHarmCurCtrl::~CHarmCurCtrl() { Release(); }

bool CHarmCurCtrl::Init() {
  gui::Rect client = GetClientRect();
  std::vector<int> widths(kColumns, client.Width() / kColumns);
  if (!m_Sheet.DrawSheet(this, client, kRows, kColumns, widths, kHeaderHeight)) return false;
  const std::vector<std::string> titles = {"谐波电流", "允许值(A)", "谐波电流", "允许值(A)", "谐波电流", "允许值(A)"};
  m_Sheet.DrawHeader(&titles);
  std::vector<uintptr_t> data(kValues);
  for (int r = 0; r < kRows; ++r)
    for (int k = 0; k < 3; ++k) {
      std::string label = std::to_string(r + 2 + 8 * k) + "次";
      m_Sheet.SetCellText(r, 2 * k, &label, false);
      HarmValueCell& cell = m_Cells[size_t(3 * r + k)];
      cell.row = r;
      cell.column = 2 * k + 1;
      data[size_t(3 * r + k)] = reinterpret_cast<uintptr_t>(&cell);
    }
  if (!m_Navigator.Create(kValues) || !m_Navigator.BuildGrid(data, 0, 3, kRows)) return false;
  return m_Number.Setup(this, m_Sheet.GetCellRect(0, 1), 0, kMinimum, kMinimum, kMaximum, 1);
}

void CHarmCurCtrl::Release() {
  m_Number.Destroy();
  m_Navigator.Release();
  m_Sheet.Destroy();
  m_Editing = 0;
}

HarmValueCell& CHarmCurCtrl::Current() { return m_Cells[size_t(m_Navigator.GetCurrentIndex())]; }

void CHarmCurCtrl::SetCellValue(const HarmValueCell& cell, const char* format, bool highlighted) {
  std::string text = Format(format, cell.value);
  m_Sheet.SetCellText(cell.row, cell.column, &text, highlighted);
}

void CHarmCurCtrl::SetValues(const float values[kValues]) {
  // Values come by order; the cells lie in row order.
  for (int i = 0; i < kValues; ++i) {
    int k = i / kRows, r = i % kRows;
    HarmValueCell& cell = m_Cells[size_t(3 * r + k)];
    cell.value = values[i];
    SetCellValue(cell, "%0.1f", false);
  }
  Invalidate(false);
}

void CHarmCurCtrl::GetValues(float values[kValues]) const {
  for (int i = 0; i < kValues; ++i) values[i] = m_Cells[size_t(3 * (i % kRows) + i / kRows)].value;
}

void CHarmCurCtrl::ShowFocus() {
  m_Sheet.SetCellText(Current().row, Current().column, nullptr, true);
  m_Sheet.Paint(nullptr);
}

void CHarmCurCtrl::HideFocus() {
  m_Sheet.SetCellText(Current().row, Current().column, nullptr, false);
  m_Sheet.Paint(nullptr);
}

bool CHarmCurCtrl::IsFirstRow() const { return m_Cells[size_t(m_Navigator.GetCurrentIndex())].row == 0; }

bool CHarmCurCtrl::IsLastRow() const { return m_Cells[size_t(m_Navigator.GetCurrentIndex())].row == kRows - 1; }

void CHarmCurCtrl::OnKey(int code) {
  switch (code) {
    case kKeyUp:
    case kKeyDown:
    case kKeyLeft:
    case kKeyRight:
      if (m_Editing) {
        if (code == kKeyUp) m_Number.OnKeyUp();
        else if (code == kKeyDown) m_Number.OnKeyDown();
        else if (code == kKeyLeft) m_Number.OnKeyLeft();
        else m_Number.OnKeyRight();
        return;
      }
      {
        HarmValueCell& old = Current();
        if (!m_Navigator.Move(code)) return;
        m_Sheet.SetCellText(old.row, old.column, nullptr, false);
        m_Sheet.SetCellText(Current().row, Current().column, nullptr, true);
        m_Sheet.Paint(nullptr);
      }
      return;
    case kKeyOk:
      if (m_Editing) EndEdit(true);
      else StartEdit();
      return;
    case kKeyCancel:
      if (m_Editing) EndEdit(false);
      return;
    default: return;
  }
}

void CHarmCurCtrl::StartEdit() {
  m_Editing = 1;
  gui::Rect r = m_Sheet.GetCellRect(Current().row, Current().column);
  m_Number.MoveTo(r.left, r.top);
  m_Number.SetValue(Current().value);
  if (!m_Number.IsEditing()) m_Number.OnKeyOk();
  else m_Number.Paint(nullptr);
}

void CHarmCurCtrl::EndEdit(bool keep) {
  if (keep) {
    if (m_Number.IsEditing()) m_Number.OnKeyOk();
    m_Editing = 0;
    HarmValueCell& cell = Current();
    cell.value = float(m_Number.GetValue());
    SetCellValue(cell, "%.1f", true);
  } else {
    m_Number.OnKeyCancel();
    m_Editing = 0;
  }
  m_Sheet.Paint(nullptr);
}

void CHarmCurCtrl::OnPaint(gui::CDC& dc) {
  m_Sheet.Paint(&dc);
  if (m_Editing) m_Number.Paint(&dc);
}
