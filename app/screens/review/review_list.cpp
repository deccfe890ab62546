#include "screens/review/review_list.h"

namespace {
constexpr int kHeaderHeight = 32;
constexpr gui::Color kCellTextColor = gui::Rgb(130, 140, 176);
}  // namespace

void SetupReviewList(CFasterListCtrl& list, const gui::Rect& place, int rowHeight, const gui::CBitmap& header,
                     std::initializer_list<ReviewListColumn> columns) {
  list.MoveWindow(place);
  list.CreateScrollBars();
  list.SetItemHeight(rowHeight);
  list.SetHeaderHeight(kHeaderHeight);
  int index = 0;
  for (const ReviewListColumn& column : columns) list.InsertColumn(index++, header, column.title, column.width);
  list.SetTextColor(kCellTextColor);
}

bool AnswerReviewListNotify(gui::NotifyHeader* hdr, gui::LRESULT* result, std::string* cell,
                            const std::function<void()>& open,
                            const std::function<bool(int row, int column, std::string* cell)>& text) {
  if (hdr->code == gui::NM_DBLCLK) {
    open();
    *result = 0;
    return true;
  }
  if (hdr->code != gui::LVN_GETDISPINFO) return false;
  auto* info = reinterpret_cast<gui::ListViewDispInfo*>(hdr);
  *result = 0;
  if (text(info->item, info->subItem, cell)) info->text = cell->c_str();
  return true;
}
