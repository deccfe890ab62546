// Bar chart of one phase's harmonic spectrum: THD and orders 1 to 50 in percent of the
// fundamental on a fixed 0-100 % scale, with a cursor whose readout gives the selected order's
// values (or THD, TOHD and TEHD on the THD position) and value labels above orders 3, 5, 7, 9.
// The background layer (axes, grid, scale texts) is drawn by Prepare; the drawing layer is reset
// from it by RestoreBackground, receives DrawData and is copied to the window by Paint.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "gui/dc.h"
#include "gui/static_control.h"

class CHistogramCtrl : public gui::CStatic {
 public:
  // A box of the chart: the readout box (record 0, whose order is the cursor position) or the
  // value label of one order.
  struct LabelBox {
    gui::Rect rect;
    int32_t order = 0;
  };
  static constexpr int kOrders = 50;
  static constexpr int kPositions = kOrders + 1;  // THD and orders 1 to 50

  CHistogramCtrl();
  ~CHistogramCtrl() override;

  void Prepare();
  void RestoreBackground();
  // Arrays are indexed by order - 1. `current` 0 shows voltage values, 1 current values.
  void DrawData(const float* percent, const float* angle, const float* value, float thd, float frequency,
                int32_t current);
  // Copies the drawing layer to (0, 0) of `dc`, or of the control's window when null.
  void Paint(gui::CDC* dc);

  void CursorNext() { m_labelBox[0].order = (m_labelBox[0].order + 1) % kPositions; }
  void CursorPrev() { m_labelBox[0].order = (m_labelBox[0].order + kOrders) % kPositions; }
  void ShowCursor(int32_t show) { m_showCursor = show; }
  int32_t IsCursorShown() const { return m_showCursor; }
  void ShowScaleLabels(int32_t show) { m_showScale = show; }
  void ShowOrderLabels(int32_t show) { m_showOrders = show; }
  void ShowFrequency(int32_t show) { m_showFrequency = show; }
  void ShowTitle(int32_t show) { m_showTitle = show; }
  void SetTitle(const std::string& title) { m_title = title; }
  void SetFrequency(float hz);
  gui::Color SetBarColor(gui::Color color);
  gui::Color SetReadoutColor(gui::Color color);
  void SetVoltageUnit(const std::string& unit) { m_voltageUnit = unit; }
  void SetCurrentUnit(const std::string& unit) { m_currentUnit = unit; }

  // For the page and tests: the cursor position (0 THD, 1 to 50 the order), the boxes of the
  // last drawing, the measured layout and the drawing layer.
  int32_t GetCursor() const { return m_labelBox[0].order; }
  const LabelBox& GetLabelBox(int index) const { return m_labelBox[index]; }
  int32_t GetAxisX() const { return m_axisX; }
  int32_t GetBottomMargin() const { return m_bottomMargin; }
  const gui::CBitmap& GetDrawingBitmap() const { return m_drawBitmap; }

 protected:
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return true; }
  void OnDestroy() override;

 private:
  // The layout every drawing derives from the client size and the margins.
  struct Geometry {
    int W, H, A, M, T, B, P;
    float k, S, w1, w2;
    int y0;
    int Top(float v) const;
  };
  Geometry Measure() const;
  void DrawBackground();
  void DrawOrderAxis(gui::CDC& dc, const Geometry& g);
  void DrawBars(gui::CDC& dc, const Geometry& g, const float* percent, float thd);
  void DrawCursor(gui::CDC& dc, const Geometry& g, const float* percent, const float* angle, const float* value,
                  float thd, float frequency, int32_t current);
  void DrawValueLabels(gui::CDC& dc, const Geometry& g, const float* percent);
  std::string ReadoutText(const float* percent, const float* angle, const float* value, float thd, float frequency,
                          int32_t current) const;
  void ReleaseLayers();
  void ReleaseFonts();

  LabelBox m_labelBox[5];
  int32_t m_margin = 6;
  int32_t m_topMargin = 4;
  int32_t m_bottomMargin = 4;
  int32_t m_axisX = 4;
  int32_t m_showScale = 1;
  int32_t m_showOrders = 1;
  int32_t m_showFrequency = 1;
  int32_t m_showTitle = 0;
  int32_t m_showCursor = 1;
  std::string m_title = "Va";
  std::string m_frequencyText = "50hz";
  std::string m_currentUnit = "A";
  std::string m_voltageUnit = "V";
  gui::Color m_readoutColor = gui::Rgb(255, 0, 0);
  gui::Color m_barColor = gui::Rgb(255, 255, 0);
  gui::Color m_gridColor = gui::Rgb(53, 62, 64);
  gui::Color m_textColor = gui::Rgb(102, 102, 102);
  gui::CFont* m_smallFont = nullptr;
  gui::CFont* m_largeFont = nullptr;
  std::unique_ptr<gui::CDC> m_backDC;
  std::unique_ptr<gui::CDC> m_drawDC;
  gui::CBitmap m_backBitmap;
  gui::CBitmap m_drawBitmap;
};
