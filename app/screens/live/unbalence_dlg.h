// Unbalance page: the sequence components of the voltages and currents with the four unbalance
// factors as values (view 1), or the unbalance factors of the last 201 records as trends
// (view 0). Shown only for three-phase wiring.
#pragma once
#include <cstdint>
#include <memory>

#include "ui/base_dialog.h"
#include "ui/led_static.h"
#include "screens/live/rolling_history.h"
#include "screens/live/screen_data.h"
#include "ui/trend_chart.h"

constexpr int IDD_UNBALENCE_DLG = 264;

class CUnbalenceDlg : public CBaseDialog {
 public:
  static constexpr int kHistoryLength = 201;
  using History = CRollingHistory<kHistoryLength>;

  explicit CUnbalenceDlg(gui::CWnd* parent = nullptr);
  ~CUnbalenceDlg() override;

  // Lays the page out, sets the main window and keeps the shared record.
  void Init(const ValueScreenData* data);
  // 1: the ten value displays, 0: the four trend charts. Stores the mode and shows the page.
  void ShowValueView(int mode);
  int GetViewMode() const { return m_View; }
  void OnDataUpdate() override;

  // Voltage negative, voltage zero, current negative, current zero sequence unbalance.
  const History& GetHistory(int k) const { return m_History[k]; }
  // Display order: positive, negative, zero sequence.
  int GetVoltKiloFlag(int c) const { return m_VoltKilo[c]; }
  int GetCurKiloFlag(int c) const { return m_CurKilo[c]; }

 protected:
  bool OnInitDialog() override;
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return false; }

 private:
  void DoDataExchange();
  void Layout();
  void UpdateKiloFlags();
  void ShowValues();
  void DrawCharts();
  void ShowNumbers();
  void ShowDashes();
  void DrawCaptions(gui::CDC& dc) const;

  CLedStaticCtrl m_VoltSeq[3];    // positive, negative, zero
  CLedStaticCtrl m_CurSeq[3];     // positive, negative, zero
  CLedStaticCtrl m_VoltUnbal[2];  // negative, zero
  CLedStaticCtrl m_CurUnbal[2];   // negative, zero
  CLedStaticCtrl m_Spare;
  int32_t m_View = 0;
  SharedRecord m_Source;
  std::unique_ptr<MeasureRecord> m_pRecord;  // the copy a refresh reads
  History m_History[4];
  CTrendChartCtrl m_Chart[4];
  int32_t m_VoltKilo[3] = {};
  int32_t m_CurKilo[3] = {};
};
