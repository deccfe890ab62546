// A memory context over a rectangle of a target context: drawing uses the target's coordinates
// and lands in a bitmap of the rectangle's size, which is copied to the same place on the target
// when the context is destroyed.
#pragma once
#include "gui/dc.h"

class COffscreenDC : public gui::CDC {
 public:
  COffscreenDC(gui::CDC& target, const gui::Rect& rect);
  ~COffscreenDC();
  COffscreenDC(const COffscreenDC&) = delete;
  COffscreenDC& operator=(const COffscreenDC&) = delete;

 private:
  gui::CDC& m_Target;
  gui::Rect m_Rect;
  gui::CBitmap m_Bitmap;
};
