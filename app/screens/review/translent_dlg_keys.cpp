// The SOE event list's front-panel keys, key focus and painting.
#include "gui/listview.h"
#include "ui/offscreen_dc.h"
#include "screens/review/translent_dlg.h"

namespace {

constexpr gui::Color kFrameColor = gui::Rgb(204, 204, 204);
constexpr gui::Color kFocusColor = gui::Rgb(0, 80, 255);
constexpr gui::Color kCountColor = gui::Rgb(4, 75, 127);
constexpr gui::Color kLabelColor = gui::Rgb(0, 0, 0);
// The list's frame leaves out the bitmap scroll bar at its right.
constexpr int kListFrameCut = 19;

void FrameRect(gui::CDC& dc, gui::Rect r, gui::Color color) {
  dc.SelectPen(gui::CPen::Solid(color, 2));
  dc.SelectBrush(gui::CBrush::Hollow());
  dc.Rectangle(r);
}

}  // namespace

void CTranslentDlg::InitKeyFocus() {
  m_FocusControls[kFocusMonth] = &m_MonthBox;
  m_FocusControls[kFocusDay] = &m_DayBox;
  m_FocusControls[kFocusUpdate] = &m_UpdateButton;
  m_FocusControls[kFocusList] = &m_List;
  m_FocusIndex = m_PrevFocusIndex = 0;
}

void CTranslentDlg::MoveKeyFocus() {
  if (m_PrevFocusIndex == kFocusUpdate) m_UpdateButton.ClearHighlight();
  m_PrevFocusIndex = m_FocusIndex;
  if (m_FocusIndex == kFocusUpdate) m_UpdateButton.SetHighlight();
  m_UpdateButton.Invalidate(true);
  Invalidate(true);
}

CComboBoxExtend* CTranslentDlg::FocusedSelector() {
  if (m_FocusIndex == kFocusMonth) return &m_MonthBox;
  if (m_FocusIndex == kFocusDay) return &m_DayBox;
  return nullptr;
}

void CTranslentDlg::OnKeyLeft() {
  if (m_DropDown) return;
  m_FocusIndex = (m_FocusIndex + kFocusCount - 1) % kFocusCount;
  MoveKeyFocus();
}

void CTranslentDlg::OnKeyRight() {
  if (m_DropDown) return;
  m_FocusIndex = (m_FocusIndex + 1) % kFocusCount;
  MoveKeyFocus();
}

void CTranslentDlg::OnKeyUp() {
  if (CComboBoxExtend* box = FocusedSelector(); box && m_DropDown) box->SelectPrev();
}

void CTranslentDlg::OnKeyDown() {
  if (CComboBoxExtend* box = FocusedSelector(); box && m_DropDown) box->SelectNext();
}

void CTranslentDlg::OnPressUp() {
  if (m_FocusIndex == kFocusList) m_List.SendMessage(gui::WM_KEYDOWN, KEY_UP, 1);
}

void CTranslentDlg::OnPressDown() {
  if (m_FocusIndex == kFocusList) m_List.SendMessage(gui::WM_KEYDOWN, KEY_DOWN, 1);
}

void CTranslentDlg::OnKeyOk() {
  // A list opened by a touch changed only the box text: OK commits it like a list opened by OK.
  if (!m_DropDown) {
    for (CComboBoxExtend* touched : {&m_MonthBox, &m_DayBox})
      if (touched->IsDroppedDown()) return CommitSelector(*touched);
  }
  CComboBoxExtend* box = FocusedSelector();
  if (!m_DropDown) {
    if (box) {
      m_SelBeforeDrop = box->GetCurSel();
      m_DropDown = 1;
      box->ShowDropDown();
      SetEditState(1);
    } else if (m_FocusIndex == kFocusUpdate) {
      OnBtnUpdate();
    }
    return;
  }
  if (box) CommitSelector(*box);
}

void CTranslentDlg::CommitSelector(CComboBoxExtend& box) {
  (&box == &m_MonthBox ? m_SavedMonth : m_SavedDay) = box.GetCurSel();
  m_DropDown = 0;
  box.HideDropDown();
  SetEditState(0);
  box.CommitSelection();
  if (&box == &m_MonthBox) OnMonthChosen();
  else OnDayChosen();
}

void CTranslentDlg::OnKeyCancel() {
  CComboBoxExtend* box = FocusedSelector();
  if (!m_DropDown || !box) return;
  if (box->GetCurSel() != m_SelBeforeDrop && m_SelBeforeDrop != -1) box->SetCurSel(m_SelBeforeDrop);
  m_DropDown = 0;
  box->CommitSelection();
  SetEditState(0);
  MoveKeyFocus();
}

void CTranslentDlg::OnSetKeyFocus() {
  m_KeyFocus = 1;
  MoveKeyFocus();
}

void CTranslentDlg::OnKillKeyFocus() {
  m_KeyFocus = 0;
  MoveKeyFocus();
}

bool CTranslentDlg::OnEraseBkgnd(gui::CDC& dc) {
  MakeBand();
  if (m_Band) dc.BitBlt(0, 0, GetClientRect().Width(), 65, *m_Band, 0, 0);
  return false;
}

void CTranslentDlg::DrawLabel(gui::CDC& dc, const std::string& text, const gui::Rect& rect, gui::CFont* font,
                              gui::Color color) {
  const gui::BkMode oldMode = dc.SetBkMode(gui::BkMode::Transparent);
  const gui::CFont oldFont = dc.GetFont();
  // A text wider than its rectangle is narrowed to it rather than cut.
  dc.SelectFont(gui::FitFont(font ? *font : oldFont, text, rect.Width()));
  const gui::Color oldColor = dc.SetTextColor(color);
  gui::Rect r = rect;
  dc.DrawText(text, &r, gui::DT_CENTER | gui::DT_VCENTER | gui::DT_SINGLELINE);
  dc.SetTextColor(oldColor);
  dc.SelectFont(oldFont);
  dc.SetBkMode(oldMode);
}

void CTranslentDlg::OnPaint(gui::CDC& target) {
  MakeBand();
  const gui::Rect client = GetClientRect();
  COffscreenDC dc(target, client);
  dc.FillSolidRect(client, gui::Rgb(12, 14, 16));
  if (m_Band) dc.BitBlt(0, 0, client.Width(), 65, *m_Band, 0, 0);
  DrawLabel(dc, m_CountTexts[0], {298, 25, 339, 45}, m_LabelFont, kLabelColor);
  DrawLabel(dc, m_CountTexts[1], {339, 25, 389, 45}, m_CountFont, kCountColor);
  DrawLabel(dc, m_CountTexts[2], {389, 25, 435, 45}, m_LabelFont, kLabelColor);
  gui::Rect list = m_List.GetRectInParent().Inflate(1, 1);
  list.right -= kListFrameCut;
  FrameRect(dc, list, kFrameColor);
  if (!m_KeyFocus) return;
  gui::Rect focus =
      m_FocusControls[m_FocusIndex] ? m_FocusControls[m_FocusIndex]->GetRectInParent().Inflate(1, 1) : gui::Rect{};
  if (m_FocusIndex == kFocusList) focus.right -= kListFrameCut;
  FrameRect(dc, focus, kFocusColor);
}
