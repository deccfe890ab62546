// Chart of one day of interval values: a 24-hour time axis against a value axis, with curves of
// values stamped with their time of day. The grid picture (background, grid, axis labels, unit
// and title) is rebuilt by Redraw; the working picture is the grid picture plus the curves and
// is what the control paints.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ce/time.h"
#include "gui/dc.h"
#include "gui/static_control.h"

class CDayStatisticsCtrl : public gui::CStatic {
 public:
  static constexpr int kLineMode = 1;
  static constexpr int kPointMode = 2;

  CDayStatisticsCtrl();
  ~CDayStatisticsCtrl() override;

  // Creates both fonts, drops the pictures and sets the grid and text colours.
  void Init();
  void SetMax(float value) { m_Max = value; }
  void SetMin(float value) { m_Min = value; }
  void SetDivisions(int32_t n) { m_Divisions = n; }
  void SetUnit(const std::string& text) { m_Unit = text; }
  void SetTitle(const std::string& text) { m_Title = text; }
  void SetDrawMode(int32_t mode) { m_DrawMode = mode; }
  // Rebuilds the grid picture for the current scale and size, and the working picture from it.
  void Redraw();
  // Removes every curve from the working picture.
  void ClearPlot();
  // One curve of `count` points into the working picture. Values outside the scale are drawn on
  // its bound and replaced by it in `values`. A scale narrower than 0.1 first gets its maximum
  // raised by 10.
  void Plot(const SYSTEMTIME* times, float* values, int count, gui::Color color);
  // Copies the working picture to (0, 0) of `dc`, or of the control's window when null.
  void Present(gui::CDC* dc);

  float GetMax() const { return m_Max; }
  float GetMin() const { return m_Min; }
  int32_t GetDivisions() const { return m_Divisions; }
  int32_t GetDrawMode() const { return m_DrawMode; }
  const std::string& GetTitle() const { return m_Title; }
  const std::string& GetUnit() const { return m_Unit; }
  // The layout of the last Redraw.
  int32_t GetLeftMargin() const { return m_LeftMargin; }
  int32_t GetTopMargin() const { return m_TopMargin; }
  int32_t GetRightMargin() const { return m_RightMargin; }
  int32_t GetBottomMargin() const { return m_BottomMargin; }
  float GetPixelsPerHour() const { return m_PixelsPerHour; }
  const gui::CBitmap& GetGridPicture() const { return m_GridBitmap; }
  const gui::CBitmap& GetWorkingPicture() const { return m_WorkBitmap; }

 protected:
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return true; }
  void OnDestroy() override;

 private:
  void DrawValueAxis(gui::CDC& dc, int width, int height);
  void DrawHourAxis(gui::CDC& dc, int width, int height);
  void ReleasePictures();
  void ReleaseFonts();

  std::string m_Unit = "V";
  std::string m_Title = "统计";
  float m_Min = 0.0f;
  float m_Max = 100.0f;
  int32_t m_Divisions = 10;
  float m_PixelsPerHour = 0.0f;
  int32_t m_LeftMargin = 4;
  int32_t m_TopMargin = 4;
  int32_t m_RightMargin = 4;
  int32_t m_BottomMargin = 4;
  gui::Color m_GridColor = gui::Rgb(87, 87, 87);
  gui::Color m_TextColor = gui::Rgb(200, 200, 200);
  int32_t m_DrawMode = kLineMode;
  std::unique_ptr<gui::CDC> m_GridDC;
  gui::CBitmap m_GridBitmap;
  std::unique_ptr<gui::CDC> m_WorkDC;
  gui::CBitmap m_WorkBitmap;
  gui::CFont* m_AxisFont = nullptr;
  gui::CFont* m_TitleFont = nullptr;
};
