// The standard push button of the dark skin: a flat skin button whose face is an 8-bit shaded
// image computed once from its size, shown lighter while hovered or highlighted.
#pragma once
#include "ui/packed_dib.h"
#include "ui/skin_button.h"

// The shared pseudo-random generator of the shading grain (values 0 to 32767). The buttons never
// seed it; tests do, to get a repeatable grain.
int ShadeRand();
void SeedShadeRand(uint32_t seed);

class CGradientButton : public CSkinButton {
 public:
  // Builds the normal and the highlighted image from the button's current size. Type 6 is the
  // soft bump of the screens; granularity 0-255 is the grain's amplitude; the highlighted image
  // is tinted `highlightPercent` towards the light colour, both `tintPercent` towards `tint`.
  void SetGradient(int type, int granularity, int highlightPercent, int tintPercent, gui::Color tint);
  // Hover and pressed on / off without a redraw (the caller repaints).
  void SetHighlight() { m_Hover = m_Pressed = 1; }
  void ClearHighlight() { m_Hover = m_Pressed = 0; }
  void SetLightColor(gui::Color c) { m_Light = c; }
  void SetMidColor(gui::Color c) { m_Mid = c; }
  void SetDarkColor(gui::Color c) { m_Dark = c; }

  const CPackedDib& NormalImage() const { return m_Normal; }
  const CPackedDib& HighlightImage() const { return m_Highlight; }

 protected:
  void PaintFace(gui::CDC& dc, const gui::Rect& r) override;

 private:
  CPackedDib m_Normal;
  CPackedDib m_Highlight;
  gui::Color m_Light = gui::Rgb(255, 255, 255);
  gui::Color m_Mid = gui::Rgb(204, 204, 204);
  gui::Color m_Dark = gui::Rgb(153, 153, 153);
};

// The shading of the standard button (type 6, granularity 8, highlight 10 %, tint 15 % black).
inline void ApplyStandardGradient(CGradientButton& button) { button.SetGradient(6, 8, 10, 15, gui::Rgb(0, 0, 0)); }
