// The skinned scroll bars: static-control children that draw themselves off-screen, send
// WM_HSCROLL / WM_VSCROLL steps to a target window and repeat a step while an arrow is held.
// CSkinHScrollBar and CSkinVScrollBar serve the skinned list control and are drawn from bitmap
// files; CListBoxScrollBar serves the drop-down list and is drawn in the drop-down box's colours.
#pragma once
#include <cstdint>

#include "gui/listview.h"
#include "gui/static_control.h"

// Style and identifier the owners create every bar with.
constexpr uint32_t SKIN_SCROLLBAR_STYLE = 0x50020100;  // WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOTIFY
constexpr int SKIN_SCROLLBAR_ID = 0xFFFF;

// What the three bars share: the press, hold and release handling and the stored position.
class CSkinScrollBarBase : public gui::CStatic {
 public:
  // Timer ids: the delay before auto-repeat (250 ms) and the auto-repeat itself (50 ms).
  static constexpr uintptr_t kRepeatTimer = 1;
  static constexpr uintptr_t kDelayTimer = 2;
  static constexpr uint32_t kRepeatMs = 50;
  static constexpr uint32_t kDelayMs = 250;
  // Takes touches whatever its style.
  bool IsTouchTransparent() const override { return false; }

  gui::CWnd* GetTargetWnd() const { return m_Target; }
  int GetThumbOffset() const { return m_ThumbOffset; }
  double GetPixelsPerUnit() const { return m_PixelsPerUnit; }
  // The stored position and range: a position above the range becomes the range, a negative one
  // 0. Does not draw.
  void SetPosition(double position, double range);
  double GetPosition() const { return m_Position; }
  double GetRange() const { return m_Range; }
  // Recomputes the thumb and draws the bar.
  void UpdateThumb();

 protected:
  struct HitRects {
    gui::Rect back;     // left or up arrow
    gui::Rect forward;  // right or down arrow
    gui::Rect thumb;
  };
  explicit CSkinScrollBarBase(int thumbOffset) : m_ThumbOffset(thumbOffset) {}
  void SetTargetWnd(gui::CWnd* target) { m_Target = target; }
  // Sends one scroll step (SB_* code) to the target, then updates the thumb.
  void Step(uint16_t code);
  void Redraw();

  virtual bool IsVertical() const = 0;
  virtual HitRects PressRects() const = 0;
  virtual HitRects ReleaseRects() const = 0;
  virtual void ComputeThumb() = 0;
  virtual void Draw(gui::CDC& dc) = 0;

  void OnLButtonDown(gui::Point p) override;
  void OnLButtonUp(gui::Point p) override;
  void OnTimer(uintptr_t id) override;
  bool OnEraseBkgnd(gui::CDC&) override { return true; }

  gui::CWnd* m_Target = nullptr;
  bool m_BackPressed = false;
  bool m_ForwardPressed = false;
  bool m_Grabbed = false;
  int m_ThumbOffset;
  double m_PixelsPerUnit = 0;
  double m_Position = 0;
  double m_Range = 0;
};

// Horizontal bar of the skinned list: the thumb follows the list's horizontal scroll position.
class CSkinHScrollBar : public CSkinScrollBarBase {
 public:
  CSkinHScrollBar() : CSkinScrollBarBase(25) {}
  void SetTarget(gui::CListCtrl* list) {
    m_List = list;
    SetTargetWnd(list);
  }
  void LineLeft() { Step(gui::SB_LINEUP); }
  void LineRight() { Step(gui::SB_LINEDOWN); }
  void PageLeft() { Step(gui::SB_PAGEUP); }
  void PageRight() { Step(gui::SB_PAGEDOWN); }

 protected:
  bool IsVertical() const override { return false; }
  HitRects PressRects() const override;
  HitRects ReleaseRects() const override;
  void ComputeThumb() override;
  void Draw(gui::CDC& dc) override;
  void OnPaint(gui::CDC& dc) override { Draw(dc); }
  void OnMouseMove(gui::Point p) override;
  void OnLButtonUp(gui::Point p) override;

 private:
  void ClampThumb();
  gui::CListCtrl* m_List = nullptr;
  bool m_Dragging = false;
};

// What the two vertical bars share: their steps and hit rectangles.
class CVerticalScrollBar : public CSkinScrollBarBase {
 public:
  void LineUp() { Step(gui::SB_LINEUP); }
  void LineDown() { Step(gui::SB_LINEDOWN); }
  void PageUp() { Step(gui::SB_PAGEUP); }
  void PageDown() { Step(gui::SB_PAGEDOWN); }
  const gui::CBitmap& GetBackBuffer() const { return m_BackDc.GetBitmap(); }

 protected:
  using CSkinScrollBarBase::CSkinScrollBarBase;
  bool IsVertical() const override { return true; }
  HitRects PressRects() const override;
  HitRects ReleaseRects() const override;
  // Makes a w x h bitmap and selects it into the back buffer's context; false when it cannot be
  // made. Both are released with the bar.
  bool MakeBackBuffer(int w, int h);

 private:
  gui::CDC m_BackDc;
};

// Vertical bar of the skinned list: the thumb follows the stored position and range; dragging
// scrolls the list by whole rows.
class CSkinVScrollBar : public CVerticalScrollBar {
 public:
  CSkinVScrollBar() : CVerticalScrollBar(36) {}
  void SetTarget(gui::CListCtrl* list) {
    m_List = list;
    SetTargetWnd(list);
  }
  bool CreateBackBuffer() { return MakeBackBuffer(525, 480); }

 protected:
  void ComputeThumb() override;
  void Draw(gui::CDC& dc) override;
  void OnPaint(gui::CDC& dc) override { Draw(dc); }
  void OnMouseMove(gui::Point p) override;

 private:
  void ClampThumb();
  gui::CListCtrl* m_List = nullptr;
  int m_HasHorizontal = 0;
};

enum class ArrowDirection { Up, Down, Left, Right };

// Vertical bar of the drop-down list, drawn in five colours with triangle arrows; its thumb
// length follows the range and it cannot be dragged.
class CListBoxScrollBar : public CVerticalScrollBar {
 public:
  CListBoxScrollBar() : CVerticalScrollBar(32) {}
  void SetTarget(gui::CWnd* target) { SetTargetWnd(target); }
  bool CreateBackBuffer() { return MakeBackBuffer(500, 500); }
  // Track, arrow triangle, thumb, arrow button and a fifth colour that is kept but not drawn.
  void SetColors(gui::Color track, gui::Color arrow, gui::Color thumb, gui::Color button, gui::Color spare);
  int GetThumbLength() const { return m_ThumbLength; }
  // Fills `rect` with `button` and draws a filled triangle pointing `direction` in `triangle`.
  static void DrawArrow(gui::CDC& dc, const gui::Rect& rect, ArrowDirection direction, gui::Color triangle,
                        gui::Color button);

 protected:
  void ComputeThumb() override;
  void Draw(gui::CDC& dc) override;
  void OnPaint(gui::CDC& dc) override;

 private:
  void ClampThumb();
  int m_ThumbLength = 16;
  gui::Color m_Track, m_Arrow, m_Thumb, m_Button, m_Spare;
};
