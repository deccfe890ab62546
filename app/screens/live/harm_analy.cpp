#include "screens/live/harm_analy.h"
#include "screens/etched_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gui/button.h"
#include "ui/draw_helpers.h"
#include "gui/desktop.h"
#include "gui/listview.h"
#include "records/measure_record.h"
#include "foundation/module_paths.h"
#include "foundation/param_mgr.h"
#include "ui/ui_resources.h"
#include "foundation/unit_scale.h"
#include "foundation/wire_conn_mgr.h"

using gui::Color;
using gui::Rect;

namespace {

constexpr Color kBackground = gui::Rgb(12, 14, 16);
constexpr Color kFocusColor = gui::Rgb(0, 80, 255);
constexpr Color kOrderColumnColor = gui::Rgb(130, 140, 176);
constexpr Color kValueColumnColor = gui::Rgb(193, 198, 215);
constexpr Color kChartColors[3] = {gui::Rgb(240, 240, 0), gui::Rgb(0, 240, 0), gui::Rgb(240, 0, 0)};
constexpr int kPageWidth = 525;
constexpr int kTitleHeight = 32;
constexpr Rect kListRect{0, 32, 525, 480};
constexpr float kSpectrumFrequency = 50.0f;
constexpr float kKiloPowerLimit = 10000000.0f;
constexpr int kOrders = 50;

constexpr uint32_t kButtonStyle = gui::WS_TABSTOP | gui::BS_OWNERDRAW;
constexpr uint32_t kListStyle = gui::WS_TABSTOP | gui::LVS_OWNERDRAWFIXED | gui::LVS_SINGLESEL;

// x, y, cx, cy in dialog units.
gui::DialogItem Item(int id, const char* cls, const char* caption, uint32_t style, int x, int y, int cx, int cy) {
  return {id, cls, caption, style, {x, y, x + cx, y + cy}};
}

void RegisterTemplate() {
  using gui::kClassButton;
  using gui::kClassListView;
  using gui::kClassStatic;
  gui::RegisterDialogTemplate({IDD_HARM_ANALY,
                               "",
                               gui::WS_CHILD,
                               {0, 0, 300, 200},
                               UI_FONT_SMALL,
                               400,
                               {Item(IDC_HARM_CHART_L1, kClassStatic, "", 0, 8, 8, 47, 38),
                                Item(IDC_HARM_CHART_L2, kClassStatic, "", 0, 11, 29, 46, 38),
                                Item(IDC_HARM_CHART_L3, kClassStatic, "", 0, 14, 58, 45, 38),
                                Item(IDC_HARM_PHASE_L1, kClassButton, "L1", kButtonStyle, 239, 19, 50, 14),
                                Item(IDC_HARM_PHASE_L2, kClassButton, "L2", kButtonStyle, 240, 2, 50, 14),
                                Item(IDC_HARM_PHASE_L3, kClassButton, "L3", kButtonStyle, 240, 37, 50, 14),
                                Item(IDC_HARM_RMS, kClassButton, "有效值", kButtonStyle, 188, 58, 50, 14),
                                Item(IDC_HARM_CONTENT, kClassButton, "含有率", kButtonStyle, 246, 58, 50, 14),
                                Item(IDC_HARM_VOLT_VALUES, kClassListView, "", kListStyle, 49, 79, 60, 50),
                                Item(IDC_HARM_VOLT_RATIOS, kClassListView, "", kListStyle, 215, 77, 80, 46),
                                Item(IDC_HARM_CUR_VALUES, kClassListView, "", kListStyle, 48, 139, 60, 50),
                                Item(IDC_HARM_CUR_RATIOS, kClassListView, "", kListStyle, 214, 136, 80, 46),
                                Item(IDC_HARM_INTERHARMONIC, kClassListView, "", kListStyle, 144, 130, 66, 56),
                                Item(IDC_HARM_BANDS, kClassListView, "", kListStyle, 85, 3, 102, 54),
                                Item(IDC_HARM_POWER, kClassListView, "", kListStyle, 128, 76, 80, 46)}});
}

std::string Format(const char* format, double value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// How a table lays its items out: `count` items numbered from `firstNumber`, in blocks of
// `rowsPerBlock` rows side by side; each block is an order column and `stride` - 1 value columns.
struct TableLayout {
  int count;
  int rowsPerBlock;
  int stride;
  int firstNumber;
};
constexpr TableLayout kOrderValueLayout{kOrders, 17, 3, 1};  // value and angle per order
constexpr TableLayout kOrderRatioLayout{kOrders, 17, 2, 1};  // one value per order
constexpr TableLayout kBandLayout{35, 18, 3, 1};
constexpr TableLayout kInterLayout{16, 16, 5, 0};

struct ColumnSetup {
  const char* title;
  int width;
};

// Writes the value cells of item `i` (0-based) from `cells(i)` into the table's columns.
void FillTable(CSkinListCtrl& list, const TableLayout& layout,
               const std::function<std::vector<std::string>(int)>& cells) {
  for (int i = 0; i < layout.count; ++i) {
    const int row = i % layout.rowsPerBlock, column = (i / layout.rowsPerBlock) * layout.stride + 1;
    std::vector<std::string> texts = cells(i);
    for (size_t k = 0; k < texts.size(); ++k) list.SetItemText(row, column + int(k), texts[k]);
  }
  list.Refresh();
}

}  // namespace

CHarmAnaly::CHarmAnaly(gui::CWnd* parent) : CBaseDialog(IDD_HARM_ANALY, parent) { RegisterTemplate(); }

CHarmAnaly::~CHarmAnaly() = default;

int CHarmAnaly::Init(const HarmonicScreenData* data) {
  m_record = data->record;
  m_lock = data->displayLock;
  SetMainWnd(data->mainWnd);
  m_viewMode = kSpectrum;
  m_isCurrent = 0;
  m_wiring = CWireConnMgr::GetInstance();
  m_keyTable[0] = &m_phaseButton[0];
  m_keyTable[1] = &m_phaseButton[1];
  m_keyTable[2] = &m_phaseButton[2];
  m_keyTable[3] = &m_valueButton[0];
  m_keyTable[4] = &m_valueButton[1];
  m_focus = m_prevFocus = 0;
  return 1;
}

// ---- Layout ----

void CHarmAnaly::DoDataExchange() {
  SubclassDlgItem(IDC_HARM_CHART_L1, m_chart[0]);
  SubclassDlgItem(IDC_HARM_CHART_L2, m_chart[1]);
  SubclassDlgItem(IDC_HARM_CHART_L3, m_chart[2]);
  SubclassDlgItem(IDC_HARM_PHASE_L1, m_phaseButton[0]);
  SubclassDlgItem(IDC_HARM_PHASE_L2, m_phaseButton[1]);
  SubclassDlgItem(IDC_HARM_PHASE_L3, m_phaseButton[2]);
  SubclassDlgItem(IDC_HARM_RMS, m_valueButton[0]);
  SubclassDlgItem(IDC_HARM_CONTENT, m_valueButton[1]);
  SubclassDlgItem(IDC_HARM_VOLT_VALUES, m_voltValueList);
  SubclassDlgItem(IDC_HARM_VOLT_RATIOS, m_voltRatioList);
  SubclassDlgItem(IDC_HARM_CUR_VALUES, m_curValueList);
  SubclassDlgItem(IDC_HARM_CUR_RATIOS, m_curRatioList);
  SubclassDlgItem(IDC_HARM_INTERHARMONIC, m_interList);
  SubclassDlgItem(IDC_HARM_BANDS, m_bandList);
  SubclassDlgItem(IDC_HARM_POWER, m_powerList);
}

bool CHarmAnaly::OnInitDialog() {
  CBaseDialog::OnInitDialog();
  DoDataExchange();
  SetUpCharts();
  PlaceButtons();
  CreateTitleBrushes();
  SetUpLists();
  m_phaseButton[0].SetCheck(1);
  m_valueButton[0].SetCheck(1);
  return false;
}

void CHarmAnaly::SetUpCharts() {
  for (int p = 0; p < 3; ++p) {
    CHistogramCtrl& chart = m_chart[p];
    chart.MoveWindow({0, 160 * p, kPageWidth, 160 * (p + 1)});
    chart.SetReadoutColor(kChartColors[p]);
    chart.SetBarColor(kChartColors[p]);
    chart.ShowFrequency(0);
    if (p < 2) chart.ShowOrderLabels(0);
    chart.Prepare();
  }
}

void CHarmAnaly::PlaceButtons() {
  for (int p = 0; p < 3; ++p) m_phaseButton[p].MoveWindow({32 + 80 * p, 5, 92 + 80 * p, 25});
  m_valueButton[0].MoveWindow({340, 5, 420, 25});
  m_valueButton[1].MoveWindow({430, 5, 510, 25});
}

gui::CBitmap CHarmAnaly::LoadTitleBitmap() const { return LoadDIBitmap(GetModuleDir() + "res/bgtitle.bmp"); }

void CHarmAnaly::CreateTitleBrushes() {
  static constexpr int kTitleRowIds[5] = {IDC_HARM_PHASE_L1, IDC_HARM_PHASE_L2, IDC_HARM_PHASE_L3, IDC_HARM_RMS,
                                          IDC_HARM_CONTENT};
  if (m_titleBitmap.IsNull()) m_titleBitmap = LoadTitleBitmap();
  if (m_titleBitmap.IsNull()) return;
  gui::CBitmap strip;
  if (!strip.Create(kPageWidth, kTitleHeight)) return;
  {
    gui::CDC stripDc(strip);
    gui::CDC source(m_titleBitmap);
    gui::Size size = m_titleBitmap.GetSize();
    stripDc.StretchBlt(0, 0, kPageWidth, kTitleHeight, source, 0, 0, size.cx, size.cy);
    for (int i = 0; i < 5; ++i) m_titleBrush[i] = CreateCtrlBkBrush(*this, kTitleRowIds[i], stripDc);
  }
  // At least the title row: the page may still have its template size here.
  Rect client = GetClientRect();
  client.right = std::max(client.right, kPageWidth);
  client.bottom = std::max(client.bottom, kTitleHeight);
  gui::CBitmap plain;
  if (!plain.Create(client.Width(), client.Height())) return;
  gui::CDC plainDc(plain);
  plainDc.FillSolidRect(client, kFocusColor);
  for (int i = 0; i < 5; ++i) m_focusBrush[i] = CreateCtrlBkBrush(*this, kTitleRowIds[i], plainDc);
}

void CHarmAnaly::SetUpLists() {
  struct ListSetup {
    CSkinListCtrl* list;
    std::vector<ColumnSetup> columns;
    int rowHeight;
    int headerHeight;
    TableLayout layout;
  };
  auto repeat = [](std::vector<ColumnSetup> group, int times) {
    std::vector<ColumnSetup> all;
    for (int i = 0; i < times; ++i) all.insert(all.end(), group.begin(), group.end());
    return all;
  };
  const ListSetup setups[] = {
      {&m_powerList, repeat({{"序号", 35}, {"谐波功率(W)", 140}}, 3), 24, 38, kOrderRatioLayout},
      {&m_bandList,
       {{"序号", 35}, {"电压(V)", 114}, {"电流(A)", 114}, {"序号", 35}, {"电压(V)", 114}, {"电流(A)", 113}},
       23,
       33,
       kBandLayout},
      {&m_interList,
       {{"序号", 37}, {"电压(V)", 122}, {"含有率(%)", 122}, {"电流(A)", 122}, {"含有率(%)", 122}},
       26,
       32,
       kInterLayout},
      {&m_voltValueList, repeat({{"序号", 35}, {"电压(V)", 62}, {"相位角(°)", 78}}, 3), 24, 38, kOrderValueLayout},
      {&m_voltRatioList, repeat({{"序号", 35}, {"含有率(%)", 140}}, 3), 24, 38, kOrderRatioLayout},
      {&m_curValueList, repeat({{"序号", 35}, {"电流(A)", 62}, {"相位角(°)", 78}}, 3), 24, 38, kOrderValueLayout},
      {&m_curRatioList, repeat({{"序号", 35}, {"含有率(%)", 140}}, 3), 24, 38, kOrderRatioLayout},
  };
  m_headerBitmap = LoadTitleBitmap();
  for (const ListSetup& setup : setups) {
    CSkinListCtrl& list = *setup.list;
    list.MoveWindow(kListRect);
    for (size_t c = 0; c < setup.columns.size(); ++c) {
      const ColumnSetup& column = setup.columns[c];
      bool isOrder = std::string(column.title) == "序号";
      list.InsertColumn(int(c), m_headerBitmap, column.title, column.width,
                        isOrder ? kOrderColumnColor : kValueColumnColor);
    }
    list.SetItemHeight(setup.rowHeight);
    list.SetHeaderHeight(setup.headerHeight);
    const TableLayout& layout = setup.layout;
    for (int r = 0; r < layout.rowsPerBlock; ++r) list.InsertItem(r, "");
    for (int i = 0; i < layout.count; ++i)
      list.SetItemText(i % layout.rowsPerBlock, (i / layout.rowsPerBlock) * layout.stride,
                       std::to_string(i + layout.firstNumber));
  }
  m_voltRatioList.ShowWindow(false);
  m_curRatioList.ShowWindow(false);
  m_tableKind = 0;
}

// ---- Views ----

void CHarmAnaly::HideAllLists() {
  for (CSkinListCtrl* list :
       {&m_voltValueList, &m_voltRatioList, &m_curValueList, &m_curRatioList, &m_interList, &m_bandList, &m_powerList})
    list->ShowWindow(false);
}

void CHarmAnaly::ShowCharts(bool show) {
  for (CHistogramCtrl& chart : m_chart) chart.ShowWindow(show);
}

void CHarmAnaly::ShowValueButtons(bool show) {
  for (CBitmapPushButton& button : m_valueButton) button.ShowWindow(show);
}

void CHarmAnaly::ShowSpectrum(int32_t isCurrent) {
  m_isCurrent = isCurrent;
  m_viewMode = kSpectrum;
  HideAllLists();
  ShowCharts(true);
  BlinkOn();
  DrawSpectrum();
}

void CHarmAnaly::ShowVoltageSpectrum() { ShowSpectrum(0); }
void CHarmAnaly::ShowCurrentSpectrum() { ShowSpectrum(1); }

void CHarmAnaly::ShowVoltageTable() {
  m_isCurrent = 0;
  m_viewMode = kValueTable;
  HideAllLists();
  ShowCharts(false);
  for (CBitmapPushButton& button : m_phaseButton) button.ShowWindow(true);
  ShowValueButtons(true);
  (m_tableKind == 0 ? m_voltValueList : m_voltRatioList).ShowWindow(true);
}

void CHarmAnaly::ShowCurrentTable() {
  m_isCurrent = 1;
  m_viewMode = kValueTable;
  HideAllLists();
  ShowCharts(false);
  ShowValueButtons(true);
  (m_tableKind == 0 ? m_curValueList : m_curRatioList).ShowWindow(true);
}

void CHarmAnaly::ShowTableView(int32_t mode, CSkinListCtrl& list) {
  m_viewMode = mode;
  ShowCharts(false);
  HideAllLists();
  ShowValueButtons(false);
  list.ShowWindow(true);
}

void CHarmAnaly::ShowContentTable() { ShowTableView(kInterharmonicTable, m_interList); }
void CHarmAnaly::ShowVoltageCurrentTable() { ShowTableView(kBandTable, m_bandList); }
void CHarmAnaly::ShowHarmonicPowerTable() { ShowTableView(kPowerTable, m_powerList); }

// ---- Values ----

// Records may come faster than anyone can read them (a fast sample source): at most one refresh
// per kHarmMinRefreshMs, the last notice of a burst refreshing when that time is over.
void CHarmAnaly::OnDataUpdate() {
  if (!IsWindow()) return;
  gui::CDesktop* desktop = gui::CDesktop::Get();
  const uint64_t now = desktop ? desktop->NowMs() : 0;
  if (m_refreshed && now - m_lastRefreshMs < kHarmMinRefreshMs) {
    if (!m_refreshTimer)
      m_refreshTimer = SetTimer(kHarmRefreshTimer, uint32_t(kHarmMinRefreshMs - (now - m_lastRefreshMs)));
    return;
  }
  m_refreshed = true;
  m_lastRefreshMs = now;
  if (!m_record.record) return;
  const MeasureRecord& rec = TakeRecord();
  UpdateUnits(rec);
  Refresh(rec);
}

const MeasureRecord& CHarmAnaly::TakeRecord() {
  CopyRecord(m_record, m_values.get());
  return *m_values;
}

float CHarmAnaly::VoltDivisor() const {
  CParamMgr* params = CParamMgr::GetInstance();
  return params ? params->GetUnitScale()->GetVoltDivisor() : 1.0f;
}

float CHarmAnaly::CurDivisor() const {
  CParamMgr* params = CParamMgr::GetInstance();
  return params ? params->GetUnitScale()->GetCurDivisor() : 1.0f;
}

bool CHarmAnaly::IsPhasePresent(int phase) const {
  if (phase == 0) return true;
  if (!m_wiring) return false;
  return (phase == 1 ? m_wiring->HasVoltageL2() : m_wiring->HasVoltageL3()) != 0;
}

int CHarmAnaly::TablePhase() const {
  if (m_phaseButton[0].GetCheck()) return 0;
  return m_phaseButton[1].GetCheck() ? 1 : 2;
}

void CHarmAnaly::UpdateUnits(const MeasureRecord& rec) {
  CParamMgr* params = CParamMgr::GetInstance();
  if (params) {
    const CUnitScale& scale = *params->GetUnitScale();
    if (scale.IsKiloAmp() != m_kiloAmp) {
      m_kiloAmp = scale.IsKiloAmp();
      const char* text = m_kiloAmp ? "电流(KA)" : "电流(A)";
      for (int c : {1, 4, 7}) m_curValueList.SetHeaderText(c, text);
      m_interList.SetHeaderText(3, text);
      m_bandList.SetHeaderText(2, text);
      m_bandList.SetHeaderText(5, text);
      for (CSkinListCtrl* list : {&m_curValueList, &m_interList, &m_bandList}) list->GetSkinHeader().Invalidate(false);
      for (CHistogramCtrl& chart : m_chart) chart.SetCurrentUnit(m_kiloAmp ? "KA" : "A");
    }
    if (scale.IsKiloVolt() != m_kiloVolt) {
      m_kiloVolt = scale.IsKiloVolt();
      const char* text = m_kiloVolt ? "电压(KV)" : "电压(V)";
      for (int c : {1, 4, 7}) m_voltValueList.SetHeaderText(c, text);
      m_interList.SetHeaderText(1, text);
      m_bandList.SetHeaderText(1, text);
      m_bandList.SetHeaderText(4, text);
      for (CSkinListCtrl* list : {&m_voltValueList, &m_interList, &m_bandList}) list->GetSkinHeader().Invalidate(false);
      for (CHistogramCtrl& chart : m_chart) chart.SetVoltageUnit(m_kiloVolt ? "KV" : "V");
    }
  }
  const bool kilo = std::fabs(rec.Float(mr::HarmPower(0, 1))) > kKiloPowerLimit;
  const int32_t divisor = kilo ? 1000 : 1;
  if (divisor == m_powerDivisor) return;
  for (int c : {1, 3, 5}) m_powerList.SetHeaderText(c, kilo ? "谐波功率(KW)" : "谐波功率(W)");
  m_powerList.GetSkinHeader().Invalidate(false);
  m_powerDivisor = divisor;
}

void CHarmAnaly::Refresh(const MeasureRecord& rec) {
  const int phase = TablePhase();
  switch (m_viewMode) {
    case kSpectrum:
      if (m_chart[0].IsWindowVisible()) DrawSpectrum(rec);
      break;
    case kValueTable:
      if (m_tableKind == 0) FillValueTable(rec, phase);
      else FillRatioTable(rec, phase);
      break;
    case kInterharmonicTable: FillInterharmonicTable(rec, phase); break;
    case kBandTable: FillBandTable(rec, phase); break;
    case kPowerTable: FillPowerTable(rec, phase); break;
    default: break;
  }
}

// Charts off the screen are not drawn: the spectrum views draw at once when they open.
void CHarmAnaly::RefreshSpectrum() {
  if (m_chart[0].IsWindowVisible()) DrawSpectrum();
}

void CHarmAnaly::DrawSpectrum() {
  if (m_record.record) DrawSpectrum(TakeRecord());
}

void CHarmAnaly::DrawSpectrum(const MeasureRecord& rec) {
  const uint32_t c = uint32_t(m_isCurrent);
  const float d = c == 1 ? CurDivisor() : VoltDivisor();
  for (uint32_t p = 0; p < 3; ++p) {
    CHistogramCtrl& chart = m_chart[p];
    chart.RestoreBackground();
    if (p != 0 && !IsPhasePresent(int(p))) continue;
    float percent[kOrders], angle[kOrders], value[kOrders];
    for (uint32_t n = 1; n <= kOrders; ++n) {
      value[n - 1] = rec.Float(mr::VoltHarmRms(p, n) + 150 * c) / d;
      angle[n - 1] = rec.Float(mr::VoltHarmAngle(p, n) + 150 * c);
      percent[n - 1] = rec.Float(mr::VoltHarmContent(p, n) + 153 * c);
    }
    chart.DrawData(percent, angle, value, rec.Float(mr::VoltThd(p) + 153 * c), kSpectrumFrequency, int32_t(c));
  }
  for (CHistogramCtrl& chart : m_chart) chart.Paint(nullptr);
}

void CHarmAnaly::FillValueTable(const MeasureRecord& rec, int phase) {
  const uint32_t c = uint32_t(m_isCurrent), p = uint32_t(phase);
  const bool present = IsPhasePresent(phase);
  const float d = c == 1 ? CurDivisor() : VoltDivisor();
  const char* valueFormat = c == 1 ? "%.3f" : "%.2f";
  FillTable(c == 1 ? m_curValueList : m_voltValueList, kOrderValueLayout, [&](int i) {
    const uint32_t n = uint32_t(i) + 1;
    float value = present ? rec.Float(mr::VoltHarmRms(p, n) + 150 * c) / d : 0.0f;
    float angle = present ? rec.Float(mr::VoltHarmAngle(p, n) + 150 * c) : 0.0f;
    return std::vector<std::string>{Format(valueFormat, value), Format("%.1f", angle)};
  });
}

void CHarmAnaly::FillRatioTable(const MeasureRecord& rec, int phase) {
  const uint32_t c = uint32_t(m_isCurrent), p = uint32_t(phase);
  const bool present = IsPhasePresent(phase);
  FillTable(c == 1 ? m_curRatioList : m_voltRatioList, kOrderRatioLayout, [&](int i) {
    float content = present ? rec.Float(mr::VoltHarmContent(p, uint32_t(i) + 1) + 153 * c) : 0.0f;
    return std::vector<std::string>{Format("%.2f", content)};
  });
}

void CHarmAnaly::FillInterharmonicTable(const MeasureRecord& rec, int phase) {
  const uint32_t p = uint32_t(phase);
  const bool present = IsPhasePresent(phase);
  const float vd = VoltDivisor(), cd = CurDivisor();
  FillTable(m_interList, kInterLayout, [&](int i) {
    const uint32_t g = uint32_t(i);
    auto word = [&](uint32_t position) { return present ? rec.Float(position) : 0.0f; };
    return std::vector<std::string>{
        Format("%.2f", word(mr::VoltInterGroup(p, g)) / vd), Format("%.2f", word(mr::VoltInterContent(p, g))),
        Format("%.3f", word(mr::CurInterGroup(p, g)) / cd), Format("%.2f", word(mr::CurInterContent(p, g)))};
  });
}

void CHarmAnaly::FillBandTable(const MeasureRecord& rec, int phase) {
  const uint32_t p = uint32_t(phase);
  const bool present = IsPhasePresent(phase);
  const float vd = VoltDivisor(), cd = CurDivisor();
  FillTable(m_bandList, kBandLayout, [&](int i) {
    const uint32_t b = uint32_t(i);
    float volt = present ? rec.Float(mr::VoltBand(p, b)) / vd : 0.0f;
    float cur = present ? rec.Float(mr::CurBand(p, b)) / cd : 0.0f;
    return std::vector<std::string>{Format("%.2f", volt), Format("%.3f", cur)};
  });
}

void CHarmAnaly::FillPowerTable(const MeasureRecord& rec, int phase) {
  const uint32_t p = uint32_t(phase);
  const bool present = IsPhasePresent(phase);
  const float divisor = float(m_powerDivisor);
  FillTable(m_powerList, kOrderRatioLayout, [&](int i) {
    float power = present ? rec.Float(mr::HarmPower(p, uint32_t(i) + 1)) / divisor : 0.0f;
    return std::vector<std::string>{Format("%.3f", power)};
  });
}

// ---- Keys, commands and blinking ----

void CHarmAnaly::MoveKey(bool right) {
  if (m_viewMode == kSpectrum) {
    BlinkPause();
    for (CHistogramCtrl& chart : m_chart) {
      if (right) chart.CursorNext();
      else chart.CursorPrev();
    }
    RefreshSpectrum();
    return;
  }
  if (m_viewMode == kValueTable) {
    m_focus = (m_focus + (right ? 1 : 4)) % 5;
    if (m_focus >= 3) CheckValueButtons();
    else CheckPhaseButtons();
  } else {
    m_focus = (m_focus + (right ? 1 : 2)) % 3;
    CheckPhaseButtons();
  }
  RedrawFocus();
}

void CHarmAnaly::OnKeyOk() {
  if (m_viewMode == kSpectrum) return;
  if (m_viewMode == kValueTable && m_focus >= 3) {
    OnTableKind(m_focus == 3 ? 0 : 1);
    return;
  }
  gui::CWnd* target = m_keyTable[m_focus];
  if (!target || !target->IsWindow()) return;
  Rect r = target->GetWindowRect();
  SimulateClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, false);
}

void CHarmAnaly::CheckPhaseButtons() {
  for (int i = 0; i < 3; ++i) m_phaseButton[i].SetCheck(i == m_phase ? 1 : 0);
}

void CHarmAnaly::CheckValueButtons() {
  for (int i = 0; i < 2; ++i) m_valueButton[i].SetCheck(i == m_tableKind ? 1 : 0);
}

void CHarmAnaly::RedrawFocus() {
  if (m_keyTable[m_prevFocus]) m_keyTable[m_prevFocus]->Invalidate();
  m_prevFocus = m_focus;
  if (m_keyTable[m_focus]) m_keyTable[m_focus]->Invalidate();
}

bool CHarmAnaly::OnCommand(int id, int code, gui::CWnd* control) {
  switch (id) {
    case IDC_HARM_PHASE_L1: OnPhase(0); return true;
    case IDC_HARM_PHASE_L2: OnPhase(1); return true;
    case IDC_HARM_PHASE_L3: OnPhase(2); return true;
    case IDC_HARM_RMS: OnTableKind(0); return true;
    case IDC_HARM_CONTENT: OnTableKind(1); return true;
    default: return CBaseDialog::OnCommand(id, code, control);
  }
}

void CHarmAnaly::OnPhase(int phase) {
  m_focus = m_phase = phase;
  CheckPhaseButtons();
  RedrawFocus();
}

void CHarmAnaly::OnTableKind(int32_t kind) {
  m_tableKind = kind;
  CheckValueButtons();
  RedrawFocus();
  // Only the table view swaps its lists: in a spectrum view a list would cover the charts and
  // never be refreshed.
  if (m_viewMode != kValueTable) return;
  CSkinListCtrl& values = m_isCurrent ? m_curValueList : m_voltValueList;
  CSkinListCtrl& ratios = m_isCurrent ? m_curRatioList : m_voltRatioList;
  values.ShowWindow(kind == 0);
  ratios.ShowWindow(kind == 1);
}

void CHarmAnaly::OnSetKeyFocus() {
  BlinkOn();
  m_hasKeyFocus = 1;
  RedrawFocus();
}

void CHarmAnaly::OnKillKeyFocus() {
  BlinkOff();
  if (m_restartTimer) {
    KillTimer(kHarmRestartTimer);
    m_restartTimer = 0;
  }
  m_hasKeyFocus = 0;
  RedrawFocus();
}

void CHarmAnaly::BlinkOn() {
  if (m_blinkTimer == 0) m_blinkTimer = SetTimer(kHarmBlinkTimer, 1000);
}

void CHarmAnaly::BlinkOff() {
  if (m_blinkTimer == 0) return;
  KillTimer(kHarmBlinkTimer);
  for (CHistogramCtrl& chart : m_chart) chart.ShowCursor(1);
  RefreshSpectrum();
  m_blinkTimer = 0;
}

void CHarmAnaly::BlinkPause() {
  if (m_restartTimer) {
    KillTimer(kHarmRestartTimer);
    m_restartTimer = 0;
  }
  BlinkOff();
  m_restartTimer = SetTimer(kHarmRestartTimer, 5000);
}

void CHarmAnaly::OnTimer(uintptr_t id) {
  if (id == kHarmBlinkTimer) {
    const int32_t show = m_chart[0].IsCursorShown() ? 0 : 1;
    for (CHistogramCtrl& chart : m_chart) chart.ShowCursor(show);
    RefreshSpectrum();
  } else if (id == kHarmRefreshTimer) {
    KillTimer(kHarmRefreshTimer);
    m_refreshTimer = 0;
    m_refreshed = false;
    OnDataUpdate();
  } else if (id == kHarmRestartTimer) {
    m_blinkTimer = SetTimer(kHarmBlinkTimer, 1000);
    KillTimer(kHarmRestartTimer);
    m_restartTimer = 0;
  } else {
    CBaseDialog::OnTimer(id);
  }
}

// ---- Painting ----

const gui::CBrush* CHarmAnaly::OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) {
  const gui::CBrush* base = CBaseDialog::OnCtlColor(dc, control, kind);
  dc.SetTextColor(kBackground);
  dc.SetBkMode(gui::BkMode::Transparent);
  for (int i = 0; i < 5; ++i) {
    if (!control || control != m_keyTable[i]) continue;
    if (i == m_focus && m_hasKeyFocus == 1) {
      dc.SetTextColor(gui::Rgb(255, 255, 255));
      return m_focusBrush[i] ? m_focusBrush[i].get() : base;
    }
    return m_titleBrush[i] ? m_titleBrush[i].get() : base;
  }
  return base;
}

void CHarmAnaly::OnPaint(gui::CDC& dc) {
  Rect client = GetClientRect();
  gui::CBitmap surface;
  if (!surface.Create(client.Width(), client.Height())) return;
  gui::CDC mem(surface);
  mem.FillSolidRect(client, kBackground);
  if (m_titleBitmap.IsNull()) m_titleBitmap = LoadTitleBitmap();
  if (!m_titleBitmap.IsNull()) {
    gui::CDC source(m_titleBitmap);
    gui::Size size = m_titleBitmap.GetSize();
    mem.StretchBlt(0, 0, client.Width(), kTitleHeight - 1, source, 0, 0, size.cx, size.cy);
  }
  DrawEtchedLine(mem, 300, 5, 300, 22, true);
  dc.BitBlt(0, 0, client.Width(), client.Height(), mem, 0, 0);
}

void CHarmAnaly::OnDestroy() {
  DeleteGdiObject(m_headerBitmap);
  DeleteGdiObject(m_titleBitmap);
  for (int i = 0; i < 5; ++i) {
    m_titleBrush[i].reset();
    m_focusBrush[i].reset();
  }
  CBaseDialog::OnDestroy();
}
