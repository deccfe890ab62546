// The basic values page: the r.m.s. voltages and currents of L1-L3 with their phase angles, the
// frequency and the phasor diagram, refreshed at each measurement record while it is visible.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "ui/base_dialog.h"
#include "gui/static_control.h"
#include "ui/led_static.h"
#include "screens/live/phasor_view.h"
#include "screens/live/screen_data.h"

constexpr int IDD_REAL_FIRST_DLG = 134;
constexpr int IDC_REAL_PHASOR = 1070;
constexpr int IDC_REAL_FREQUENCY = 1096;
constexpr int IDC_REAL_RMS_FIRST = 1037;         // U1, U2, U3, I1, I2, I3: 1037-1042
constexpr int IDC_REAL_ANGLE_FIRST = 1043;       // 1043-1048
constexpr int IDC_REAL_LABEL_FIRST = 1122;       // U1-I3: 1122-1127
constexpr int IDC_REAL_CAPTION_FIRST = 1128;     // 1128-1131
constexpr int IDC_REAL_HIDDEN_FIRST = 1132;      // 1132, 1133
constexpr int IDC_REAL_ANGLE_TEXT_FIRST = 1134;  // 1134-1139

class CRealFirstDlg : public CBaseDialog {
 public:
  explicit CRealFirstDlg(gui::CWnd* parent = nullptr);
  ~CRealFirstDlg() override;

  // Keeps the record, the waveform buffer and the lock, places the controls; 1.
  int Init(const ValueScreenData* data, const SharedWave& wave);
  // The page switch opened the page again: nothing to do.
  void OnShowPage() {}
  void OnDataUpdate() override;

  CPhasorView& GetPhasorView() { return m_Phasor; }

 protected:
  bool OnInitDialog() override;
  bool OnEraseBkgnd(gui::CDC& dc) override;
  const gui::CBrush* OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) override;

 private:
  void Layout();
  void UpdateUnits();
  void ShowValues(const std::array<float, 3>& u, const std::array<float, 3>& i, const std::array<float, 6>& angles);
  void ShowPhase(int phase, bool present, const std::array<float, 3>& u, const std::array<float, 3>& i,
                 const std::array<float, 6>& angles);

  std::array<CLedStaticCtrl, 6> m_RmsDisplays;
  std::array<CLedStaticCtrl, 6> m_AngleDisplays;
  std::array<gui::CStatic, 12> m_Texts;  // labels 1122-1127, captions 1128-1131, 1132, 1133
  std::array<std::string, 4> m_Units = {"(V)", "(°)", "(A)", "(°)"};
  std::array<gui::CStatic, 6> m_AngleTexts;
  gui::CStatic m_FrequencyText;
  gui::CBrush m_PageBrush;
  CPhasorView m_Phasor;
  int32_t m_KiloVoltSeen = 0;
  int32_t m_KiloAmpSeen = 0;
  SharedRecord m_Record;
  SharedWave m_Wave;
  CLock* m_pDisplayLock = nullptr;
};
