// The phasor diagram of the basic values page: the voltage vectors U1-U3 at the full radius of
// a polar grid and the current vectors I1-I3 at 74 % of it, at their phase angles, each with its
// label, the angle references "0°", "120°", "240°" and the sign of the rotation. It shows
// directions only and keeps no values between frames. It draws on a background surface (grid,
// references, sign) and a composition surface (background plus vectors and labels) that each
// frame copies to the window.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "gui/dc.h"
#include "gui/static_control.h"

class CPhasorView : public gui::CStatic {
 public:
  static constexpr int kVectors = 6;  // U1, U2, U3, I1, I2, I3

  CPhasorView();
  ~CPhasorView() override;

  // Takes the client size and the circle box; the first call draws the grid and makes the
  // composition surface (later size changes do not redraw the grid).
  void Layout();
  // Phase Lk (1-3) shows or hides its voltage and current vectors and labels.
  void ShowPhaseL1(int32_t shown) { m_PhaseShown[0] = shown; }
  void ShowPhaseL2(int32_t shown) { m_PhaseShown[1] = shown; }
  void ShowPhaseL3(int32_t shown) { m_PhaseShown[2] = shown; }
  // 1: the angle follows each label and the margins widen (set before Layout).
  void SetValueLabels(int32_t on) { m_ValueLabels = on; }
  // 1: the clockwise rotation sign, 0 the anticlockwise one.
  void SetClockwise(int32_t on) { m_Clockwise = on; }
  // 1 when stored; 0 and nothing changes for an index outside 0-5.
  int32_t SetPhaseColor(gui::Color color, int32_t index);
  int32_t SetPhaseLabel(const std::string& label, int32_t index);

  // The angle references and the rotation sign on the background, copied to the composition.
  void PrepareFrame();
  // The vectors at `angles` (degrees, vector order) with their labels, copied to the window.
  void DrawPhasors(const float angles[kVectors]);

  // Where the last frame put each label; an empty rectangle for a label not drawn.
  const gui::Rect& GetLabelRect(int index) const { return m_LabelRects[size_t(index)]; }
  const gui::Rect& GetCircleBox() const { return m_CircleBox; }

 protected:
  void OnPaint(gui::CDC& dc) override;

 private:
  void DrawBackground();
  void DrawDegreeLabels();
  void DrawRotationSign();
  void DrawVector(int index, float angle);
  void DrawLabels(const float angles[kVectors]);
  void DrawLabelPass(int first, int second, const float angles[kVectors]);
  void DrawLabel(int index, const float angles[kVectors]);
  gui::Point LabelStart(int index, double angle) const;

  std::array<gui::Rect, kVectors> m_LabelRects{};
  gui::Rect m_CircleBox;
  int m_ClientWidth = 0;
  int m_ClientHeight = 0;
  gui::Rect m_ClientRect;
  std::unique_ptr<gui::CDC> m_pBackDC;
  gui::CBitmap m_BackBitmap;
  std::unique_ptr<gui::CDC> m_pFrameDC;
  gui::CBitmap m_FrameBitmap;
  int32_t m_BackgroundPending = 1;
  gui::Color m_BackColor = gui::Rgb(12, 14, 16);
  gui::Color m_GridColor = gui::Rgb(102, 102, 102);
  std::array<gui::Color, kVectors> m_Colors = {gui::Rgb(240, 240, 0), gui::Rgb(0, 240, 0), gui::Rgb(240, 0, 0),
                                               gui::Rgb(240, 240, 0), gui::Rgb(0, 240, 0), gui::Rgb(240, 0, 0)};
  std::array<std::string, kVectors> m_Labels = {"U1", "U2", "U3", "I1", "I2", "I3"};
  gui::CFont* m_pFont = nullptr;
  std::array<int32_t, 3> m_PhaseShown = {1, 1, 1};
  int32_t m_ValueLabels = 0;
  int32_t m_Clockwise = 1;
  std::array<gui::Point, kVectors> m_Tips{};
};
