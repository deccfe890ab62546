#include "screens/live/power_and_energe_dlg.h"

#include <cmath>

#include "foundation/wire_conn_mgr.h"
#include "gui/dialog.h"
#include "ui/offscreen_dc.h"
#include "records/measure_record.h"
#include "ui/ui_resources.h"

namespace {

constexpr int kActiveIds[4] = {1405, 1406, 1407, 1408};
constexpr int kReactiveIds[4] = {1413, 1414, 1415, 1416};
constexpr int kApparentIds[4] = {1409, 1410, 1411, 1412};
constexpr int kPowerFactorIds[4] = {1417, 1418, 1419, 1420};

constexpr int kDisplayW = 120;
constexpr int kDisplayH = 30;
constexpr int kLeftX = 81, kRightX = 354;
constexpr int kUpperY[4] = {35, 84, 138, 189};
constexpr int kLowerY[4] = {267, 318, 372, 423};

constexpr gui::Color kDarkShade = gui::Rgb(12, 14, 16);
constexpr gui::Color kLightShade = gui::Rgb(28, 33, 36);
constexpr gui::Color kLabelColor = gui::Rgb(150, 150, 150);
constexpr gui::Color kUnitColor = gui::Rgb(100, 100, 100);

// Texts placed in a rectangle that moves down by a step after each row.
struct TextColumn {
  gui::Rect first;
  int steps[3];
};

constexpr const char* kRowLabels[4][4] = {{"P总", "PL1", "PL2", "PL3"},
                                          {"Q总", "QL1", "QL2", "QL3"},
                                          {"S总", "SL1", "SL2", "SL3"},
                                          {"PF总", "PFL1", "PFL2", "PFL3"}};
constexpr TextColumn kLabelColumns[4] = {{{40, 42, 75, 62}, {50, 54, 51}},
                                         {{305, 42, 350, 62}, {50, 54, 51}},
                                         {{30, 272, 75, 292}, {51, 54, 51}},
                                         {{310, 272, 350, 292}, {51, 54, 51}}};
// Active, reactive, apparent; the power factor has no unit.
constexpr TextColumn kUnitColumns[3] = {
    {{205, 42, 235, 62}, {51, 52, 51}}, {{480, 42, 515, 62}, {51, 54, 51}}, {{205, 275, 235, 295}, {51, 54, 51}}};
constexpr const char* kUnitNames[3][3] = {{"W", "KW", "MW"}, {"VAR", "KVAR", "MVAR"}, {"VA", "KVA", "MVA"}};

void DrawColumn(gui::CDC& dc, const TextColumn& column, const std::string* texts, uint32_t align) {
  gui::Rect r = column.first;
  for (int row = 0; row < 4; ++row) {
    gui::Rect box = r;
    dc.DrawText(texts[row], &box, align);
    if (row < 3) r = {r.left, r.top + column.steps[row], r.right, r.bottom + column.steps[row]};
  }
}

void RegisterPowerTemplate() {
  if (gui::FindDialogTemplate(IDD_POWER_AND_ENERGE_DLG)) return;
  gui::DialogTemplate t{IDD_POWER_AND_ENERGE_DLG, "", gui::WS_CHILD, {0, 0, 262, 240}, UI_FONT_SMALL, 400, {}};
  // Template places in dialog units (about half the pixels); Layout moves every display anyway.
  auto add = [&t](const int(&ids)[4], int x, const int(&ys)[4]) {
    for (int i = 0; i < 4; ++i)
      t.items.push_back({ids[i], gui::kClassStatic, "Static", 0, {x / 2, ys[i] / 2, x / 2 + 60, ys[i] / 2 + 15}});
  };
  add(kActiveIds, kLeftX, kUpperY);
  add(kApparentIds, kLeftX, kLowerY);
  add(kReactiveIds, kRightX, kUpperY);
  add(kPowerFactorIds, kRightX, kLowerY);
  gui::RegisterDialogTemplate(t);
}

}  // namespace

CPowerAndEnergeDlg::CPowerAndEnergeDlg(gui::CWnd* parent)
    : CBaseDialog(IDD_POWER_AND_ENERGE_DLG, parent), m_pRecord(std::make_unique<MeasureRecord>()) {
  RegisterPowerTemplate();
}

CPowerAndEnergeDlg::~CPowerAndEnergeDlg() = default;

bool CPowerAndEnergeDlg::OnInitDialog() {
  CBaseDialog::OnInitDialog();
  DoDataExchange();
  return true;
}

void CPowerAndEnergeDlg::DoDataExchange() {
  for (int r = 0; r < kRows; ++r) {
    SubclassDlgItem(kActiveIds[r], m_ActivePower[r]);
    SubclassDlgItem(kReactiveIds[r], m_ReactivePower[r]);
    SubclassDlgItem(kApparentIds[r], m_ApparentPower[r]);
    SubclassDlgItem(kPowerFactorIds[r], m_PowerFactor[r]);
  }
}

void CPowerAndEnergeDlg::Init(const ValueScreenData* data) {
  SetMainWnd(data->mainWnd);
  m_Source = data->record;
  InitUnits();
  Layout();
}

void CPowerAndEnergeDlg::InitUnits() {
  for (int q = 0; q < kQuantities; ++q)
    for (std::string& unit : m_Units[q]) unit = kUnitNames[q][0];
}

CLedStaticCtrl& CPowerAndEnergeDlg::Display(int quantity, int row) {
  switch (quantity) {
    case 0: return m_ActivePower[row];
    case 1: return m_ReactivePower[row];
    case 2: return m_ApparentPower[row];
    default: return m_PowerFactor[row];
  }
}

void CPowerAndEnergeDlg::Layout() {
  for (int r = 0; r < kRows; ++r) {
    auto place = [](CLedStaticCtrl& c, int x, int y) { c.MoveWindow({x, y, x + kDisplayW, y + kDisplayH}, true); };
    place(m_ActivePower[r], kLeftX, kUpperY[r]);
    place(m_ReactivePower[r], kRightX, kUpperY[r]);
    place(m_ApparentPower[r], kLeftX, kLowerY[r]);
    place(m_PowerFactor[r], kRightX, kLowerY[r]);
  }
  DrawBackground();
}

void CPowerAndEnergeDlg::DrawBackground() {
  ReleaseBackground();
  gui::Rect client = GetClientRect();
  const int W = client.Width(), H = client.Height();
  if (!m_Background.Create(W, H)) return;
  gui::CDC dc(m_Background);
  dc.FillSolidRect(client, kDarkShade);
  dc.FillSolidRect({W / 2, 0, W / 2 + W / 2, H / 2}, kLightShade);
  dc.FillSolidRect({0, H / 2, W / 2, H / 2 + H / 2}, kLightShade);
  gui::CFont* font = CreateUIFont(UI_FONT_LARGE, "", 400);
  if (font) dc.SelectFont(*font);
  dc.SetTextColor(kLabelColor);
  dc.SetBkMode(gui::BkMode::Transparent);
  for (int block = 0; block < 4; ++block) {
    const std::string labels[4] = {kRowLabels[block][0], kRowLabels[block][1], kRowLabels[block][2],
                                   kRowLabels[block][3]};
    DrawColumn(dc, kLabelColumns[block], labels, gui::DT_RIGHT);
  }
  DeleteUIFont(font);
}

void CPowerAndEnergeDlg::ReleaseBackground() { m_Background.Release(); }

float CPowerAndEnergeDlg::ScaleToUnit(int quantity, int row) {
  float v = m_pRecord->Float(mr::Power(uint32_t(row), uint32_t(quantity)));
  // The unit follows the magnitude in double precision; the division is made in float.
  const double magnitude = std::fabs(double(v));
  int scale = 0;
  if (magnitude >= 1000000.0) {
    v /= 1000000.0f;
    scale = 2;
  } else if (magnitude >= 1000.0) {
    v /= 1000.0f;
    scale = 1;
  }
  m_Units[quantity][row] = kUnitNames[quantity][scale];
  return v;
}

void CPowerAndEnergeDlg::OnDataUpdate() {
  if (!m_Source.record || !IsWindow() || !IsWindowVisible()) return;
  CopyRecord(m_Source, m_pRecord.get());
  float scaled[kQuantities][kRows];
  for (int r = 0; r < kRows; ++r)
    for (int q = 0; q < kQuantities; ++q) scaled[q][r] = ScaleToUnit(q, r);
  const CWireConnMgr* wiring = CWireConnMgr::GetInstance();
  const bool present[kRows] = {true, true, wiring->HasVoltageL2() != 0, wiring->HasVoltageL3() != 0};
  for (int r = 0; r < kRows; ++r) {
    if (!present[r]) {
      for (int q = 0; q <= kQuantities; ++q) Display(q, r).SetText("------");
      continue;
    }
    for (int q = 0; q < kQuantities; ++q) Display(q, r).SetValue(scaled[q][r], 3);
    m_PowerFactor[r].SetValue(m_pRecord->Float(mr::PowerFactor(r)), 3);
  }
  Invalidate(true);
}

void CPowerAndEnergeDlg::DrawUnits(gui::CDC& dc) const {
  gui::CFont* font = CreateUIFont(UI_FONT_LARGE, "", 400);
  if (font) dc.SelectFont(*font);
  dc.SetTextColor(kUnitColor);
  dc.SetBkMode(gui::BkMode::Transparent);
  // Not clipped: "KVAR" and "MVAR" are wider than their rectangles in this face.
  for (int q = 0; q < kQuantities; ++q) DrawColumn(dc, kUnitColumns[q], m_Units[q], gui::DT_LEFT | gui::DT_NOCLIP);
  DeleteUIFont(font);
}

void CPowerAndEnergeDlg::OnPaint(gui::CDC& dc) {
  gui::Rect client = GetClientRect();
  COffscreenDC surface(dc, client);
  if (!m_Background.IsNull()) {
    gui::CDC background(m_Background);
    surface.BitBlt(0, 0, client.Width(), client.Height(), background, 0, 0);
  } else {
    surface.FillSolidRect(client, kDarkShade);
  }
  DrawUnits(surface);
}

void CPowerAndEnergeDlg::OnDestroy() {
  ReleaseBackground();
  CBaseDialog::OnDestroy();
}
