// One measured value as centred amber text in a small dark box with a thin border.
#pragma once
#include <string>

#include "gui/static_control.h"

class CLedStaticCtrl : public gui::CStatic {
 public:
  CLedStaticCtrl();

  // Replaces the text; repaints the whole control without erasing.
  void SetText(const std::string& text);
  // Shows `value` formatted "%6.<decimals>f" (right-aligned in six characters, never cut).
  void SetValue(float value, int decimals);
  void SetBorderColor(gui::Color color) { m_BorderColor = color; }

  const std::string& GetText() const { return m_Text; }

 protected:
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return true; }
  void OnDestroy() override;

 private:
  std::string m_Text;
  gui::Color m_FillColor = gui::Rgb(28, 33, 36);
  gui::Color m_BorderColor = gui::Rgb(53, 62, 64);
  gui::Color m_TextColor = gui::Rgb(255, 204, 0);
  gui::CFont m_Font;
};
