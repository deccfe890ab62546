// The review pages' lists (file list, event list): a skinned report list that the page lays out
// and whose cell texts the page gives on request.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>

#include "ui/faster_list_ctrl.h"
#include "gui/messages.h"

struct ReviewListColumn {
  const char* title;
  int width;
};

// Places the list at `place`, makes its scroll bars, sets the row height and a header of 32
// pixels, inserts the columns (centred, each header item on `header`) and the cell text colour.
void SetupReviewList(CFasterListCtrl& list, const gui::Rect& place, int rowHeight, const gui::CBitmap& header,
                     std::initializer_list<ReviewListColumn> columns);

// Answers a notification of the page's list: a double tap runs `open`; a text request gets
// `text(row, column, &cell)`, kept in `cell` until the next request (nothing filled in when `text`
// returns false). The result is 0. False for any other notification.
bool AnswerReviewListNotify(gui::NotifyHeader* hdr, gui::LRESULT* result, std::string* cell,
                            const std::function<void()>& open,
                            const std::function<bool(int row, int column, std::string* cell)>& text);
