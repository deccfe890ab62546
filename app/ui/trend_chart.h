// One quantity over time as a step line on a dark dashed grid with axis numbers, a title, a
// caption and an X text. The background surface (grid, numbers, texts) is drawn by Prepare; the
// plot surface is a copy of it with the current line and is what the window shows. A screen
// updates a chart with ClearPlot, DrawSeries and Paint, in that order.
#pragma once
#include <memory>
#include <string>

#include "gui/dc.h"
#include "gui/static_control.h"

class CTrendChartCtrl : public gui::CStatic {
 public:
  CTrendChartCtrl();

  void ShowXScale(int show) { m_ShowXScale = show; }
  void ShowYScale(int show) { m_ShowYScale = show; }
  void ShowTitle(int show) { m_ShowTitle = show; }
  void ShowCaption(int show) { m_ShowCaption = show; }
  void ShowXText(int show) { m_ShowXText = show; }
  // Setters of the scales return the old value.
  int SetXMax(int value);
  // Sample intervals across the plot; the grid gets the smaller of n and 10 divisions.
  int SetXDivisions(int n);
  int SetXLabelCount(int n);  // grid divisions
  int SetYMax(int value);
  int SetYMin(int value);
  int SetYDivisions(int n);
  void SetLeftMargin(int pixels) { m_LeftBaseMargin = pixels; }
  void SetTopMargin(int pixels) { m_TopBaseMargin = pixels; }
  void SetTitle(const std::string& text) { m_Title = text; }
  void SetCaption(const std::string& text) { m_Caption = text; }
  void SetXText(const std::string& text) { m_XText = text; }
  void SetLineColor(gui::Color c) { m_LineColor = c; }
  void SetBackColor(gui::Color c) { m_BackColor = c; }
  void SetGridColor(gui::Color c) { m_GridColor = c; }
  void SetTextColor(gui::Color c) { m_TextColor = c; }

  // Draws the background surface and makes the plot surface from it; may be repeated.
  void Prepare();
  // Copies the background over the plot surface.
  void ClearPlot();
  // Draws `values` (oldest first) as a step line, the newest at the right edge. The newest value
  // shown is limited to the Y range in the caller's array.
  void DrawSeries(float* values, int count);
  // Copies the plot surface to (0, 0) of `dc`, or of the control's window when null.
  void Paint(gui::CDC* dc);

  int GetLeftMargin() const { return m_LeftMargin; }
  int GetBottomMargin() const { return m_BottomMargin; }
  int GetXDivisions() const { return m_XDivisions; }
  int GetGridDivisions() const { return m_GridDivisions; }
  // The plot surface (null before the first Prepare).
  const gui::CBitmap& GetPlotBitmap() const { return m_PlotBitmap; }

 protected:
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return true; }

 private:
  void ResetDefaults();
  void DrawBackground();
  void CreatePlotSurface();
  void DrawPolyline(float* values, int count, gui::Color color);

  int m_ShowXScale, m_ShowYScale, m_ShowTitle, m_ShowCaption, m_ShowXText;
  int m_XMax, m_XMin, m_XDivisions, m_GridDivisions;
  int m_YMax, m_YMin, m_YDivisions;
  int m_LeftBaseMargin, m_TopBaseMargin, m_RightMargin;
  int m_LeftMargin, m_BottomMargin;
  std::string m_Title, m_Caption, m_XText;
  gui::Color m_LineColor, m_BackColor, m_GridColor, m_TextColor;
  gui::CFont m_AxisFont, m_CaptionFont;
  gui::CBitmap m_BackBitmap, m_PlotBitmap;
  std::unique_ptr<gui::CDC> m_pBackDC, m_pPlotDC;
};
