// The picture navigation tree: a column of picture items (one bitmap per item state) that the
// operator walks with the front-panel keys or taps; choosing an item tells the listener its id.
// It is a static control subclassed by its owner and a key target of the main window.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/static_control.h"
#include "ui/key_event.h"
#include "ui/navi_listener.h"

struct CPictureTreeItem {
  // Item states, each with its own bitmap.
  static constexpr int kNormal = 1;
  static constexpr int kSelected = 2;  // selected item without children (the open page)
  static constexpr int kCursor = 4;    // key cursor
  static constexpr int kOpen = 8;      // selected item with children, shown open

  gui::Rect rect;  // where the last paint drew it (hit testing)
  int expanded = 1;
  int height = 40;
  int id = -1;
  int state = kNormal;
  std::map<int, gui::CBitmap> bitmaps;  // by state; a null entry when the file did not load
  CPictureTreeItem* parent = nullptr;
  CPictureTreeItem* next = nullptr;
  CPictureTreeItem* firstChild = nullptr;
};

// Stands for the invisible root item wherever the tree takes an item.
inline CPictureTreeItem* const PTI_ROOT = reinterpret_cast<CPictureTreeItem*>(uintptr_t(0xFFFF0000u));

class CPictureTreeCtrl : public gui::CStatic, public CkeyEvent {
 public:
  CPictureTreeCtrl();
  ~CPictureTreeCtrl() override;
  // Takes touches whatever its style.
  bool IsTouchTransparent() const override { return false; }

  void SetMainWnd(gui::WindowHandle mainWnd) { m_hMainWnd = mainWnd; }
  // A null listener leaves the stored one unchanged.
  void SetListener(CNaviListener* listener);
  // Loads the picture drawn below the items (none when it cannot be loaded).
  void SetBackground(const std::string& path, bool redraw);

  // Adds an item as the FIRST child of `parent` (PTI_ROOT: top level) with the bitmaps of the
  // states normal, selected, cursor and open (empty paths: none). A non-zero `flag` opens it and
  // marks it selected; a negative height means 40. Null when `parent` is null.
  CPictureTreeItem* InsertItem(CPictureTreeItem* parent, int id, int flag, int height, const std::string& normal,
                               const std::string& selected, const std::string& cursor, const std::string& open,
                               bool redraw);
  // The same, linked right after `after` under the same parent.
  CPictureTreeItem* InsertItemAfter(CPictureTreeItem* after, int id, int flag, int height, const std::string& normal,
                                    const std::string& selected, const std::string& cursor, const std::string& open,
                                    bool redraw);
  // Removes and frees `item` with its subtree; PTI_ROOT clears everything below the root.
  void DeleteItem(CPictureTreeItem* item, bool redraw);
  // Opens (state open, siblings and children reset as selection does) or closes (state
  // selected) an item.
  void Expand(CPictureTreeItem* item, int flag, bool redraw);
  // Sets every sibling of `item` but itself to the normal state.
  void ClearSiblingStates(CPictureTreeItem* item);

  // Selects the visible item with `id`; FALSE (nothing changed) when no visible item has it.
  bool SelectItem(int id);
  // Depth-first from `start` (itself, its children when open, its next siblings): the first
  // item with `id` / whose last drawn rectangle holds `point`, or null.
  CPictureTreeItem* FindItem(CPictureTreeItem* start, int id) const;
  CPictureTreeItem* HitTest(gui::Point point, CPictureTreeItem* start) const;

  CPictureTreeItem* GetRootItem() const { return m_pRoot; }
  CPictureTreeItem* GetCursorItem() const { return m_pCursor; }
  CPictureTreeItem* GetSelectedItem() const { return m_pSelected; }

  // Key target: up, down, OK and back are the tree's own; left and right keep the defaults.
  void OnKeyUp() override;
  void OnKeyDown() override;
  void OnKeyOk() override;
  void OnKeyCancel() override;
  void OnSetKeyFocus() override;
  void OnKillKeyFocus() override;

  // Escape passes untouched; back, the arrows and the shortcut keys go to the main window.
  bool PreTranslateMessage(gui::Msg& msg) override;

 protected:
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return true; }
  void OnLButtonUp(gui::Point p) override;
  void OnDestroy() override;
  // The window's key messages keep their handlers beside the key target's.
  using gui::CStatic::OnKeyDown;
  using gui::CStatic::OnKeyUp;

 private:
  CPictureTreeItem* NewItem(CPictureTreeItem* parent, int id, int flag, int height);
  static void LoadItemBitmaps(CPictureTreeItem* item, const std::string (&paths)[4]);
  int DrawItem(gui::CDC& dc, CPictureTreeItem* item, int x, int y, const gui::Rect& client);
  bool SelectTreeItem(CPictureTreeItem* item);
  void RestoreCursorState();
  void KeepCursorInLevel();
  void CollapseCursorItem();
  void MoveCursor(bool up);
  bool IsTopLevel(const CPictureTreeItem* item) const { return item && item->parent == m_pRoot; }
  void ActivateMainWnd() const;
  CPictureTreeItem* Resolve(CPictureTreeItem* item) const { return item == PTI_ROOT ? m_pRoot : item; }
  void FreeItems();

  gui::WindowHandle m_hMainWnd = 0;
  std::vector<std::unique_ptr<CPictureTreeItem>> m_Items;  // creation order, the root first
  CPictureTreeItem* m_pRoot = nullptr;
  CPictureTreeItem* m_pCursor = nullptr;
  CPictureTreeItem* m_pSelected = nullptr;
  int m_Indent = 0;
  int m_Margin = 0;
  CNaviListener* m_pListener = nullptr;
  gui::CBitmap m_Background;
};
