// Power page: active, reactive and apparent power and the power factor, as totals and per phase,
// in four shaded blocks of four displays. Refreshed on every new record while visible.
#pragma once
#include <memory>
#include <string>

#include "ui/base_dialog.h"
#include "gui/gdi.h"
#include "ui/led_static.h"
#include "screens/live/screen_data.h"

constexpr int IDD_POWER_AND_ENERGE_DLG = 267;

class CPowerAndEnergeDlg : public CBaseDialog {
 public:
  // Rows: 0 total, 1..3 L1..L3. Quantities: 0 active, 1 reactive, 2 apparent.
  static constexpr int kRows = 4;
  static constexpr int kQuantities = 3;

  explicit CPowerAndEnergeDlg(gui::CWnd* parent = nullptr);
  ~CPowerAndEnergeDlg() override;

  // Keeps the shared record and the main window, sets the base units and lays the page out.
  void Init(const ValueScreenData* data);
  void OnDataUpdate() override;

  const std::string& GetUnit(int quantity, int row) const { return m_Units[quantity][row]; }

 protected:
  bool OnInitDialog() override;
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return false; }
  void OnDestroy() override;

 private:
  void DoDataExchange();
  void InitUnits();
  void Layout();
  void DrawBackground();
  void ReleaseBackground();
  void DrawUnits(gui::CDC& dc) const;
  // The power of `quantity` in `row` scaled to its unit, which becomes the row's unit.
  float ScaleToUnit(int quantity, int row);
  CLedStaticCtrl& Display(int quantity, int row);

  SharedRecord m_Source;
  std::unique_ptr<MeasureRecord> m_pRecord;  // the copy a refresh reads
  CLedStaticCtrl m_ActivePower[kRows];
  CLedStaticCtrl m_ReactivePower[kRows];
  CLedStaticCtrl m_ApparentPower[kRows];
  CLedStaticCtrl m_PowerFactor[kRows];
  std::string m_Units[kQuantities][kRows];
  gui::CBitmap m_Background;
};
