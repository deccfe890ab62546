#include "screens/live/show_statistics_wave_ctrl.h"
#include "screens/etched_line.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "ui/draw_helpers.h"
#include "foundation/param_mgr.h"
#include "gui/button.h"
#include "gui/desktop.h"
#include "recording/statistics_data.h"
#include "ui/ui_resources.h"

namespace {

constexpr int kWidth = 525, kHeight = 480, kBandHeight = 64;
constexpr gui::Rect kChartRect{0, 64, 525, 480};
constexpr gui::Rect kTotalChartRect{0, 65, 525, 300};
constexpr gui::Rect kTotalSecondRect{0, 300, 525, 480};
constexpr gui::Color kFocusColor = gui::Rgb(0, 80, 255);
constexpr gui::Color kCaptionText = gui::Rgb(12, 14, 16);
constexpr gui::Color kSeriesColors[4] = {gui::Rgb(255, 0, 0), gui::Rgb(255, 255, 0), gui::Rgb(0, 255, 0),
                                         gui::Rgb(0, 0, 255)};
// Check boxes in ring order (Max, Avg, Min, Cp95, line mode) and their default captions.
constexpr int kRingIds[5] = {IDC_STAT_MAX, IDC_STAT_AVG, IDC_STAT_MIN, IDC_STAT_CP95, IDC_STAT_LINE_MODE};
constexpr const char* kSeriesCaptions[4] = {"Max", "Avg", "Min", "Cp95"};
constexpr int kStaticIds[2] = {IDC_STAT_START_TIME, IDC_STAT_END_TIME};

// Enabled check boxes of a view, by ring index.
constexpr unsigned kAllButtons = 0x1F;
constexpr unsigned kPowerButtons = 1u << CShowStatisticsWaveCtrl::kFocusMax | 1u << CShowStatisticsWaveCtrl::kFocusAvg |
                                   1u << CShowStatisticsWaveCtrl::kFocusLineMode;
constexpr unsigned kLineOnly = 1u << CShowStatisticsWaveCtrl::kFocusLineMode;

struct QuantityText {
  const char* title;
  const char* unit;
};
constexpr QuantityText kQuantities[20] = {{"电压有效值", "V"},
                                          {"电流有效值", "A"},
                                          {"电压不平衡度", ""},
                                          {"电流不平衡度", ""},
                                          {"第三次电压谐波含有率", "%"},
                                          {"第五次电压谐波含有率", "%"},
                                          {"第七次电压谐波含有率", "%"},
                                          {"第九次电压谐波含有率", "%"},
                                          {"第三次电流谐波含有率", "%"},
                                          {"第五次电流谐波含有率", "%"},
                                          {"第七次电流谐波含有率", "%"},
                                          {"第九次电流谐波含有率", "%"},
                                          {"总功功率", "W"},
                                          {"有功功率", "W"},
                                          {"无功功率", "Var"},
                                          {"视在功率", "Va"},
                                          {"功率因数", ""},
                                          {"频率", "Hz"},
                                          {"短闪变", ""},
                                          {"长闪变", ""}};
constexpr const char* kPhasePrefix[4] = {"", "L1 ", "L2 ", "L3 "};
constexpr int kTotalPower = 12;
constexpr int kPowerFactor = 16;
constexpr int kPst = 18;

constexpr int kTemplateFontHeight = 13;  // 10 points
constexpr uint32_t kFilteredKeys[] = {0x08, 0x0D, 0x1B, 0x25, 0x26, 0x27, 0x28, 0x30, 0x32, 0x36, 0x45};

void RegisterTemplate() {
  if (gui::FindDialogTemplate(IDD_SHOW_STATISTICS_WAVE)) return;
  using gui::kClassButton;
  using gui::kClassStatic;
  const uint32_t check = gui::BS_AUTOCHECKBOX | gui::WS_TABSTOP;
  gui::RegisterDialogTemplate({IDD_SHOW_STATISTICS_WAVE,
                               "",
                               gui::WS_CHILD,
                               {0, 0, 262, 240},
                               kTemplateFontHeight,
                               400,
                               {{IDC_STAT_CHART, kClassStatic, "", 0, {0, 32, 262, 240}},
                                {IDC_STAT_SECOND_PLOT, kClassStatic, "", 0, {0, 0, 0, 0}},
                                {IDC_STAT_START_TIME, kClassStatic, "", 0, {10, 5, 90, 17}},
                                {IDC_STAT_END_TIME, kClassStatic, "", gui::SS_RIGHT, {95, 5, 204, 17}},
                                {IDC_STAT_MAX, kClassButton, "Max", check, {10, 18, 53, 29}},
                                {IDC_STAT_AVG, kClassButton, "Avg", check, {57, 18, 94, 29}},
                                {IDC_STAT_MIN, kClassButton, "Min", check, {98, 18, 130, 29}},
                                {IDC_STAT_CP95, kClassButton, "Cp95", check, {135, 18, 168, 29}},
                                {IDC_STAT_LINE_MODE, kClassButton, "线模式", check, {174, 18, 204, 29}},
                                {IDC_STAT_BACK, kClassButton, "返回", gui::BS_OWNERDRAW, {221, 9, 256, 22}}}});
}

// What one Show operation reads and how it shows it.
enum class Pick { PerPhase, Harmonic, Power, Single, Flicker };

// Characters [from, from + count) of `text`, cut to what exists.
std::string Cut(const std::string& text, size_t from, size_t count) {
  return from < text.size() ? text.substr(from, count) : std::string();
}

std::string Caption(const char* label, const std::string& day, const SYSTEMTIME& time) {
  char text[96];
  std::snprintf(text, sizeof text, "%s:%s-%s-%s %02d:%02d", label, Cut(day, 0, 4).c_str(), Cut(day, 4, 2).c_str(),
                Cut(day, 6, 2).c_str(), time.wHour, time.wMinute);
  return text;
}

}  // namespace

struct CShowStatisticsWaveCtrl::View {
  int quantity;
  int offset, length;
  Pick pick;
  int seriesCount;
  float maximum;
  int divisions;
  unsigned buttons;
  bool hasPhase;
};

CShowStatisticsWaveCtrl::CShowStatisticsWaveCtrl(gui::CWnd* parent) : gui::CDialog(IDD_SHOW_STATISTICS_WAVE, parent) {
  RegisterTemplate();
}

CShowStatisticsWaveCtrl::~CShowStatisticsWaveCtrl() = default;

bool CShowStatisticsWaveCtrl::OnInitDialog() {
  SubclassDlgItem(IDC_STAT_CHART, m_Chart);
  SubclassDlgItem(IDC_STAT_SECOND_PLOT, m_SecondPlot);
  SubclassDlgItem(IDC_STAT_BACK, m_Back);
  return true;
}

gui::CButton* CShowStatisticsWaveCtrl::CheckBox(int id) const { return dynamic_cast<gui::CButton*>(GetDlgItem(id)); }

gui::CWnd* CShowStatisticsWaveCtrl::KeyTarget() const { return gui::CWnd::FromHandle(m_KeyTarget); }

void CShowStatisticsWaveCtrl::Init(gui::WindowHandle keyTarget, gui::WindowHandle notifyWnd) {
  m_KeyTarget = keyTarget;
  m_NotifyWnd = notifyWnd;
  LayoutControls();
  for (int i = 0; i < kFocusCount; ++i)
    m_Ring[i] = {i < kFocusBack ? 1 : 0, 1,
                 i < kFocusBack ? GetDlgItem(kRingIds[i]) : static_cast<gui::CWnd*>(&m_Back)};
  m_Focus = m_TargetFocus = 0;
}

void CShowStatisticsWaveCtrl::LayoutControls() {
  struct Place {
    int id;
    gui::Rect rect;
  } places[] = {{IDC_STAT_CHART, kChartRect},
                {IDC_STAT_SECOND_PLOT, {0, 0, 0, 0}},
                {IDC_STAT_START_TIME, {20, 10, 180, 35}},
                {IDC_STAT_END_TIME, {190, 10, 409, 35}},
                {IDC_STAT_MAX, {20, 36, 107, 58}},
                {IDC_STAT_AVG, {114, 36, 189, 58}},
                {IDC_STAT_MIN, {196, 36, 261, 58}},
                {IDC_STAT_CP95, {271, 36, 336, 58}},
                {IDC_STAT_LINE_MODE, {348, 36, 408, 58}},
                {IDC_STAT_BACK, {443, 19, 513, 45}}};
  for (const Place& p : places)
    if (gui::CWnd* w = GetDlgItem(p.id)) w->MoveWindow(p.rect);
  for (int id : kRingIds)
    if (gui::CButton* box = CheckBox(id)) box->SetCheck(gui::BST_CHECKED);
  m_Back.SetGradient(6, 8, 10, 15, gui::Rgb(0, 0, 0));
  PaintBackground();
  m_Chart.Init();
  m_Chart.Redraw();
}

void CShowStatisticsWaveCtrl::PaintBackground() {
  if (!m_Background.Create(kWidth, kHeight)) return;
  {
    gui::CDC dc(m_Background);
    FillGradient(dc, {0, 0, kWidth, kBandHeight}, gui::Rgb(192, 193, 194), gui::Rgb(159, 160, 162), 1);
    dc.FillSolidRect({0, kBandHeight, kWidth, kHeight}, gui::Rgb(52, 53, 69));
    for (int i = 0; i < 2; ++i) m_BackBrushes[i] = CreateCtrlBkBrush(*this, kStaticIds[i], dc);
    for (int i = 0; i < 5; ++i) m_BackBrushes[2 + i] = CreateCtrlBkBrush(*this, kRingIds[i], dc);
    DrawEtchedLine(dc, 430, 14, 430, 52, true);
  }
  gui::CBitmap blue;
  if (!blue.Create(640, 480)) return;
  gui::CDC dc(blue);
  dc.FillSolidRect({0, 0, 640, 480}, kFocusColor);
  for (int i = 0; i < 5; ++i) m_FocusBrushes[i] = CreateCtrlBkBrush(*this, kRingIds[i], dc);
}

void CShowStatisticsWaveCtrl::Close() {
  m_Chart.MoveWindow(kChartRect);
  m_SecondPlot.Reposition(0, 0, 0, 0);
  if (gui::CWnd* target = KeyTarget()) target->ShowWindow(true);
  ShowWindow(false);
}

// ---- The views ----

void CShowStatisticsWaveCtrl::ShowVoltageRms(const std::string& day, int phase) {
  Show({0, 4, 48, Pick::PerPhase, 4, 500.0f, 10, kAllButtons, true}, day, phase, 0);
}
void CShowStatisticsWaveCtrl::ShowCurrentRms(const std::string& day, int phase) {
  Show({1, 52, 48, Pick::PerPhase, 4, 10.0f, 10, kAllButtons, true}, day, phase, 0);
}
void CShowStatisticsWaveCtrl::ShowHarmonicVoltage(const std::string& day, int phase, int index) {
  Show({4, 244, 192, Pick::Harmonic, 4, 20.0f, 10, kAllButtons, true}, day, phase, index);
}
void CShowStatisticsWaveCtrl::ShowHarmonicCurrent(const std::string& day, int phase, int index) {
  Show({8, 484, 192, Pick::Harmonic, 4, 20.0f, 10, kAllButtons, true}, day, phase, index);
}
void CShowStatisticsWaveCtrl::ShowActivePower(const std::string& day, int phase) {
  Show({13, 804, 16, Pick::Power, 2, 0.0f, 10, kPowerButtons, true}, day, phase, 0);
}
void CShowStatisticsWaveCtrl::ShowReactivePower(const std::string& day, int phase) {
  Show({14, 820, 16, Pick::Power, 2, 0.0f, 10, kPowerButtons, true}, day, phase, 0);
}
void CShowStatisticsWaveCtrl::ShowApparentPower(const std::string& day, int phase) {
  Show({15, 836, 16, Pick::Power, 2, 0.0f, 10, kPowerButtons, true}, day, phase, 0);
}
void CShowStatisticsWaveCtrl::ShowPowerFactor(const std::string& day, int phase) {
  Show({kPowerFactor, 852, 16, Pick::Power, 2, 1.2f, 6, kPowerButtons, true}, day, phase, 0);
}
void CShowStatisticsWaveCtrl::ShowFrequency(const std::string& day) {
  Show({17, 868, 4, Pick::Single, 1, 100.0f, 10, kLineOnly, false}, day, -1, 0);
}
void CShowStatisticsWaveCtrl::ShowPst(const std::string& day, int phase) {
  Show({kPst, 872, 12, Pick::Flicker, 1, 10.0f, 10, kLineOnly, true}, day, phase, 0);
}
void CShowStatisticsWaveCtrl::ShowPlt(const std::string& day, int phase) {
  Show({19, 884, 12, Pick::Flicker, 1, 10.0f, 10, kLineOnly, true}, day, phase, 0);
}
void CShowStatisticsWaveCtrl::ShowVoltageUnbalance(const std::string& day) {
  Show({2, 724, 8, Pick::Single, 1, 150.0f, 10, kLineOnly, false}, day, -1, 0);
}
void CShowStatisticsWaveCtrl::ShowCurrentUnbalance(const std::string& day) {
  Show({3, 740, 8, Pick::Single, 1, 150.0f, 10, kLineOnly, false}, day, -1, 0);
}

void CShowStatisticsWaveCtrl::ShowTotalPower(const std::string& day) {
  m_Times.clear();
  m_Values.clear();
  m_Chart.MoveWindow(kTotalChartRect);
  m_SecondPlot.Reposition(kTotalSecondRect);
  ShowTimeRange(day);
  SetTitles(kTotalPower, -1);
  m_Chart.Redraw();
  m_Chart.Present(nullptr);
}

void CShowStatisticsWaveCtrl::Show(const View& view, const std::string& day, int phase, int index) {
  const bool valid =
      (!view.hasPhase || (phase >= 0 && phase <= 2)) && (view.pick != Pick::Harmonic || (index >= 0 && index <= 3));
  m_Times.clear();
  m_Values.clear();
  m_SeriesCount = view.seriesCount;
  if (valid) ReadSeries(day, view, phase, index);
  float maximum = view.maximum;
  if (view.pick == Pick::Power && view.quantity != kPowerFactor) {
    SYSPARAM sys{};
    if (CParamMgr* store = CParamMgr::GetInstance()) store->GetSysParam(&sys);
    maximum = static_cast<float>(sys.StandVol * sys.I);
    for (float v : m_Values) maximum = std::max(maximum, v);
  }
  ShowTimeRange(day);
  if (view.pick == Pick::Flicker && m_Times.empty()) {
    gui::CWnd* end = GetDlgItem(IDC_STAT_END_TIME);
    if (end) end->SetWindowText(end->GetWindowText() + (view.quantity == kPst ? " 没有短闪变" : " 没有长闪变"));
  }
  const int quantity = !valid ? -1 : view.pick == Pick::Harmonic ? view.quantity + index : view.quantity;
  SetTitles(quantity, view.hasPhase ? phase : -1);
  SetScale(0.0f, maximum, view.divisions, view.seriesCount);
  EnableSeriesButtons(view.buttons);
  if (view.pick == Pick::Power) SetPowerCaptions(view.quantity);
  else RestoreSeriesCaptions();
  DrawCurves();
}

// One reader per reading: the first record's bytes with ReadNBytes, the next ones with
// ReadNextNBytes until the reader has no more.
void CShowStatisticsWaveCtrl::ReadSeries(const std::string& day, const View& view, int phase, int index) {
  StatisTicsData reader(0);
  if (reader.Open(day)) reader.GetRecordCount();
  reader.Close();
  std::vector<std::vector<float>> series(static_cast<size_t>(view.seriesCount));
  float bytes[48] = {};
  SYSTEMTIME time{};
  for (int got = reader.ReadNBytes(day, view.offset, view.length, &time, bytes); got > 0;
       got = reader.ReadNextNBytes(view.offset, view.length, &time, bytes)) {
    float picked[4] = {};
    for (int s = 0; s < view.seriesCount; ++s) {
      switch (view.pick) {
        case Pick::PerPhase: picked[s] = bytes[s * 3 + phase]; break;
        case Pick::Harmonic: picked[s] = bytes[s * 12 + phase * 4 + index]; break;
        case Pick::Power: picked[s] = bytes[s == 0 ? 0 : phase + 1]; break;
        case Pick::Single: picked[s] = bytes[0]; break;
        case Pick::Flicker: picked[s] = bytes[phase]; break;
      }
    }
    if (view.pick == Pick::Flicker) {
      if (picked[0] > -1.1 && picked[0] < -0.9) continue;
      picked[0] = std::min(picked[0], 10.0f);
    }
    m_Times.push_back(time);
    for (int s = 0; s < view.seriesCount; ++s) series[s].push_back(picked[s]);
  }
  reader.Close();
  for (const std::vector<float>& values : series) m_Values.insert(m_Values.end(), values.begin(), values.end());
}

std::vector<float> CShowStatisticsWaveCtrl::GetSeries(int s) const {
  const size_t n = m_Times.size();
  if (s < 0 || s >= m_SeriesCount || m_Values.size() < (s + 1) * n) return {};
  return {m_Values.begin() + static_cast<long>(s * n), m_Values.begin() + static_cast<long>((s + 1) * n)};
}

void CShowStatisticsWaveCtrl::ShowTimeRange(const std::string& day) {
  int count = 0;
  {
    StatisTicsData counter(0);
    if (counter.Open(day)) count = counter.GetRecordCount();
    counter.Close();
  }
  StatisTicsData reader(0);
  CStatisticsRecord record;
  SYSTEMTIME first{}, last{};
  if (reader.ReadFirst(day, &first, &record) < 0) first = {};
  if (reader.ReadAt(day, count > 0 ? count - 1 : 0, &last, &record) < 0) last = {};
  reader.Close();
  if (gui::CWnd* w = GetDlgItem(IDC_STAT_START_TIME)) w->SetWindowText(Caption("开始时间", day, first));
  if (gui::CWnd* w = GetDlgItem(IDC_STAT_END_TIME)) w->SetWindowText(Caption("结束时间", day, last));
}

void CShowStatisticsWaveCtrl::SetTitles(int quantity, int phase) {
  if (phase < -1 || phase > 2 || quantity < 0 || quantity > 19) {
    m_Chart.SetTitle("UnKnown Choice");
    return;
  }
  const std::string title = std::string(kPhasePrefix[phase + 1]) + kQuantities[quantity].title;
  m_Chart.SetTitle(title);
  m_Chart.SetUnit(kQuantities[quantity].unit);
  if (quantity == kTotalPower) m_SecondPlot.SetTitle(title);
}

void CShowStatisticsWaveCtrl::SetScale(float minimum, float maximum, int divisions, int seriesCount) {
  m_Chart.SetMin(minimum);
  m_Chart.SetMax(maximum);
  m_Chart.SetDivisions(divisions);
  m_SeriesCount = seriesCount;
  m_Chart.Redraw();
}

void CShowStatisticsWaveCtrl::EnableSeriesButtons(unsigned mask) {
  for (int i = 0; i < kFocusBack; ++i) {
    const bool enabled = (mask >> i & 1u) != 0 || i == kFocusLineMode;
    if (gui::CWnd* box = GetDlgItem(kRingIds[i])) box->EnableWindow(enabled);
    m_Ring[i].enabled = enabled ? 1 : 0;
  }
  for (RingEntry& entry : m_Ring) entry.focused = 0;
  m_Focus = 0;
  while (m_Focus < kFocusBack && !m_Ring[m_Focus].enabled) ++m_Focus;
  m_Ring[m_Focus].focused = 1;
  m_TargetFocus = m_Focus;
  Invalidate(true);
}

void CShowStatisticsWaveCtrl::SetPowerCaptions(int quantity) {
  static constexpr const char* kCaptions[4][2] = {
      {"总有功功率", "有功功率"}, {"总无功功率", "无功功率"}, {"总视在功率", "视在功率"}, {"总功率因素", "功率因素"}};
  const int k = quantity - 13;
  if (k < 0 || k > 3) return;
  if (gui::CWnd* w = GetDlgItem(IDC_STAT_MAX)) w->SetWindowText(kCaptions[k][0]);
  if (gui::CWnd* w = GetDlgItem(IDC_STAT_AVG)) w->SetWindowText(kCaptions[k][1]);
  m_PowerCaptions = true;
}

void CShowStatisticsWaveCtrl::RestoreSeriesCaptions() {
  if (!m_PowerCaptions) return;
  for (int i = 0; i < 4; ++i)
    if (gui::CWnd* w = GetDlgItem(kRingIds[i])) w->SetWindowText(kSeriesCaptions[i]);
  m_PowerCaptions = false;
}

void CShowStatisticsWaveCtrl::DrawCurves() {
  m_Chart.ClearPlot();
  const int n = GetPointCount();
  if (n > 0) {
    for (int s = 0; s < m_SeriesCount; ++s) {
      const gui::CButton* box = CheckBox(kRingIds[s]);
      if (m_SeriesCount > 1 && box && box->GetCheck() != gui::BST_CHECKED) continue;
      m_Chart.Plot(m_Times.data(), m_Values.data() + static_cast<size_t>(s) * n, n, kSeriesColors[s]);
    }
  }
  m_Chart.Present(nullptr);
  m_Chart.Invalidate(false);
}

void CShowStatisticsWaveCtrl::ToggleLineMode() {
  gui::CButton* box = CheckBox(IDC_STAT_LINE_MODE);
  if (!box) return;
  const bool lines = box->GetCheck() == gui::BST_CHECKED;
  m_Chart.SetDrawMode(lines ? CDayStatisticsCtrl::kLineMode : CDayStatisticsCtrl::kPointMode);
  box->SetWindowText(lines ? "线模式" : "点模式");
  DrawCurves();
}

// ---- Keys and focus ----

void CShowStatisticsWaveCtrl::StepFocus(int step) {
  if (m_Focus == kFocusBack) return;
  int i = m_Focus;
  do {
    i = (i + step) % kFocusBack;
  } while (i != m_Focus && !m_Ring[i].enabled);
  if (i != m_Focus) MoveFocus(i);
}

void CShowStatisticsWaveCtrl::MoveFocus(int to) {
  m_Ring[m_Focus].focused = 0;
  if (m_Ring[m_Focus].control) m_Ring[m_Focus].control->Invalidate(true);
  m_Focus = m_TargetFocus = to;
  m_Ring[m_Focus].focused = 1;
  if (m_Ring[m_Focus].control) m_Ring[m_Focus].control->Invalidate(true);
}

void CShowStatisticsWaveCtrl::OnKeyLeft() { StepFocus(kFocusBack - 1); }
void CShowStatisticsWaveCtrl::OnKeyRight() { StepFocus(1); }

void CShowStatisticsWaveCtrl::OnKeyUp() {
  if (m_Focus != kFocusBack) MoveFocus(kFocusBack);
  Invalidate(true);
}

void CShowStatisticsWaveCtrl::OnKeyDown() {
  if (m_Focus == kFocusBack) MoveFocus(kFocusLineMode);
  Invalidate(true);
}

void CShowStatisticsWaveCtrl::OnKeyOk() {
  gui::CWnd* control = m_Ring[m_Focus].control;
  gui::CDesktop* desktop = gui::CDesktop::Get();
  if (!control || !desktop) return;
  const gui::Rect r = control->GetWindowRect();
  const gui::Point centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  const gui::Point saved = desktop->GetCursorPos();
  desktop->SetCursorPos(centre);
  desktop->InjectTouch(centre, gui::TouchAction::Down);
  desktop->InjectTouch(centre, gui::TouchAction::Up);
  desktop->SetCursorPos(saved);
  GiveKeysBack();
  // The touches are queued: the clicked control's command gives the keys back again.
  m_ClickPending = true;
}

void CShowStatisticsWaveCtrl::GiveKeysBack() {
  if (gui::CWnd* target = KeyTarget()) {
    target->SetActiveWindow();
    target->SetFocus();
  }
}

// The navigation keys that reach the view go to the key target, each sent twice.
bool CShowStatisticsWaveCtrl::PreTranslateMessage(gui::Msg& msg) {
  if (msg.message == gui::WM_KEYDOWN &&
      std::find(std::begin(kFilteredKeys), std::end(kFilteredKeys), msg.wParam) != std::end(kFilteredKeys)) {
    GiveKeysBack();
    if (gui::CWnd* target = KeyTarget()) {
      target->SendMessage(gui::WM_KEYDOWN, msg.wParam, msg.lParam);
      target->SendMessage(gui::WM_KEYDOWN, msg.wParam, msg.lParam);
    }
    return true;
  }
  return gui::CDialog::PreTranslateMessage(msg);
}

void CShowStatisticsWaveCtrl::OnLButtonUp(gui::Point p) {
  GiveKeysBack();
  gui::CDialog::OnLButtonUp(p);
}

bool CShowStatisticsWaveCtrl::OnCommand(int id, int code, gui::CWnd* control) {
  switch (id) {
    case IDC_STAT_MAX:
    case IDC_STAT_AVG:
    case IDC_STAT_MIN:
    case IDC_STAT_CP95: DrawCurves(); break;
    case IDC_STAT_LINE_MODE: ToggleLineMode(); break;
    case IDC_STAT_BACK: gui::PostMessage(m_NotifyWnd, WM_STATISTICS_VIEW_BACK, 0, 0); break;
    default: return gui::CDialog::OnCommand(id, code, control);
  }
  if (m_ClickPending) GiveKeysBack();
  m_ClickPending = false;
  return true;
}

// ---- Painting ----

const gui::CBrush* CShowStatisticsWaveCtrl::OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) {
  const int id = control ? control->GetDlgCtrlID() : 0;
  for (int i = 0; i < 2; ++i)
    if (id == kStaticIds[i]) {
      dc.SetBkMode(gui::BkMode::Transparent);
      dc.SetTextColor(kCaptionText);
      return m_BackBrushes[i].get();
    }
  for (int i = 0; i < 5; ++i)
    if (id == kRingIds[i]) {
      dc.SetBkMode(gui::BkMode::Transparent);
      dc.SetTextColor(i < 4 ? kSeriesColors[i] : kCaptionText);
      return m_Ring[i].focused ? m_FocusBrushes[i].get() : m_BackBrushes[2 + i].get();
    }
  return gui::CDialog::OnCtlColor(dc, control, kind);
}

bool CShowStatisticsWaveCtrl::OnEraseBkgnd(gui::CDC& dc) {
  if (m_Background.IsNull()) return false;
  dc.DrawBitmap(m_Background, 0, 0);
  return true;
}

void CShowStatisticsWaveCtrl::OnPaint(gui::CDC& dc) {
  if (!m_Background.IsNull()) dc.DrawBitmap(m_Background, 0, 0);
  if (m_Focus != kFocusBack) return;
  gui::Rect r = m_Back.GetRectInParent();
  dc.SelectPen(gui::CPen::Solid(kFocusColor, 2));
  dc.SelectBrush(gui::CBrush::Hollow());
  dc.Rectangle({r.left - 1, r.top - 1, r.right + 1, r.bottom + 1});
}
