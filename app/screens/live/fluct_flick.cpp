#include "screens/live/fluct_flick.h"

#include <string>

#include "comm/fluctuation_record.h"
#include "foundation/wire_conn_mgr.h"
#include "gui/dialog.h"
#include "records/measure_record.h"
#include "ui/ui_resources.h"

namespace {

constexpr gui::Color kPageColor = gui::Rgb(12, 14, 16);
constexpr gui::Color kLabelColor = gui::Rgb(150, 150, 150);
constexpr gui::Color kUnitColor = gui::Rgb(100, 100, 100);
constexpr gui::Color kPhaseColors[3] = {gui::Rgb(240, 240, 0), gui::Rgb(0, 240, 0), gui::Rgb(240, 0, 0)};
constexpr const char* kDashes = "------";

enum class Role { FluctChart, FluctValue, PstChart, PstValue, PltValue };

// The controls in the order they are placed and set up: id, caption, template rectangle
// (x, y, cx, cy in dialog units), place in pixels, role and phase.
struct ControlRow {
  int id;
  const char* caption;
  int du[4];
  gui::Rect place;
  Role role;
  int phase;
};

constexpr ControlRow kControls[15] = {
    {1422, "Static", {146, 7, 19, 8}, {0, 0, 525, 130}, Role::FluctChart, 0},
    {1423, "Static", {146, 23, 19, 8}, {0, 130, 525, 260}, Role::FluctChart, 1},
    {1424, "Static", {146, 39, 19, 8}, {0, 260, 525, 400}, Role::FluctChart, 2},
    {1398, "dc", {38, 66, 10, 8}, {46, 432, 146, 462}, Role::FluctValue, 0},
    {1399, "dc", {109, 66, 10, 8}, {221, 432, 321, 462}, Role::FluctValue, 1},
    {1400, "dc", {180, 66, 10, 8}, {402, 432, 502, 462}, Role::FluctValue, 2},
    {1425, "Static", {106, 7, 19, 8}, {0, 0, 525, 130}, Role::PstChart, 0},
    {1426, "Static", {106, 23, 19, 8}, {0, 130, 525, 260}, Role::PstChart, 1},
    {1427, "Static", {106, 39, 19, 8}, {0, 260, 525, 390}, Role::PstChart, 2},
    {1392, "Static", {38, 124, 19, 8}, {57, 403, 157, 433}, Role::PstValue, 0},
    {1393, "Static", {109, 124, 19, 8}, {231, 403, 331, 433}, Role::PstValue, 1},
    {1394, "Static", {180, 124, 19, 8}, {403, 403, 503, 433}, Role::PstValue, 2},
    {1395, "Static", {38, 143, 19, 8}, {57, 444, 157, 474}, Role::PltValue, 0},
    {1396, "Static", {109, 143, 19, 8}, {231, 444, 331, 474}, Role::PltValue, 1},
    {1397, "Static", {180, 143, 19, 8}, {403, 444, 503, 474}, Role::PltValue, 2},
};

constexpr const char* kFluctCaptions[3] = {"Fluct L1(%)", "Fluct L2(%)", "Fluct L3(%)"};
constexpr const char* kPstCaptions[3] = {"PST L1", "PST L2", "PST L3"};

struct PlacedText {
  const char* text;
  gui::Rect rect;
};

constexpr PlacedText kFluctLabels[3] = {
    {"L1", {20, 438, 40, 454}}, {"L2", {195, 438, 215, 454}}, {"L3", {377, 438, 397, 454}}};
constexpr PlacedText kFluctUnits[3] = {
    {"%", {150, 438, 165, 454}}, {"%", {324, 438, 339, 454}}, {"%", {505, 438, 520, 454}}};
constexpr PlacedText kFlickerLabels[6] = {{"PST L1", {6, 410, 54, 430}},    {"PST L2", {180, 410, 228, 430}},
                                          {"PST L3", {352, 410, 400, 430}}, {"PLT L1", {6, 450, 54, 470}},
                                          {"PLT L2", {180, 450, 228, 470}}, {"PLT L3", {352, 450, 400, 470}}};

void RegisterFluctTemplate() {
  if (gui::FindDialogTemplate(IDD_FLUCT_FLICK)) return;
  gui::DialogTemplate t{IDD_FLUCT_FLICK, "", gui::WS_CHILD, {0, 0, 316, 180}, UI_FONT_SMALL, 400, {}};
  for (const ControlRow& row : kControls)
    t.items.push_back({row.id,
                       gui::kClassStatic,
                       row.caption,
                       0,
                       {row.du[0], row.du[1], row.du[0] + row.du[2], row.du[1] + row.du[3]}});
  gui::RegisterDialogTemplate(t);
}

// The value rule: two decimals once a value arrived, dashes while none did since the last
// reset; a negative value keeps the text shown.
void ShowLatest(CLedStaticCtrl& display, float value, int32_t none) {
  if (value >= 0.0f && none == 0) display.SetValue(value, 2);
  else if (none == 1) display.SetText(kDashes);
}

void DrawTexts(gui::CDC& dc, const PlacedText* texts, int count, int height, gui::Color color, uint32_t align) {
  gui::CFont* font = CreateUIFont(height, "", 400);
  if (font) dc.SelectFont(*font);
  dc.SetTextColor(color);
  for (int i = 0; i < count; ++i) {
    gui::Rect r = texts[i].rect;
    dc.DrawText(texts[i].text, &r, align);
  }
  DeleteUIFont(font);
}

// A hidden chart keeps the drawing on its plot surface and shows it when it is shown again.
void PaintIfVisible(CTrendChartCtrl& chart) {
  if (chart.IsWindowVisible()) chart.Paint(nullptr);
}

// A page-sized surface in the page colour with a transparent text background.
bool MakeBackground(gui::CBitmap& bitmap, const gui::Rect& client) {
  bitmap.Release();
  if (!bitmap.Create(client.Width(), client.Height())) return false;
  gui::CDC(bitmap).FillSolidRect(client, kPageColor);
  return true;
}

}  // namespace

CFluctFlick::CFluctFlick(gui::CWnd* parent)
    : CBaseDialog(IDD_FLUCT_FLICK, parent), m_record(std::make_unique<MeasureRecord>()) {
  RegisterFluctTemplate();
}

CFluctFlick::~CFluctFlick() {
  if (m_registered) CMessageHub::GetInstance().Unregister(MSGID_WIRING_CHANGED, this);
}

bool CFluctFlick::OnInitDialog() {
  CBaseDialog::OnInitDialog();
  DoDataExchange();
  return true;
}

void CFluctFlick::DoDataExchange() {
  for (int p = 0; p < 3; ++p) {
    SubclassDlgItem(kControls[p].id, m_fluctChart[p]);
    SubclassDlgItem(kControls[3 + p].id, m_fluctValue[p]);
    SubclassDlgItem(kControls[6 + p].id, m_pstChart[p]);
    SubclassDlgItem(kControls[9 + p].id, m_pstValue[p]);
    SubclassDlgItem(kControls[12 + p].id, m_pltValue[p]);
  }
}

void CFluctFlick::Init(const ValueScreenData* data) {
  m_source = data->record;
  SetMainWnd(data->mainWnd);
  m_wiring = CWireConnMgr::GetInstance();
  m_registered = CMessageHub::GetInstance().Register(MSGID_WIRING_CHANGED, this) == 1;
  Layout();
  for (int p = 0; p < 3; ++p) m_lastPst[p] = m_lastPlt[p] = m_lastFluct[p] = -1.0f;
  PrepareBackgrounds();
  ShowViewControls(0);
}

void CFluctFlick::Layout() {
  for (const ControlRow& row : kControls) {
    const int p = row.phase;
    CTrendChartCtrl* chart = nullptr;
    switch (row.role) {
      case Role::FluctChart:
        chart = &m_fluctChart[p];
        chart->MoveWindow(row.place, true);
        chart->SetXMax(200);
        chart->SetXDivisions(20);
        chart->SetYMax(20);
        chart->SetYMin(0);
        chart->SetYDivisions(4);
        chart->SetTitle("");
        chart->SetCaption(kFluctCaptions[p]);
        break;
      case Role::PstChart:
        chart = &m_pstChart[p];
        chart->MoveWindow(row.place, true);
        chart->SetXMax(240);
        chart->SetXDivisions(24);
        chart->SetXLabelCount(12);
        chart->SetYMax(20);
        chart->SetYMin(0);
        chart->SetYDivisions(4);
        chart->ShowTitle(0);
        chart->SetCaption(kPstCaptions[p]);
        break;
      case Role::FluctValue: m_fluctValue[p].MoveWindow(row.place, true); break;
      case Role::PstValue: m_pstValue[p].MoveWindow(row.place, true); break;
      case Role::PltValue: m_pltValue[p].MoveWindow(row.place, true); break;
    }
    if (!chart) continue;
    if (p < 2) {
      chart->ShowXText(0);
      chart->ShowYScale(0);
    } else {
      chart->SetXText("20 min/div");
    }
    chart->SetLineColor(kPhaseColors[p]);
    chart->Prepare();
  }
}

void CFluctFlick::ShowViewControls(int view) {
  for (int p = 0; p < 3; ++p) {
    m_fluctChart[p].ShowWindow(view == 0);
    m_fluctValue[p].ShowWindow(view == 0);
    m_pstChart[p].ShowWindow(view == 1);
    m_pstValue[p].ShowWindow(view == 1);
    m_pltValue[p].ShowWindow(view == 1);
  }
}

void CFluctFlick::ShowFluctuationView() {
  if (m_view == 0) return;
  m_view = 0;
  ShowViewControls(0);
}

void CFluctFlick::ShowFlickerView() {
  if (m_view == 1) return;
  m_view = 1;
  ShowViewControls(1);
}

bool CFluctFlick::IsPhasePresent(int p) const {
  if (p == 0) return true;
  if (!m_wiring) return false;
  return (p == 1 ? m_wiring->HasVoltageL2() : m_wiring->HasVoltageL3()) != 0;
}

void CFluctFlick::OnDataUpdate() {
  if (!m_source.record) return;
  CopyRecord(m_source, m_record.get());
  UpdateHistories();
  if (!IsWindow()) return;
  if (m_view == 0) DrawFluctuationView();
  else DrawFlickerView();
}

void CFluctFlick::UpdateHistories() {
  const bool present[3] = {true, IsPhasePresent(1), IsPhasePresent(2)};
  if (m_record->Flag(mr::kPstValid) != 0) {
    m_noPst = 0;
    for (int p = 0; p < 3; ++p) {
      if (!present[p]) continue;
      const float pst = AdjustNearInteger(m_record->Float(mr::kPst + p));
      m_pstHistory[p].Push(pst);
      m_lastPst[p] = pst;
      const float fluct = m_record->Float(mr::kVoltFluct + p);
      m_fluctHistory[p].Push(fluct);
      m_lastFluct[p] = fluct;
    }
  }
  if (m_record->Flag(mr::kPltValid) != 0) {
    m_noPlt = 0;
    for (int p = 0; p < 3; ++p)
      if (present[p]) m_lastPlt[p] = m_record->Float(mr::kPlt + p);
  }
}

void CFluctFlick::DrawFluctuationView() {
  for (int p = 0; p < 3; ++p) {
    m_fluctChart[p].ClearPlot();
    if (IsPhasePresent(p)) {
      m_fluctChart[p].DrawSeries(m_fluctHistory[p].GetData(), m_fluctHistory[p].GetCount());
      ShowLatest(m_fluctValue[p], m_lastFluct[p], m_noPst);
    } else {
      m_fluctValue[p].SetText(kDashes);
    }
    PaintIfVisible(m_fluctChart[p]);
  }
}

void CFluctFlick::DrawFlickerView() {
  for (int p = 0; p < 3; ++p) {
    m_pstChart[p].ClearPlot();
    if (IsPhasePresent(p)) {
      m_pstChart[p].DrawSeries(m_pstHistory[p].GetData(), m_pstHistory[p].GetCount());
      ShowLatest(m_pstValue[p], m_lastPst[p], m_noPst);
      ShowLatest(m_pltValue[p], m_lastPlt[p], m_noPlt);
    } else {
      m_pstValue[p].SetText(kDashes);
      m_pltValue[p].SetText(kDashes);
    }
    PaintIfVisible(m_pstChart[p]);
  }
}

void CFluctFlick::OnMessage(int32_t id, int32_t) {
  if (id == MSGID_WIRING_CHANGED) PostMessage(gui::WM_COMMAND, gui::MakeWParam(ID_RESET_HISTORY, 0), 0);
}

bool CFluctFlick::OnCommand(int id, int code, gui::CWnd* control) {
  if (id == ID_RESET_HISTORY && !control) {
    OnResetHistory();
    return true;
  }
  return CBaseDialog::OnCommand(id, code, control);
}

void CFluctFlick::OnResetHistory() {
  for (int p = 0; p < 3; ++p) {
    m_fluctHistory[p].Clear();
    m_pstHistory[p].Clear();
    m_fluctChart[p].ClearPlot();
    m_pstChart[p].ClearPlot();
  }
  m_noPst = 1;
  m_noPlt = 1;
}

void CFluctFlick::PrepareBackgrounds() {
  const gui::Rect client = GetClientRect();
  if (MakeBackground(m_fluctBackground, client)) {
    gui::CDC dc(m_fluctBackground);
    dc.SetBkMode(gui::BkMode::Transparent);
    DrawTexts(dc, kFluctLabels, 3, UI_FONT_LARGE, kLabelColor, gui::DT_RIGHT);
    DrawTexts(dc, kFluctUnits, 3, UI_FONT_MEDIUM, kUnitColor, gui::DT_LEFT);
  }
  if (MakeBackground(m_flickerBackground, client)) {
    gui::CDC dc(m_flickerBackground);
    dc.SetBkMode(gui::BkMode::Transparent);
    DrawTexts(dc, kFlickerLabels, 6, UI_FONT_LARGE, kLabelColor, gui::DT_RIGHT);
  }
}

void CFluctFlick::OnPaint(gui::CDC& dc) {
  const gui::CBitmap& background = m_view == 0 ? m_fluctBackground : m_flickerBackground;
  const gui::Rect client = GetClientRect();
  if (background.IsNull()) {
    dc.FillSolidRect(client, kPageColor);
    return;
  }
  dc.BitBlt(0, 0, client.Width(), client.Height(), gui::CDC(background), 0, 0);
}

void CFluctFlick::OnDestroy() {
  m_fluctBackground.Release();
  m_flickerBackground.Release();
  // The hub outlives the page: no post may reach it once it is gone.
  if (m_registered) CMessageHub::GetInstance().Unregister(MSGID_WIRING_CHANGED, this);
  m_registered = false;
  CBaseDialog::OnDestroy();
}
