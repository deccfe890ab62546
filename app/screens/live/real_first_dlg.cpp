#include "screens/live/real_first_dlg.h"

#include <cstdio>

#include "foundation/param_mgr.h"
#include "gui/dialog.h"
#include "screens/live/period_frequency.h"
#include "ui/ui_resources.h"
#include "foundation/wire_conn_mgr.h"

namespace {

constexpr gui::Color kPageColor = gui::Rgb(12, 14, 16);
constexpr gui::Color kFrequencyColor = gui::Rgb(200, 200, 200);
constexpr gui::Color kTextColor = gui::Rgb(150, 150, 150);
constexpr const char* kAbsent = "------";
constexpr int kRowY[3] = {360, 393, 428};
// Columns: U r.m.s., U angle, I r.m.s., I angle; the row labels of U and I.
constexpr int kColumnX[4] = {45, 157, 301, 413};
constexpr int kLabelX[2] = {15, 271};

// A template control at about its pixel place (the layout moves it anyway); dialog units are
// about half a pixel with the template font.
gui::DialogItem Static(int id, const char* caption, int x, int y, int w, int h, uint32_t style = 0) {
  return {id, gui::kClassStatic, caption, style, {x / 2, y / 2, (x + w) / 2, (y + h) / 2}};
}

void RegisterTemplate() {
  if (gui::FindDialogTemplate(IDD_REAL_FIRST_DLG)) return;
  std::vector<gui::DialogItem> items = {
      // The diagram's square reaches under the column captions: its frames leave them alone.
      Static(IDC_REAL_PHASOR, "相位图", 100, 10, 330, 330, gui::WS_CLIPSIBLINGS),
      Static(IDC_REAL_FREQUENCY, "Freq:50.000Hz", 407, 5, 140, 20),
  };
  const char* captions[4] = {"有效值", "相位角", "有效值", "相位角"};
  for (int c = 0; c < 4; ++c)
    items.push_back(Static(IDC_REAL_CAPTION_FIRST + c, captions[c], kColumnX[c], 331, 100, 28));
  const char* labels[6] = {"U1", "U2", "U3", "I1", "I2", "I3"};
  const char* rmsCaptions[6] = {"static", "static", "static", "static", "Static", "Static"};
  for (int k = 0; k < 6; ++k) {
    const int row = kRowY[k % 3], group = k / 3;
    items.push_back(Static(IDC_REAL_LABEL_FIRST + k, labels[k], kLabelX[group], row, 26, 29));
    items.push_back(Static(IDC_REAL_RMS_FIRST + k, rmsCaptions[k], kColumnX[2 * group], row, 100, 26));
    items.push_back(Static(IDC_REAL_ANGLE_FIRST + k, "Static", kColumnX[2 * group + 1], row, 100, 26));
  }
  for (int k = 0; k < 2; ++k)
    items.push_back(Static(IDC_REAL_HIDDEN_FIRST + k, "A", 440, 60 + 30 * k, 60, 20, gui::kHidden));
  const char* angleTexts[6] = {"U1Ang(°)", "U2Ang(°)", "U3Ang(°)", "I1Ang(°)", "I2Ang(°)", "I3Ang(°)"};
  for (int k = 0; k < 6; ++k)
    items.push_back(Static(IDC_REAL_ANGLE_TEXT_FIRST + k, angleTexts[k], 440, 120 + 30 * k, 80, 20, gui::kHidden));
  gui::RegisterDialogTemplate({IDD_REAL_FIRST_DLG, "", gui::WS_CHILD, {0, 0, 262, 240}, UI_FONT_SMALL, 400, items});
}

CUnitScale* UnitScale() {
  CParamMgr* store = CParamMgr::GetInstance();
  return store ? store->GetUnitScale() : nullptr;
}

std::string Format(const char* format, float value) {
  char text[64];
  std::snprintf(text, sizeof text, format, double(value));
  return text;
}

}  // namespace

CRealFirstDlg::CRealFirstDlg(gui::CWnd* parent) : CBaseDialog(IDD_REAL_FIRST_DLG, parent) { RegisterTemplate(); }

CRealFirstDlg::~CRealFirstDlg() {
  if (IsWindow()) DestroyWindow();
}

bool CRealFirstDlg::OnInitDialog() {
  CBaseDialog::OnInitDialog();
  for (int k = 0; k < 6; ++k) {
    SubclassDlgItem(IDC_REAL_RMS_FIRST + k, m_RmsDisplays[size_t(k)]);
    SubclassDlgItem(IDC_REAL_ANGLE_FIRST + k, m_AngleDisplays[size_t(k)]);
    SubclassDlgItem(IDC_REAL_LABEL_FIRST + k, m_Texts[size_t(k)]);
    SubclassDlgItem(IDC_REAL_ANGLE_TEXT_FIRST + k, m_AngleTexts[size_t(k)]);
  }
  for (int k = 0; k < 4; ++k) SubclassDlgItem(IDC_REAL_CAPTION_FIRST + k, m_Texts[size_t(6 + k)]);
  for (int k = 0; k < 2; ++k) SubclassDlgItem(IDC_REAL_HIDDEN_FIRST + k, m_Texts[size_t(10 + k)]);
  SubclassDlgItem(IDC_REAL_FREQUENCY, m_FrequencyText);
  SubclassDlgItem(IDC_REAL_PHASOR, m_Phasor);
  return false;
}

int CRealFirstDlg::Init(const ValueScreenData* data, const SharedWave& wave) {
  m_Record = data->record;
  m_Wave = wave;
  m_pDisplayLock = data->displayLock;
  SetMainWnd(data->mainWnd);
  Layout();
  return 1;
}

void CRealFirstDlg::Layout() {
  m_PageBrush = gui::CBrush::Solid(kPageColor);
  m_Phasor.MoveWindow({100, 10, 430, 340}, true);
  m_Phasor.SetClockwise(1);
  m_Phasor.SetValueLabels(0);
  m_Phasor.Layout();
  m_FrequencyText.MoveWindow({407, 5, 547, 25}, true);
  for (int row = 0; row < 3; ++row) {
    const int y = kRowY[row];
    m_RmsDisplays[size_t(row)].MoveWindow({kColumnX[0], y, kColumnX[0] + 100, y + 26}, true);
    m_RmsDisplays[size_t(3 + row)].MoveWindow({kColumnX[2], y, kColumnX[2] + 100, y + 26}, true);
    m_AngleDisplays[size_t(row)].MoveWindow({kColumnX[1], y, kColumnX[1] + 100, y + 26}, true);
    m_AngleDisplays[size_t(3 + row)].MoveWindow({kColumnX[3], y, kColumnX[3] + 100, y + 26}, true);
    m_Texts[size_t(row)].MoveWindow({kLabelX[0], y, kLabelX[0] + 26, y + 29}, true);
    m_Texts[size_t(3 + row)].MoveWindow({kLabelX[1], y, kLabelX[1] + 26, y + 29}, true);
  }
  const char* captions[4] = {"有效值", "相位角", "有效值", "相位角"};
  for (int c = 0; c < 4; ++c) {
    gui::CStatic& caption = m_Texts[size_t(6 + c)];
    caption.MoveWindow({kColumnX[c], kRowY[0] - 29, kColumnX[c] + 100, kRowY[0] - 1}, true);
    caption.SetWindowText(captions[c] + m_Units[size_t(c)]);
  }
}

void CRealFirstDlg::OnDataUpdate() {
  if (!IsWindowVisible()) return;
  CUnitScale* scale = UnitScale();
  const float dv = scale ? scale->GetVoltDivisor() : 1.0f;
  const float di = scale ? scale->GetCurDivisor() : 1.0f;
  const uint32_t words[] = {mr::kVoltRms,
                            mr::kVoltRms + 1,
                            mr::kVoltRms + 2,
                            mr::kCurRms,
                            mr::kCurRms + 1,
                            mr::kCurRms + 2,
                            mr::VoltHarmAngle(0, 1),
                            mr::VoltHarmAngle(1, 1),
                            mr::VoltHarmAngle(2, 1),
                            mr::CurHarmAngle(0, 1),
                            mr::CurHarmAngle(1, 1),
                            mr::CurHarmAngle(2, 1)};
  float values[12];
  CopyRecordFloats(m_Record, words, values);
  std::array<float, 3> u{}, i{};
  std::array<float, 6> angles{};
  for (int k = 0; k < 3; ++k) {
    u[size_t(k)] = values[k] / dv;
    i[size_t(k)] = values[3 + k] / di;
  }
  UpdateUnits();
  for (int c = 0; c < 6; ++c) angles[size_t(c)] = values[6 + c];
  ShowValues(u, i, angles);
}

void CRealFirstDlg::UpdateUnits() {
  CUnitScale* scale = UnitScale();
  if (!scale) return;
  if (scale->IsKiloVolt() != m_KiloVoltSeen) {
    m_KiloVoltSeen = scale->IsKiloVolt();
    m_Units[0] = m_KiloVoltSeen == 1 ? "(KV)" : "(V)";
  }
  if (scale->IsKiloAmp() != m_KiloAmpSeen) {
    m_KiloAmpSeen = scale->IsKiloAmp();
    m_Units[2] = m_KiloAmpSeen == 1 ? "(KA)" : "(A)";
  }
}

void CRealFirstDlg::ShowValues(const std::array<float, 3>& u, const std::array<float, 3>& i,
                               const std::array<float, 6>& angles) {
  m_Texts[6].SetWindowText("有效值" + m_Units[0]);
  m_Texts[8].SetWindowText("有效值" + m_Units[2]);
  CWireConnMgr* wiring = CWireConnMgr::GetInstance();
  ShowPhase(0, true, u, i, angles);
  ShowPhase(1, wiring->HasVoltageL2() != 0, u, i, angles);
  ShowPhase(2, wiring->HasVoltageL3() != 0, u, i, angles);
  m_Phasor.ShowPhaseL2(wiring->HasVoltageL2() ? 1 : 0);
  m_Phasor.ShowPhaseL3(wiring->HasVoltageL3() ? 1 : 0);
  m_Phasor.PrepareFrame();
  m_Phasor.DrawPhasors(angles.data());
  const float hz = FrequencyFromPeriodCounter(CopyPeriodCounter(m_Wave));
  m_FrequencyText.SetWindowText(Format("Freq:%5.3f Hz", hz));
}

void CRealFirstDlg::ShowPhase(int phase, bool present, const std::array<float, 3>& u, const std::array<float, 3>& i,
                              const std::array<float, 6>& angles) {
  const size_t p = size_t(phase);
  m_RmsDisplays[p].SetText(present ? Format("%6.2f", u[p]) : kAbsent);
  m_RmsDisplays[3 + p].SetText(present ? Format("%6.3f", i[p]) : kAbsent);
  m_AngleDisplays[p].SetText(present ? Format("%6.1f", angles[p]) : kAbsent);
  m_AngleDisplays[3 + p].SetText(present ? Format("%6.1f", angles[3 + p]) : kAbsent);
}

bool CRealFirstDlg::OnEraseBkgnd(gui::CDC& dc) {
  const gui::Rect client = GetClientRect();
  gui::CBitmap image;
  if (!image.Create(client.Width(), client.Height())) return false;
  gui::CDC memory(image);
  memory.FillSolidRect(client, kPageColor);
  dc.BitBlt(0, 0, client.Width(), client.Height(), memory, 0, 0);
  return false;
}

const gui::CBrush* CRealFirstDlg::OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) {
  if (kind != gui::CtlColorKind::Static) return CBaseDialog::OnCtlColor(dc, control, kind);
  dc.SetTextColor(control && control->GetDlgCtrlID() == IDC_REAL_FREQUENCY ? kFrequencyColor : kTextColor);
  dc.SetBkMode(gui::BkMode::Transparent);
  return &m_PageBrush;
}
