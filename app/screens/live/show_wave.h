// General x/y plot: a framed plot area with dashed horizontal grid lines, axis labels, a title,
// an optional caption and corner text, and any number of curves or bar series drawn into it.
// Drawing goes through three off-screen layers: the window layer (background, labels, texts),
// the grid layer (plot area: frame and grid) and the curve layer (a copy of the grid layer with
// the curves on it). Curves accumulate until the axes, the zoom or the size change.
// An axis whose range is empty, inverted or not finite gets no labels, no grid and no curves; a
// label or grid step of 0 or less leaves out those labels or grid lines.
#pragma once
#include <string>

#include "gui/static_control.h"

class CShowWave : public gui::CStatic {
 public:
  // Longest stored texts in UTF-16 units; longer texts are cut at a character boundary.
  static constexpr size_t kMaxTextUnits = 63;
  static constexpr size_t kMaxUnitUnits = 7;

  CShowWave();
  ~CShowWave() override;

  // Stores the axes (a null unit keeps its previous text), sets the zoom to 1, rebuilds all
  // layers (removing every curve) and repaints. Returns 1.
  int SetAxes(float xMin, float xMax, float xGridStep, float xLabelStep, float yMin, float yMax, float yGridStep,
              float yLabelStep, int xLabelsShown, int yLabelsShown, const char* xUnit = nullptr,
              const char* yUnit = nullptr);
  // The texts; each marks its text shown and redraws the window layer unless layout is pending.
  void SetTitle(const std::string& text);
  void SetCaption(const std::string& text);
  void SetCornerText(const std::string& text);
  // Moves the window in its parent, computes the layout and rebuilds all three layers.
  void Reposition(int x, int y, int width, int height, bool repaint = true);
  void Reposition(const gui::Rect& rect, bool repaint = true);

  // One polyline over the x range times the zoom, in the curve colour or `color`.
  int DrawCurve(const float* samples, int count);
  int DrawCurve(const float* samples, int count, gui::Color color);
  // One polyline spread evenly from `xFrom` to `xTo` (axis units); each pixel column keeps at most
  // two points. Nothing with fewer than two samples. Returns 0.
  int DrawCurveInRange(const float* samples, int count, float xFrom, float xTo, gui::Color color);
  // One 3-pixel bar per sample, from the bottom up, over the x range times the zoom. Returns 0.
  int DrawBars(const float* samples, int count);
  int DrawBars(const float* samples, int count, gui::Color color);
  // Copies the grid layer over the curve layer.
  void ClearCurves();
  // Copies the curve layer onto `dc` (a client-area context) at the plot area.
  void ShowCurves(gui::CDC& dc);
  // Magnifies the vertical range by `factor` against the axes saved before the first zoom; 1
  // restores them. 0 (nothing changed) for a factor of 0 or less, else 1.
  int SetZoom(float factor);
  // Grows the window so that the plot area divides evenly into grid steps.
  void FitToGrid();

  // The plot area in client coordinates (right and bottom outside).
  gui::Rect GetPlotRect() const { return {m_PlotLeft, m_PlotTop, m_PlotRight, m_PlotBottom}; }
  const std::string& GetTitle() const { return m_Title; }
  float GetZoom() const { return m_Zoom; }
  float GetYMin() const { return m_YMin; }
  float GetYMax() const { return m_YMax; }
  float GetYGridStep() const { return m_YGridStep; }
  float GetYLabelStep() const { return m_YLabelStep; }
  float GetXGridStep() const { return m_XGridStep; }
  // The layers (null bitmaps while they have no size).
  const gui::CBitmap& GetCurveLayer() const { return m_CurveBitmap; }
  const gui::CBitmap& GetWindowLayer() const { return m_WindowBitmap; }

 protected:
  int OnCreate() override;
  void OnSize(int cx, int cy) override;
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return true; }
  void OnDestroy() override;

 private:
  void ComputeLayout();
  void RebuildLayers();
  void DrawWindowLayer();
  void DrawYLabels(gui::CDC& dc);
  void DrawXLabels(gui::CDC& dc);
  void DrawGridLayer();
  void BuildCurveLayer();
  void ReleaseLayers();
  int PlotWidth() const { return m_PlotRight - m_PlotLeft; }
  int PlotHeight() const { return m_PlotBottom - m_PlotTop; }
  bool CanPlot() const;

  int m_LayoutPending = 1;
  int m_Width = 0;
  int m_Height = 0;
  int m_PlotLeft = 0;
  int m_PlotRight = 0;
  int m_PlotBottom = 0;
  int m_PlotTop = 0;
  float m_SavedX[4] = {};
  float m_XMin = 0.0f;
  float m_XMax = 1024.0f;
  float m_XGridStep = 32.0f;
  float m_XLabelStep = 64.0f;
  float m_SavedY[4] = {};
  float m_YMin = -240.0f;
  float m_YMax = 240.0f;
  float m_YGridStep = 40.0f;
  float m_YLabelStep = 120.0f;
  gui::Rect m_ClientRect;
  gui::Color m_GridColor = gui::Rgb(53, 62, 64);
  gui::Color m_CurveColor = gui::Rgb(255, 255, 0);
  gui::Color m_LabelColor = gui::Rgb(255, 255, 255);
  gui::CDC m_WindowLayer;
  gui::CDC m_GridLayer;
  gui::CDC m_CurveLayer;
  gui::CBitmap m_WindowBitmap;
  gui::CBitmap m_GridBitmap;
  gui::CBitmap m_CurveBitmap;
  float m_Zoom = 1.0f;
  int m_XLabelsShown = 1;
  int m_YLabelsShown = 1;
  int m_TitleShown = 1;
  std::string m_Title;
  int m_CaptionShown = 0;
  std::string m_Caption;
  int m_CornerShown = 0;
  std::string m_CornerText;
  std::string m_XUnit;
  std::string m_YUnit;
};
