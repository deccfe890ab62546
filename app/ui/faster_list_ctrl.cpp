#include "ui/faster_list_ctrl.h"

#include <algorithm>

#include "foundation/module_paths.h"
#include "ui/skin_list_paint.h"
#include "ui/ui_resources.h"

using namespace gui;

namespace {

constexpr int kCellInset = 5;
constexpr int kBarWidth = 18;
constexpr int kParentPictureWidth = 40;

}  // namespace

CFasterListCtrl::CFasterListCtrl() { ResetFonts(); }

void CFasterListCtrl::ResetFonts() {
  m_WideFont = CFont();
  m_NarrowFont = CFont();
  m_WideFont.Create(UI_FONT_LARGE, 400, kUiFaceName);
  m_NarrowFont.Create(UI_FONT_LARGE, 400, kUiFaceName);
}

int CFasterListCtrl::OnCreate() {
  if (int r = CListCtrl::OnCreate(); r != 0) return r;
  SetRowHeight(m_RowHeight);
  SetBkColor(kListOddRow);  // below the rows the erase stripes show through
  return m_Header.Attach(*this) ? 0 : -1;
}

void CFasterListCtrl::OnSize(int cx, int cy) {
  CListCtrl::OnSize(cx, cy);
  m_Header.Layout();
}

void CFasterListCtrl::OnDestroy() {
  m_WideFont.Release();
  m_NarrowFont.Release();
  SetWindowRegion({});
  CListCtrl::OnDestroy();
}

int CFasterListCtrl::InsertColumn(int column, const CBitmap& headerBitmap, const std::string& caption, int width) {
  CListCtrl::InsertColumn(column, "", LVCFMT_CENTER, width);
  m_Header.AddItem(column, headerBitmap, caption, 0);
  return 0;
}

void CFasterListCtrl::SetItemHeight(int pixels) {
  m_RowHeight = pixels;
  if (pixels > 0) SetRowHeight(pixels);
}

void CFasterListCtrl::SetColumnIndex(int index) { m_ColumnIndex = std::min(index, m_Header.GetItemCount()); }

void CFasterListCtrl::CreateScrollBars() {
  // The list's rectangle in its parent (where the bars live); this layer's list has no scroll
  // bar of its own, so cutting the last 18 pixels away is all the hiding needed.
  Rect r = GetRectInParent();
  SetWindowRegion({{0, 0, r.Width() - kBarWidth, r.Height()}});
  if (CWnd* parent = GetParent()) {
    m_VBar.CreateWindow(parent, {r.right - kBarWidth, r.top, r.right, r.bottom}, SKIN_SCROLLBAR_STYLE,
                        SKIN_SCROLLBAR_ID);
    m_HBar.CreateWindow(parent, {}, SKIN_SCROLLBAR_STYLE, SKIN_SCROLLBAR_ID);
  }
  m_VBar.SetTarget(this);
  m_HBar.SetTarget(this);
}

void CFasterListCtrl::PlaceScrollBars() {
  if (m_VBar.IsWindow()) m_VBar.UpdateThumb();
  if (m_HBar.IsWindow()) m_HBar.UpdateThumb();
}

void CFasterListCtrl::OnCustomDraw(NotifyHeader* hdr, LRESULT* result) {
  auto* draw = reinterpret_cast<ListViewCustomDraw*>(hdr);
  *result = CDRF_DODEFAULT;
  switch (draw->drawStage) {
    case CDDS_PREPAINT:
    case CDDS_ITEMPREPAINT: *result = CDRF_NOTIFYSUBITEMDRAW; break;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      if (draw->subItem == 0) {
        draw->textColor = Rgb(255, 0, 0);
        draw->backColor = Rgb(128, 128, 255);
      } else if (draw->subItem == 1) {
        draw->textColor = Rgb(0, 255, 0);
        draw->backColor = Rgb(255, 0, 0);
      } else {
        draw->textColor = Rgb(128, 128, 255);
        draw->backColor = Rgb(12, 14, 16);
      }
      break;
    default: break;
  }
}

bool CFasterListCtrl::OnEraseBkgnd(CDC& dc) {
  PaintListStripes(dc, *this, GetCountPerPage() + 1);
  PlaceScrollBars();
  return true;
}

void CFasterListCtrl::OnPaint(CDC& dc) {
  if (!m_InKey) CListCtrl::OnPaint(dc);
  PaintListGrid(dc, *this);
  if (GetItemCount() == 0) return;  // the thumbs stay as they are
  PlaceScrollBars();
}

void CFasterListCtrl::OnKeyDown(uint32_t key, uint32_t repeat) {
  int mark = GetSelectionMark(), count = GetItemCount();
  if (key == VK_UP) m_VBar.SetPosition(mark - 1, count);
  if (key == VK_DOWN) m_VBar.SetPosition(mark + 1, count);
  PlaceScrollBars();
  m_InKey = true;
  CListCtrl::OnKeyDown(key, repeat);
  m_InKey = false;
}

void CFasterListCtrl::OnKeyUp(uint32_t key) {
  PlaceScrollBars();
  m_InKey = true;
  CListCtrl::OnKeyUp(key);
  m_InKey = false;
}

bool CFasterListCtrl::OnNotify(int id, NotifyHeader* hdr, LRESULT* result) {
  if (hdr->code == HDN_BEGINTRACK) {  // column widths cannot be dragged
    *result = 1;
    return true;
  }
  *result = 0;
  return CListCtrl::OnNotify(id, hdr, result);
}

bool CFasterListCtrl::DrawItem(DrawItemInfo& info) {
  CDC& dc = *info.dc;
  bool highlighted = IsListRowHighlighted(*this, info.itemId);
  dc.SetBkMode(BkMode::Transparent);
  Color oldText = dc.SetTextColor(highlighted ? kListSelectedText : m_TextColor);
  dc.FillSolidRect(info.rcItem, highlighted ? kListSelectedRow : (info.itemId % 2 ? kListOddRow : kListEvenRow));
  if (info.itemAction & ODA_DRAWENTIRE) {
    for (int c = 0; c < m_Header.GetItemCount(); ++c) {
      Rect label = GetSubItemRect(info.itemId, c);
      if (label.IsEmpty()) continue;
      std::string text = GetItemText(info.itemId, c);
      label.left += kCellInset;
      label.right -= 1;
      CFont old = dc.SelectFont(HasDoubleByteChar(text) ? m_WideFont : m_NarrowFont);
      DrawCell(dc, label, text, highlighted);
      dc.SelectFont(old);
    }
  }
  dc.SetTextColor(oldText);
  return true;
}

void CFasterListCtrl::DrawCell(CDC& dc, const Rect& rect, const std::string& text, bool) {
  Rect r = rect;  // the text is cut at the rectangle
  dc.DrawText(text, &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
}

void CFileListCtrl::DrawCell(CDC& dc, const Rect& rect, const std::string& text, bool highlighted) {
  if (text != "..") {
    CFasterListCtrl::DrawCell(dc, rect, text, highlighted);
    return;
  }
  const char* file = highlighted ? "res/filemanager/filereback2.bmp" : "res/filemanager/filereback.bmp";
  CBitmap picture = LoadDIBitmap(GetModuleDir() + file);
  if (picture.IsNull()) return;
  CDC src(picture);
  dc.BitBlt(rect.left - kCellInset, rect.top, kParentPictureWidth, rect.Height(), src, 0, 0);
}
