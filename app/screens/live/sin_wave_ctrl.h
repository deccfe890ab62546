// The real-time waveform plot of the live waveform page: up to three sampled curves of one
// quantity over a dark grid with a labelled vertical axis, each curve's r.m.s. value in its
// colour, optionally the deviation of a voltage from its nominal value and the frequency. It
// draws through two off-screen layers: the background (grid and labels, drawn by Redraw) and
// the drawing layer (a copy of the background with the curves and texts), copied to the screen.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "gui/dc.h"
#include "gui/static_control.h"

class CSinWaveCtrl : public gui::CStatic {
 public:
  CSinWaveCtrl();
  ~CSinWaveCtrl() override;

  // Setters store and draw nothing: layout, scale, unit, title and flags show at the next
  // Redraw, frequency and nominal value at the next curve.
  void SetColumns(int32_t columns) { m_Columns = columns; }
  // A full scale below twice the step takes the step 1.
  void SetScale(float fullScale, int32_t step);
  void ShowScaleLabel(int32_t show) { m_ScaleShown = show; }
  void ShowTitle(int32_t show) { m_TitleShown = show; }
  void ShowFrequency(int32_t show) { m_FrequencyShown = show; }
  void SetTitle(const std::string& title) { m_Title = title; }
  void SetUnit(const std::string& unit) { m_Unit = unit; }
  void SetValueDivisor(float divisor) { m_ValueDivisor = divisor; }
  void SetMultiCurve(int32_t several) { m_SeveralCurves = several; }
  void SetNominal(float nominal) { m_Nominal = nominal; }
  void SetFrequency(float hz) { m_Frequency = hz; }

  // Draws the background (the full scale moves up to the next step), rebuilds the drawing
  // layer from it and invalidates the window.
  void Redraw();
  // The drawing layer back to the bare background.
  void ClearWave();
  // One curve of `count` samples (display units x divisor) with its value text; nothing for
  // fewer than two samples or a phase outside 1-3.
  void DrawWave(const float* samples, int32_t count, float rms, int32_t phase, int32_t decimals);
  // Copies the drawing layer to `dc` at (0, 0), or to the window when `dc` is null.
  void ShowWave(gui::CDC* dc = nullptr);
  // Frees the font and both layers.
  void Release();

  // The full scale as the last background drawing rounded it, and where the plot area starts.
  float GetFullScale() const { return m_FullScale; }
  int GetPlotLeft() const { return m_PlotLeft; }

 protected:
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC& dc) override;
  // A static control without notification lets taps through to its page.
  void OnLButtonUp(gui::Point p) override;

 private:
  void DrawBackground();
  void DrawGrid(gui::CDC& dc, int w, int h, float columnWidth, float rowHeight);
  void DrawLabels(gui::CDC& dc, int w, int h, float rowHeight, int labelHeight);
  void DrawCurve(const float* samples, int32_t count, gui::Color color);
  void DrawTexts(float rms, int32_t phase, int32_t decimals, gui::Color color);
  void FreeLayers();

  int32_t m_Columns = 4;
  int32_t m_HMargin = 4;
  int32_t m_VMargin = 4;
  int32_t m_PlotLeft = 4;
  gui::Color m_MinorColor = gui::Rgb(53, 62, 64);
  gui::Color m_MajorColor = gui::Rgb(87, 87, 87);
  std::map<int32_t, gui::Color> m_CurveColors = {
      {1, gui::Rgb(240, 240, 0)}, {2, gui::Rgb(0, 240, 0)}, {3, gui::Rgb(240, 0, 0)}};
  int32_t m_TitleShown = 0;
  int32_t m_FrequencyShown = 0;
  int32_t m_ScaleShown = 0;
  float m_Frequency = 0.0f;
  std::string m_Title;
  float m_FullScale = 1.0f;
  std::string m_Unit = "V";
  int32_t m_ScaleStep = 50;
  float m_ValueDivisor = 1.0f;
  int32_t m_SeveralCurves = 1;
  float m_Nominal = 220.0f;
  std::unique_ptr<gui::CDC> m_pBackDC;
  std::unique_ptr<gui::CDC> m_pDrawDC;
  gui::CBitmap m_BackBitmap;
  gui::CBitmap m_DrawBitmap;
  gui::CFont* m_pFont = nullptr;
};
