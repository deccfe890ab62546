#include "ui/picture_tree.h"

#include <algorithm>

#include "gui/dc.h"
#include "gui/desktop.h"
#include "ui/ui_resources.h"

CPictureTreeCtrl::CPictureTreeCtrl() {
  m_Items.push_back(std::make_unique<CPictureTreeItem>());
  m_pRoot = m_Items.front().get();
}

CPictureTreeCtrl::~CPictureTreeCtrl() {
  FreeItems();
  m_pListener = nullptr;
  m_Background.Release();
}

void CPictureTreeCtrl::SetListener(CNaviListener* listener) {
  if (listener) m_pListener = listener;
}

void CPictureTreeCtrl::SetBackground(const std::string& path, bool redraw) {
  m_Background = LoadDIBitmap(path);
  if (redraw) Invalidate(true);
}

CPictureTreeItem* CPictureTreeCtrl::NewItem(CPictureTreeItem* parent, int id, int flag, int height) {
  m_Items.push_back(std::make_unique<CPictureTreeItem>());
  CPictureTreeItem* item = m_Items.back().get();
  item->parent = parent;
  item->id = id;
  item->expanded = flag;
  item->state = flag ? CPictureTreeItem::kSelected : CPictureTreeItem::kNormal;
  item->height = height < 0 ? 40 : height;
  return item;
}

void CPictureTreeCtrl::LoadItemBitmaps(CPictureTreeItem* item, const std::string (&paths)[4]) {
  static constexpr int kStates[4] = {CPictureTreeItem::kNormal, CPictureTreeItem::kSelected, CPictureTreeItem::kCursor,
                                     CPictureTreeItem::kOpen};
  for (int i = 0; i < 4; ++i) {
    if (!paths[i].empty()) item->bitmaps.try_emplace(kStates[i], LoadDIBitmap(paths[i]));
  }
}

CPictureTreeItem* CPictureTreeCtrl::InsertItem(CPictureTreeItem* parent, int id, int flag, int height,
                                               const std::string& normal, const std::string& selected,
                                               const std::string& cursor, const std::string& open, bool redraw) {
  parent = Resolve(parent);
  if (!parent) return nullptr;
  CPictureTreeItem* item = NewItem(parent, id, flag, height);
  item->next = parent->firstChild;
  parent->firstChild = item;
  LoadItemBitmaps(item, {normal, selected, cursor, open});
  if (redraw) Invalidate(true);
  return item;
}

CPictureTreeItem* CPictureTreeCtrl::InsertItemAfter(CPictureTreeItem* after, int id, int flag, int height,
                                                    const std::string& normal, const std::string& selected,
                                                    const std::string& cursor, const std::string& open, bool redraw) {
  if (!after || after == PTI_ROOT || after == m_pRoot) return nullptr;
  CPictureTreeItem* item = NewItem(after->parent, id, flag, height);
  item->next = after->next;
  after->next = item;
  LoadItemBitmaps(item, {normal, selected, cursor, open});
  if (redraw) Invalidate(true);
  return item;
}

void CPictureTreeCtrl::DeleteItem(CPictureTreeItem* item, bool redraw) {
  item = Resolve(item);
  if (!item) return;
  // Collect the subtree (the root itself stays).
  std::vector<CPictureTreeItem*> doomed;
  std::vector<CPictureTreeItem*> pending{item->firstChild};
  while (!pending.empty()) {
    CPictureTreeItem* p = pending.back();
    pending.pop_back();
    for (; p; p = p->next) {
      doomed.push_back(p);
      pending.push_back(p->firstChild);
    }
  }
  if (item == m_pRoot) {
    m_pRoot->firstChild = nullptr;
  } else {
    doomed.push_back(item);
    CPictureTreeItem** link = &item->parent->firstChild;
    while (*link != item) link = &(*link)->next;
    *link = item->next;
  }
  auto isDoomed = [&](const CPictureTreeItem* p) { return std::find(doomed.begin(), doomed.end(), p) != doomed.end(); };
  if (isDoomed(m_pCursor)) m_pCursor = nullptr;
  if (isDoomed(m_pSelected)) m_pSelected = nullptr;
  std::erase_if(m_Items, [&](const std::unique_ptr<CPictureTreeItem>& p) { return isDoomed(p.get()); });
  if (redraw) Invalidate(true);
}

void CPictureTreeCtrl::ClearSiblingStates(CPictureTreeItem* item) {
  item = Resolve(item);
  if (!item || !item->parent) return;
  for (CPictureTreeItem* p = item->parent->firstChild; p; p = p->next) {
    if (p != item) p->state = CPictureTreeItem::kNormal;
  }
}

void CPictureTreeCtrl::Expand(CPictureTreeItem* item, int flag, bool redraw) {
  if (!item || item == PTI_ROOT || item == m_pRoot) return;
  item->expanded = flag;
  if (flag) {
    item->state = CPictureTreeItem::kOpen;
    for (CPictureTreeItem* p = item->parent->firstChild; p; p = p->next) {
      if (p != item) p->expanded = 0, p->state = CPictureTreeItem::kNormal;
    }
    if (item->firstChild) {
      item->firstChild->expanded = 0;
      for (CPictureTreeItem* p = item->firstChild->next; p; p = p->next)
        p->expanded = 0, p->state = CPictureTreeItem::kNormal;
    }
  } else {
    item->state = CPictureTreeItem::kSelected;
  }
  if (redraw) Invalidate(true);
}

bool CPictureTreeCtrl::SelectItem(int id) { return m_pRoot && SelectTreeItem(FindItem(m_pRoot->firstChild, id)); }

CPictureTreeItem* CPictureTreeCtrl::FindItem(CPictureTreeItem* start, int id) const {
  for (CPictureTreeItem* p = Resolve(start); p; p = p->next) {
    if (p->id == id) return p;
    if (p->expanded) {
      if (CPictureTreeItem* found = FindItem(p->firstChild, id)) return found;
    }
  }
  return nullptr;
}

CPictureTreeItem* CPictureTreeCtrl::HitTest(gui::Point point, CPictureTreeItem* start) const {
  for (CPictureTreeItem* p = Resolve(start); p; p = p->next) {
    if (p->rect.Contains(point)) return p;
    if (p->expanded) {
      if (CPictureTreeItem* found = HitTest(point, p->firstChild)) return found;
    }
  }
  return nullptr;
}

bool CPictureTreeCtrl::SelectTreeItem(CPictureTreeItem* item) {
  if (!item) return false;
  for (CPictureTreeItem* p = item->parent->firstChild; p; p = p->next) {
    if (p != item) p->expanded = 0, p->state = CPictureTreeItem::kNormal;
  }
  item->expanded = 0;
  if (CPictureTreeItem* first = item->firstChild) {
    for (CPictureTreeItem* p = first->next; p; p = p->next) p->expanded = 0, p->state = CPictureTreeItem::kNormal;
    first->expanded = 0;
    item->state = CPictureTreeItem::kOpen;
    first->state = CPictureTreeItem::kCursor;
    m_pCursor = first;
    item->expanded = 1;
  } else {
    item->state = CPictureTreeItem::kSelected;
    m_pCursor = item;
  }
  m_pSelected = item;
  if (m_pListener) m_pListener->OnItemClicked(item->id);
  Invalidate(true);
  return true;
}

void CPictureTreeCtrl::RestoreCursorState() {
  m_pCursor->state =
      (m_pCursor != m_pSelected && !m_pCursor->expanded) ? CPictureTreeItem::kNormal : CPictureTreeItem::kSelected;
  if (m_pSelected) KeepCursorInLevel();
}

void CPictureTreeCtrl::KeepCursorInLevel() {
  if (m_pSelected->expanded && m_pSelected->firstChild) {
    if (m_pCursor->parent != m_pSelected) m_pCursor = m_pSelected->firstChild;
  } else if (m_pCursor->parent != m_pSelected->parent) {
    m_pCursor = m_pSelected->parent->firstChild;
  }
}

void CPictureTreeCtrl::MoveCursor(bool up) {
  if (!m_pRoot) return;  // the window was destroyed
  if (m_pCursor) {
    RestoreCursorState();
  } else {
    m_pCursor = m_pSelected;
  }
  if (!m_pCursor) {
    m_pCursor = m_pRoot->firstChild;
  } else {
    CPictureTreeItem* first = m_pCursor->parent->firstChild;
    if (up) {
      CPictureTreeItem* prev = nullptr;  // previous sibling, or the last one from the first
      for (CPictureTreeItem* p = first; p; p = p->next) {
        if (p->next == m_pCursor || (m_pCursor == first && !p->next)) prev = p;
      }
      m_pCursor = prev ? prev : m_pCursor;
    } else {
      m_pCursor = m_pCursor->next ? m_pCursor->next : first;
    }
  }
  if (!m_pCursor) return;  // an empty tree
  m_pCursor->state = CPictureTreeItem::kCursor;
  Invalidate(true);
}

void CPictureTreeCtrl::OnKeyUp() { MoveCursor(true); }

void CPictureTreeCtrl::OnKeyDown() { MoveCursor(false); }

void CPictureTreeCtrl::OnKeyOk() {
  if (!m_pCursor) return;
  SelectItem(m_pCursor->id);
  if (!IsTopLevel(m_pCursor)) SetEditState(1);
}

void CPictureTreeCtrl::OnKeyCancel() {
  if (!m_pCursor) return;
  if (IsTopLevel(m_pCursor) && (!m_pSelected || IsTopLevel(m_pSelected))) return;
  CPictureTreeItem* before = m_pCursor;
  CPictureTreeItem* cursor;
  CPictureTreeItem* selected = m_pSelected;
  if (m_pSelected && m_pSelected->firstChild && m_pSelected->expanded) {
    cursor = m_pSelected;
  } else if (m_pSelected && !m_pSelected->firstChild) {
    cursor = selected = m_pSelected->parent;
  } else {
    cursor = m_pCursor->parent;
  }
  // The invisible root never carries the cursor or the selection.
  if (cursor == m_pRoot || selected == m_pRoot) return;
  m_pCursor = cursor;
  m_pSelected = selected;
  if (before != m_pCursor) before->state = CPictureTreeItem::kNormal;
  CollapseCursorItem();
  if (IsTopLevel(m_pCursor)) SetEditState(0);
  Invalidate(true);
}

void CPictureTreeCtrl::CollapseCursorItem() {
  m_pCursor->state = CPictureTreeItem::kCursor;
  m_pCursor->expanded = 0;
  if (m_pSelected && m_pSelected->parent == m_pCursor) m_pSelected = m_pCursor;
}

void CPictureTreeCtrl::OnSetKeyFocus() {
  if (!m_pCursor) return;
  m_pCursor->state = CPictureTreeItem::kCursor;
  Invalidate(false);
}

void CPictureTreeCtrl::OnKillKeyFocus() {
  if (!m_pCursor) return;
  m_pCursor->state = m_pCursor == m_pSelected ? CPictureTreeItem::kSelected : CPictureTreeItem::kNormal;
  Invalidate(false);
}

void CPictureTreeCtrl::ActivateMainWnd() const {
  if (gui::CWnd* mainWnd = gui::CWnd::FromHandle(m_hMainWnd)) {
    mainWnd->SetActiveWindow();
    mainWnd->SetFocus();
  }
}

bool CPictureTreeCtrl::PreTranslateMessage(gui::Msg& msg) {
  if (msg.message == gui::WM_KEYDOWN) {
    switch (msg.wParam) {
      case KEY_ESCAPE: return false;
      case KEY_BACK:
      case KEY_LEFT:
      case KEY_UP:
      case KEY_RIGHT:
      case KEY_DOWN:
      case KEY_SHORTCUT_0:
      case KEY_SHORTCUT_2:
      case KEY_SHORTCUT_6:
      case KEY_SHORTCUT_E:
        ActivateMainWnd();
        gui::PostMessage(m_hMainWnd, gui::WM_KEYDOWN, msg.wParam, 0);
        return true;
      default: break;
    }
  }
  return gui::CStatic::PreTranslateMessage(msg);
}

void CPictureTreeCtrl::OnLButtonUp(gui::Point p) {
  ActivateMainWnd();
  if (!m_pRoot || !m_pRoot->firstChild) return;
  CPictureTreeItem* item = HitTest(p, m_pRoot->firstChild);
  if (!item) return;
  if (!SelectItem(item->id)) {
    gui::CStatic::OnLButtonUp(p);
    return;
  }
  if (!IsTopLevel(m_pCursor)) SetEditState(1);
}

int CPictureTreeCtrl::DrawItem(gui::CDC& dc, CPictureTreeItem* item, int x, int y, const gui::Rect& client) {
  item->rect = {x, y, client.right - m_Margin, y + item->height};
  auto found = item->bitmaps.find(item->state);
  if (found != item->bitmaps.end() && !found->second.IsNull()) {
    gui::CDC picture(found->second);
    gui::Size size = found->second.GetSize();
    dc.StretchBlt(x, y, item->rect.Width(), item->height, picture, 0, 0, size.cx, size.cy);
  } else {
    dc.FillSolidRect(item->rect, gui::Rgb(255, 255, 255));
  }
  if (!item->firstChild && !item->next) return item->height;
  int below = 0;
  if (item->expanded && item->firstChild)
    below = DrawItem(dc, item->firstChild, x + m_Indent, y + item->height, client);
  if (item->next) {
    int gap = IsTopLevel(item) ? 1 : 0;
    below += DrawItem(dc, item->next, x, y + item->height + below + gap, client);
  }
  return below + item->height;
}

void CPictureTreeCtrl::OnPaint(gui::CDC& dc) {
  gui::Rect client = GetClientRect();
  gui::CBitmap image;
  if (!image.Create(client.Width(), client.Height())) return;
  gui::CDC memory(image);
  memory.FillSolidRect(client, gui::Rgb(255, 255, 255));
  int total = 0;
  if (m_pRoot && m_pRoot->firstChild)
    total = DrawItem(memory, m_pRoot->firstChild, client.left + m_Indent, m_Margin, client);
  if (!m_Background.IsNull()) {
    gui::CDC picture(m_Background);
    gui::Size size = m_Background.GetSize();
    memory.StretchBlt(0, total + 8, client.Width(), client.Height(), picture, 0, 0, size.cx, size.cy);
  }
  dc.BitBlt(0, 0, client.Width(), client.Height(), memory, 0, 0);
}

void CPictureTreeCtrl::FreeItems() {
  m_Items.clear();
  m_pRoot = m_pCursor = m_pSelected = nullptr;
}

void CPictureTreeCtrl::OnDestroy() {
  FreeItems();
  gui::CStatic::OnDestroy();
}
