// Static control: text or a bitmap, coloured by the parent's WM_CTLCOLOR answer.
#pragma once
#include "gui/window.h"

namespace gui {

constexpr uint32_t SS_LEFT = 0x0000;
constexpr uint32_t SS_CENTER = 0x0001;
constexpr uint32_t SS_RIGHT = 0x0002;
constexpr uint32_t SS_BITMAP = 0x000E;  // shows the bitmap given with SetBitmap
constexpr uint32_t SS_TYPEMASK = 0x001F;
constexpr uint32_t SS_NOTIFY = 0x0100;       // a click sends STN_CLICKED
constexpr uint32_t SS_CENTERIMAGE = 0x0200;  // text: one line, centred vertically

class CStatic : public CWnd {
 public:
  void SetBitmap(const CBitmap& bmp);
  const CBitmap& GetBitmap() const { return m_Bitmap; }
  const char* GetClassName() const override { return "STATIC"; }
  CtlColorKind GetCtlColorKind() const override { return CtlColorKind::Static; }
  // Without SS_NOTIFY a static takes no touches: they reach the window below it.
  bool IsTouchTransparent() const override { return (GetStyle() & SS_NOTIFY) == 0; }

 protected:
  void OnPaint(CDC& dc) override;
  void OnLButtonUp(Point p) override;
  Color GetBackgroundColor() const override;

 private:
  CBitmap m_Bitmap;
};

}  // namespace gui
