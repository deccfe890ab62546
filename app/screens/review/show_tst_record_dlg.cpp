#include "screens/review/show_tst_record_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ui/draw_helpers.h"
#include "gui/dialog.h"
#include "recording/wave_record_reader.h"
#include "ui/ui_resources.h"

namespace {

constexpr gui::Color kBackColor = gui::Rgb(12, 14, 16);
constexpr gui::Color kFocusColor = gui::Rgb(0, 80, 255);
constexpr gui::Color kTextColor = gui::Rgb(200, 200, 200);
constexpr gui::Color kFocusTextColor = gui::Rgb(39, 40, 56);
constexpr gui::Color kPhaseColors[3] = {gui::Rgb(240, 240, 0), gui::Rgb(0, 240, 0), gui::Rgb(240, 0, 0)};
constexpr int kPlotIds[3] = {IDC_RECORD_PLOT_L1, IDC_RECORD_PLOT_L2, IDC_RECORD_PLOT_L3};
constexpr int kButtonIds[4] = {IDC_RECORD_RMS, IDC_RECORD_WAVE, IDC_RECORD_VOLTAGE, IDC_RECORD_CURRENT};
constexpr const char* kTitleFormats[3] = {
    "L1 最大值:%03.2f%s 最小值:%03.2f%s 平均值:%03.2f%s",
    "L2 最大值:%03.2f%s 最小值:%03.2f%s 平均值:%03.2f%s",
    "L3 最大值:%03.2f%s 最小值:%03.2f%s 平均值:%03.2f%s",
};
// Half a cycle and one cycle of a 50 Hz record of 128 samples per cycle.
constexpr int kHalfCycle = 64;
constexpr int kCycle = 128;
constexpr int kCycleMs = 20;

void RegisterTemplate() {
  if (gui::FindDialogTemplate(IDD_SHOW_TST_RECORD_DLG)) return;
  using gui::kClassButton;
  using gui::kClassStatic;
  const uint32_t ownerDraw = gui::BS_OWNERDRAW;
  gui::RegisterDialogTemplate({IDD_SHOW_TST_RECORD_DLG,
                               "",
                               gui::WS_CHILD,
                               {0, 0, 262, 240},
                               UI_FONT_SMALL,
                               400,
                               {{IDC_RECORD_PLOT_L1, kClassStatic, "", 0, {0, 5, 260, 70}},
                                {IDC_RECORD_PLOT_L2, kClassStatic, "", 0, {0, 72, 260, 137}},
                                {IDC_RECORD_PLOT_L3, kClassStatic, "", 0, {0, 140, 260, 205}},
                                {IDC_RECORD_TRIGGER_LABEL, kClassStatic, "开始时间：", 0, {16, 210, 66, 220}},
                                {IDC_RECORD_TRIGGER_VALUE, kClassStatic, "", 0, {67, 210, 127, 220}},
                                {IDC_RECORD_DURATION_LABEL, kClassStatic, "触发时间：", 0, {146, 210, 196, 220}},
                                {IDC_RECORD_DURATION_VALUE, kClassStatic, "", 0, {197, 210, 257, 220}},
                                {IDC_RECORD_RMS, kClassButton, "有效值", ownerDraw, {16, 225, 66, 235}},
                                {IDC_RECORD_WAVE, kClassButton, "波形", ownerDraw, {79, 225, 129, 235}},
                                {IDC_RECORD_VOLTAGE, kClassButton, "电压", ownerDraw, {151, 225, 201, 235}},
                                {IDC_RECORD_CURRENT, kClassButton, "电流", ownerDraw, {214, 225, 264, 235}}}});
}

std::string Title(int phase, float largest, float smallest, float mean, const char* unit) {
  char text[160];
  std::snprintf(text, sizeof text, kTitleFormats[phase], largest, unit, smallest, unit, mean, unit);
  return text;
}

}  // namespace

CShowTstRecordDlg::CShowTstRecordDlg(gui::CWnd* parent) : CBaseDialog(IDD_SHOW_TST_RECORD_DLG, parent) {
  RegisterTemplate();
}

CShowTstRecordDlg::~CShowTstRecordDlg() = default;

bool CShowTstRecordDlg::OnInitDialog() {
  for (int i = 0; i < 3; ++i) SubclassDlgItem(kPlotIds[i], m_Plots[i]);
  for (int i = 0; i < 4; ++i) SubclassDlgItem(kButtonIds[i], m_Buttons[i]);
  return true;
}

void CShowTstRecordDlg::Init(gui::WindowHandle mainWnd) {
  SetMainWnd(mainWnd);
  LayoutControls();
  InitKeyFocus();
}

void CShowTstRecordDlg::LayoutControls() {
  const int bottom = GetClientRect().bottom;
  for (int i = 0; i < 3; ++i) m_Plots[i].Reposition(0, 10 + 135 * i, 520, 130);
  const int buttonX[4] = {33, 158, 303, 428};
  for (int i = 0; i < 4; ++i) m_Buttons[i].MoveWindow({buttonX[i], bottom - 30, buttonX[i] + 100, bottom - 10});
  m_BackBrush = std::make_unique<gui::CBrush>(gui::CBrush::Solid(kBackColor));
  m_Buttons[0].SetCheck(1);
  m_Buttons[2].SetCheck(1);
  struct Text {
    int id, x, width;
    const char* text;
  } texts[] = {{IDC_RECORD_TRIGGER_LABEL, 33, 100, "事件触发时间:"},
               {IDC_RECORD_TRIGGER_VALUE, 135, 120, ""},
               {IDC_RECORD_DURATION_LABEL, 293, 100, "事件持续时间:"},
               {IDC_RECORD_DURATION_VALUE, 395, 120, ""}};
  for (const Text& t : texts) {
    if (gui::CWnd* w = GetDlgItem(t.id)) {
      w->MoveWindow({t.x, bottom - 60, t.x + t.width, bottom - 40});
      w->SetWindowText(t.text);
    }
  }
  gui::CBitmap blue;
  const gui::Rect client = GetClientRect();
  if (blue.Create(std::max(1, client.Width()), std::max(1, client.Height()))) {
    gui::CDC dc(blue);
    dc.FillSolidRect(client, kFocusColor);
    for (int i = 0; i < 4; ++i) m_ButtonBrushes[i] = CreateCtrlBkBrush(*this, kButtonIds[i], dc);
  }
}

void CShowTstRecordDlg::InitKeyFocus() {
  for (int i = 0; i < 4; ++i) m_Focus[i] = {i == 0 ? 1 : 0, &m_Buttons[i]};
  m_FocusIndex = 0;
  m_PrevFocusIndex = 0;
}

void CShowTstRecordDlg::ShowRecord(CWaveDataBuffer* buffer) {
  if (m_FirstRecord) {
    m_pBuffer = buffer;
    m_FirstRecord = 0;
  }
  if (!m_pBuffer) return;
  float* arrays[3] = {};
  for (int p = 0; p < 3; ++p) arrays[p] = (m_Voltage ? m_pBuffer->m_pVoltage[p] : m_pBuffer->m_pCurrent[p]).get();
  const int samples = m_pBuffer->m_SampleCount;
  float largest[3] = {-500.0f, -500.0f, -500.0f};
  float smallest[3] = {500.0f, 500.0f, 500.0f};
  float mean[3] = {0.0f, 0.0f, 0.0f};
  if (m_RmsMode) DrawRms(arrays, samples, largest, smallest, mean);
  else DrawWaveform(arrays, samples, largest, smallest, mean);
  const char* unit = m_Buttons[2].GetCheck() ? "V" : "A";
  for (int p = 0; p < 3; ++p) m_Plots[p].SetTitle(Title(p, largest[p], smallest[p], mean[p], unit));
  if (gui::CWnd* w = GetDlgItem(IDC_RECORD_TRIGGER_VALUE)) w->SetWindowText(m_pBuffer->m_TriggerText);
  if (gui::CWnd* w = GetDlgItem(IDC_RECORD_DURATION_VALUE))
    w->SetWindowText(std::to_string(static_cast<long long>(m_pBuffer->m_MiddleCycles) * kCycleMs) + " ms");
  Invalidate(true);
}

// One-cycle windows stepping by half a cycle, spread from 20 ms to the end of the axis.
void CShowTstRecordDlg::DrawRms(float* const* channels, int samples, float* largest, float* smallest, float* mean) {
  const int n = samples / kHalfCycle - 1;
  std::vector<float> rms(n > 0 ? static_cast<size_t>(3) * n : 0);
  for (int p = 0; p < 3; ++p) {
    float* values = rms.data() + static_cast<size_t>(p) * std::max(n, 0);
    const bool computed = n > 0 && channels[p] &&
                          ComputeWindowRms(channels[p], values, samples, n, kCycle, kHalfCycle) == 1 &&
                          GetMaxMinMean(values, n, &largest[p], &smallest[p], &mean[p]) == 1;
    const float m = computed ? largest[p] : 0.0f;
    const float top = m + m / 10.0f + 1.0f;
    const float xMax = 10.0f * static_cast<float>(n);
    m_Plots[p].SetAxes(0.0f, xMax, 32.0f, 64.0f, 0.0f, top, top / 10.0f, top / 5.0f, 0, 1);
    if (computed) m_Plots[p].DrawCurveInRange(values, n, 20.0f, xMax, kPhaseColors[p]);
  }
}

// The raw samples, scaled by the largest sample (or the smallest when all are negative).
void CShowTstRecordDlg::DrawWaveform(float* const* channels, int samples, float* largest, float* smallest,
                                     float* mean) {
  for (int p = 0; p < 3; ++p) {
    const bool computed =
        samples >= 2 && channels[p] && GetMaxMinMean(channels[p], samples, &largest[p], &smallest[p], &mean[p]) == 1;
    const float hi = computed ? largest[p] : 0.0f;
    const float lo = computed ? smallest[p] : 0.0f;
    float top = hi + hi / 10.0f;
    if (top < 0.0f) top = -(lo + lo / 10.0f);
    top = top >= 0.0f ? top + 1.0f : -top - 1.0f;
    m_Plots[p].SetAxes(0.0f, static_cast<float>(samples), static_cast<float>(samples / 10),
                       static_cast<float>(samples / 5), -top, top, top / 8.0f, top / 4.0f, 0, 1);
    if (computed) m_Plots[p].DrawCurve(channels[p], samples, kPhaseColors[p]);
  }
}

int CShowTstRecordDlg::ComputeWindowRms(const float* src, float* dst, int count, int windows, int length, int step) {
  if (count < 1 || windows < 1 || length < 1 ||
      static_cast<long long>(count) < static_cast<long long>(windows - 1) * step + length)
    return 0;
  for (int k = 0; k < windows; ++k) {
    const float* window = src + static_cast<size_t>(k) * step;
    double sum = 0.0;
    for (int i = 0; i < length; ++i) sum += static_cast<double>(window[i]) * static_cast<double>(window[i]);
    dst[k] = static_cast<float>(std::sqrt(sum / length));
  }
  return 1;
}

int CShowTstRecordDlg::GetMaxMinMean(const float* values, int count, float* largest, float* smallest, float* mean) {
  if (count < 1) return 0;
  float hi = values[0], lo = values[0], sum = values[0];
  for (int i = 1; i < count; ++i) {
    if (values[i] > hi) hi = values[i];
    else if (values[i] < lo) lo = values[i];
    sum += values[i];
  }
  *largest = hi;
  *smallest = lo;
  *mean = sum / static_cast<float>(count);
  return 1;
}

void CShowTstRecordDlg::SelectMode(int rms) {
  m_Buttons[0].SetCheck(rms ? 1 : 0);
  m_Buttons[1].SetCheck(rms ? 0 : 1);
  m_RmsMode = rms;
  ShowRecord(m_pBuffer);
}

void CShowTstRecordDlg::SelectQuantity(int voltage) {
  m_Buttons[2].SetCheck(voltage ? 1 : 0);
  m_Buttons[3].SetCheck(voltage ? 0 : 1);
  m_Voltage = voltage;
  ShowRecord(m_pBuffer);
}

bool CShowTstRecordDlg::OnCommand(int id, int code, gui::CWnd* control) {
  if (code != gui::BN_CLICKED) return CBaseDialog::OnCommand(id, code, control);
  switch (id) {
    case IDC_RECORD_RMS: SelectMode(1); return true;
    case IDC_RECORD_WAVE: SelectMode(0); return true;
    case IDC_RECORD_VOLTAGE: SelectQuantity(1); return true;
    case IDC_RECORD_CURRENT: SelectQuantity(0); return true;
    default: return CBaseDialog::OnCommand(id, code, control);
  }
}

void CShowTstRecordDlg::OnKeyLeft() {
  m_FocusIndex = (m_FocusIndex + 3) % 4;
  MoveKeyFocus();
}

void CShowTstRecordDlg::OnKeyRight() {
  m_FocusIndex = (m_FocusIndex + 1) % 4;
  MoveKeyFocus();
}

void CShowTstRecordDlg::MoveKeyFocus() {
  m_Focus[m_PrevFocusIndex].focused = 0;
  m_Focus[m_PrevFocusIndex].button->Invalidate(true);
  m_PrevFocusIndex = m_FocusIndex;
  m_Focus[m_FocusIndex].focused = 1;
  m_Focus[m_FocusIndex].button->Invalidate(true);
}

void CShowTstRecordDlg::OnKeyOk() {
  const gui::Rect r = m_Focus[m_FocusIndex].button->GetWindowRect();
  SimulateClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, false);
  SyncChecksToFocus();
}

void CShowTstRecordDlg::SyncChecksToFocus() {
  const int pair = m_FocusIndex / 2 * 2;
  const int chosen = m_FocusIndex;
  m_Buttons[chosen].SetCheck(1);
  m_Buttons[pair + (chosen == pair ? 1 : 0)].SetCheck(0);
}

const gui::CBrush* CShowTstRecordDlg::OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) {
  dc.SetBkMode(gui::BkMode::Transparent);
  dc.SetTextColor(kTextColor);
  if (kind == gui::CtlColorKind::Static) return m_BackBrush.get();
  if (kind == gui::CtlColorKind::Button) {
    for (int i = 0; i < 4; ++i) {
      if (control != m_Focus[i].button) continue;
      if (!m_Focus[i].focused || !m_ButtonBrushes[i]) return m_BackBrush.get();
      dc.SetTextColor(kFocusTextColor);
      return m_ButtonBrushes[i].get();
    }
  }
  return nullptr;
}

bool CShowTstRecordDlg::OnEraseBkgnd(gui::CDC& dc) {
  dc.FillSolidRect(GetClientRect(), kBackColor);
  return true;
}

void CShowTstRecordDlg::OnDestroy() {
  m_BackBrush.reset();
  CBaseDialog::OnDestroy();
}
