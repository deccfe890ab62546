// Fluctuation and flicker page: trends and latest values of the voltage fluctuation (view 0) or
// of the short-term flicker severity with the latest long-term values (view 1) of the three
// phases. The histories grow from every record that carries the values, shown or not, and start
// afresh when the wiring changes.
#pragma once
#include <cstdint>
#include <memory>

#include "ui/base_dialog.h"
#include "foundation/message_hub.h"
#include "gui/gdi.h"
#include "ui/led_static.h"
#include "screens/live/rolling_history.h"
#include "screens/live/screen_data.h"
#include "ui/trend_chart.h"

constexpr int IDD_FLUCT_FLICK = 263;
// Posted to the page by its wiring listener: empty the histories.
constexpr int ID_RESET_HISTORY = 1025;

class CWireConnMgr;

class CFluctFlick : public CBaseDialog, public CMessageListener {
 public:
  static constexpr int kPstLength = 25;
  static constexpr int kFluctLength = 21;
  using PstHistory = CRollingHistory<kPstLength>;
  using FluctHistory = CRollingHistory<kFluctLength>;

  explicit CFluctFlick(gui::CWnd* parent = nullptr);
  ~CFluctFlick() override;

  // Keeps the record and the main window, registers for wiring changes, lays out the controls,
  // draws both backgrounds and starts in the fluctuation view.
  void Init(const ValueScreenData* data);
  // Switch the controls of the views; neither redraws a chart.
  void ShowFluctuationView();
  void ShowFlickerView();
  int GetView() const { return m_view; }
  void OnDataUpdate() override;
  // Wiring changed (any thread): posts the reset to the page.
  void OnMessage(int32_t id, int32_t param) override;

  const PstHistory& GetPstHistory(int p) const { return m_pstHistory[p]; }
  const FluctHistory& GetFluctHistory(int p) const { return m_fluctHistory[p]; }

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, gui::CWnd* control) override;
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return false; }
  void OnDestroy() override;

 private:
  void DoDataExchange();
  void Layout();
  void ShowViewControls(int view);
  void UpdateHistories();
  void DrawFluctuationView();
  void DrawFlickerView();
  void OnResetHistory();
  void PrepareBackgrounds();
  bool IsPhasePresent(int p) const;

  SharedRecord m_source;
  std::unique_ptr<MeasureRecord> m_record;  // the copy a refresh reads
  int32_t m_noPst = 1;
  int32_t m_noPlt = 1;
  CLedStaticCtrl m_pstValue[3];
  CLedStaticCtrl m_pltValue[3];
  CLedStaticCtrl m_fluctValue[3];
  int32_t m_view = 0;
  CWireConnMgr* m_wiring = nullptr;
  CTrendChartCtrl m_fluctChart[3];
  CTrendChartCtrl m_pstChart[3];
  PstHistory m_pstHistory[3];
  FluctHistory m_fluctHistory[3];
  gui::CBitmap m_fluctBackground;
  gui::CBitmap m_flickerBackground;
  float m_lastPst[3] = {};
  float m_lastPlt[3] = {};
  float m_lastFluct[3] = {};
  bool m_registered = false;
};
