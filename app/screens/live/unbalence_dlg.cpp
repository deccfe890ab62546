#include "screens/live/unbalence_dlg.h"

#include "foundation/wire_conn_mgr.h"
#include "gui/dialog.h"
#include "ui/offscreen_dc.h"
#include "records/measure_record.h"
#include "ui/ui_resources.h"

namespace {

constexpr int kVoltSeqIds[3] = {1473, 1475, 1474};
constexpr int kCurSeqIds[3] = {1479, 1476, 1477};
constexpr int kVoltUnbalIds[2] = {1401, 1402};
constexpr int kCurUnbalIds[2] = {1403, 1404};
constexpr int kSpareId = 1480;
constexpr int kChartIds[4] = {1421, 1422, 1423, 1424};

// Record component of display column c: positive, negative, zero sequence.
constexpr uint32_t kComponent[3] = {1, 2, 0};
// Pushed into the histories in this order.
constexpr uint32_t kUnbalanceWords[4] = {mr::kVoltUnbalance, mr::kVoltZeroUnbalance, mr::kCurUnbalance,
                                         mr::kCurZeroUnbalance};

constexpr int kColumnX[3] = {38, 206, 374};
constexpr int kVoltSeqY = 84, kVoltUnbalY = 166, kCurSeqY = 304, kCurUnbalY = 386;
constexpr int kDisplayW = 100, kDisplayH = 30;
constexpr int kChartH = 120;

constexpr const char* kChartCaptions[4] = {"Uneg(%)", "Uzero(%)", "Ineg(%)", "Izero(%)"};
constexpr gui::Color kCurrentLineColor = gui::Rgb(0, 150, 190);
constexpr gui::Color kUpperShade = gui::Rgb(28, 33, 36);
constexpr gui::Color kLowerShade = gui::Rgb(12, 14, 16);
constexpr gui::Color kCaptionColor = gui::Rgb(150, 150, 150);

constexpr const char* kNormalCaptions[10] = {
    "正序电压(V)", "负序电压(V)", "零序电压(V)", "电压负序不平衡度(%)", "电压零序不平衡度(%)",
    "正序电流(A)", "负序电流(A)", "零序电流(A)", "电流负序不平衡度(%)", "电流零序不平衡度(%)"};
constexpr const char* kKiloCaptions[10] = {
    "正序电压(KV)", "负序电压(KV)", "零序电压(KV)", "电压负序不平衡度(%)", "电压零序不平衡度(%)",
    "正序电流(KA)", "负序电流(KA)", "零序电流(KA)", "电流负序不平衡度(%)", "电流零序不平衡度(%)"};

constexpr const char* kDashes = "------";

// One for the program: the kilo pattern last seen (-1: none yet) and whether the dashes of a
// wiring without three phases are up. A new page starts from these first values.
int32_t g_LastKiloPattern = -1;
int32_t g_DashesShown = 0;

void RegisterUnbalanceTemplate() {
  if (gui::FindDialogTemplate(IDD_UNBALENCE_DLG)) return;
  gui::DialogTemplate t{IDD_UNBALENCE_DLG, "", gui::WS_CHILD, {0, 0, 262, 240}, UI_FONT_SMALL, 400, {}};
  // Template places in dialog units (about half the pixels); Layout moves every control anyway.
  auto add = [&t](int id, int x, int y, int w, int h, uint32_t style = 0) {
    t.items.push_back({id, gui::kClassStatic, "Static", style, {x / 2, y / 2, (x + w) / 2, (y + h) / 2}});
  };
  for (int c = 0; c < 3; ++c) add(kVoltSeqIds[c], kColumnX[c], kVoltSeqY, kDisplayW, kDisplayH);
  for (int c = 0; c < 2; ++c) add(kVoltUnbalIds[c], kColumnX[c], kVoltUnbalY, kDisplayW, kDisplayH);
  for (int c = 0; c < 3; ++c) add(kCurSeqIds[c], kColumnX[c], kCurSeqY, kDisplayW, kDisplayH);
  for (int c = 0; c < 2; ++c) add(kCurUnbalIds[c], kColumnX[c], kCurUnbalY, kDisplayW, kDisplayH);
  add(kSpareId, kColumnX[2], kCurUnbalY, kDisplayW, kDisplayH, gui::kHidden);
  for (int k = 0; k < 4; ++k) add(kChartIds[k], 0, kChartH * k, 525, kChartH);
  gui::RegisterDialogTemplate(t);
}

gui::Rect DisplayRect(int x, int y) { return {x, y, x + kDisplayW, y + kDisplayH}; }

}  // namespace

CUnbalenceDlg::CUnbalenceDlg(gui::CWnd* parent)
    : CBaseDialog(IDD_UNBALENCE_DLG, parent), m_pRecord(std::make_unique<MeasureRecord>()) {
  RegisterUnbalanceTemplate();
  g_LastKiloPattern = -1;
  g_DashesShown = 0;
}

CUnbalenceDlg::~CUnbalenceDlg() = default;

bool CUnbalenceDlg::OnInitDialog() {
  CBaseDialog::OnInitDialog();
  DoDataExchange();
  return true;
}

void CUnbalenceDlg::DoDataExchange() {
  for (int c = 0; c < 3; ++c) {
    SubclassDlgItem(kVoltSeqIds[c], m_VoltSeq[c]);
    SubclassDlgItem(kCurSeqIds[c], m_CurSeq[c]);
  }
  for (int c = 0; c < 2; ++c) {
    SubclassDlgItem(kVoltUnbalIds[c], m_VoltUnbal[c]);
    SubclassDlgItem(kCurUnbalIds[c], m_CurUnbal[c]);
  }
  SubclassDlgItem(kSpareId, m_Spare);
  for (int k = 0; k < 4; ++k) SubclassDlgItem(kChartIds[k], m_Chart[k]);
}

void CUnbalenceDlg::Init(const ValueScreenData* data) {
  Layout();
  SetMainWnd(data->mainWnd);
  m_Source = data->record;
}

void CUnbalenceDlg::Layout() {
  for (int c = 0; c < 3; ++c) {
    m_VoltSeq[c].MoveWindow(DisplayRect(kColumnX[c], kVoltSeqY), true);
    m_CurSeq[c].MoveWindow(DisplayRect(kColumnX[c], kCurSeqY), true);
  }
  for (int c = 0; c < 2; ++c) {
    m_VoltUnbal[c].MoveWindow(DisplayRect(kColumnX[c], kVoltUnbalY), true);
    m_CurUnbal[c].MoveWindow(DisplayRect(kColumnX[c], kCurUnbalY), true);
  }
  m_Spare.MoveWindow(DisplayRect(kColumnX[2], kCurUnbalY), true);
  for (int k = 0; k < 4; ++k) {
    CTrendChartCtrl& chart = m_Chart[k];
    chart.MoveWindow({0, kChartH * k, 525, kChartH * (k + 1)}, true);
    chart.SetYMax(10);
    chart.SetYDivisions(2);
    chart.SetXMax(200);
    chart.SetXDivisions(200);
    chart.SetTitle("");
    chart.SetCaption(kChartCaptions[k]);
    if (k < 3) {
      chart.ShowYScale(0);
      chart.ShowXText(0);
    } else {
      chart.SetXText("20 sec/div");
    }
    if (k >= 2) chart.SetLineColor(kCurrentLineColor);
    chart.Prepare();
  }
}

void CUnbalenceDlg::ShowValueView(int mode) {
  for (CLedStaticCtrl* d : {&m_VoltSeq[0], &m_VoltSeq[1], &m_VoltSeq[2], &m_CurSeq[0], &m_CurSeq[1], &m_CurSeq[2],
                            &m_VoltUnbal[0], &m_VoltUnbal[1], &m_CurUnbal[0], &m_CurUnbal[1]})
    d->ShowWindow(mode == 1);
  for (CTrendChartCtrl& chart : m_Chart) chart.ShowWindow(mode == 0);
  m_View = mode;
  if (!IsShown()) ShowWindow(true);
}

void CUnbalenceDlg::OnDataUpdate() {
  if (!m_Source.record) return;
  CopyRecord(m_Source, m_pRecord.get());
  UpdateKiloFlags();
  ShowValues();
}

void CUnbalenceDlg::UpdateKiloFlags() {
  int32_t pattern = 0;
  for (int c = 0; c < 3; ++c) {
    m_VoltKilo[c] = m_pRecord->Float(mr::kVoltZeroSeq + kComponent[c]) > 1000.0f ? 1 : 0;
    m_CurKilo[c] = m_pRecord->Float(mr::kCurZeroSeq + kComponent[c]) > 1000.0f ? 1 : 0;
    pattern = pattern * 2 + m_VoltKilo[c];
    pattern = pattern * 2 + m_CurKilo[c];
  }
  if (pattern == g_LastKiloPattern) return;
  Invalidate(true);
  g_LastKiloPattern = pattern;
}

void CUnbalenceDlg::ShowValues() {
  const CWireConnMgr* wiring = CWireConnMgr::GetInstance();
  if (!wiring->HasVoltageL2() || !wiring->HasVoltageL3()) {
    ShowDashes();
    return;
  }
  g_DashesShown = 0;
  for (int k = 0; k < 4; ++k) m_History[k].Push(m_pRecord->Float(kUnbalanceWords[k]));
  if (!IsWindow() || !IsWindowVisible()) return;
  if (m_View == 0) DrawCharts();
  else ShowNumbers();
}

void CUnbalenceDlg::DrawCharts() {
  for (int k = 0; k < 4; ++k) {
    m_Chart[k].ClearPlot();
    m_Chart[k].DrawSeries(m_History[k].GetData(), m_History[k].GetCount());
    m_Chart[k].Paint(nullptr);
  }
}

void CUnbalenceDlg::ShowNumbers() {
  m_VoltUnbal[0].SetValue(m_pRecord->Float(mr::kVoltUnbalance), 2);
  m_VoltUnbal[1].SetValue(m_pRecord->Float(mr::kVoltZeroUnbalance), 2);
  m_CurUnbal[0].SetValue(m_pRecord->Float(mr::kCurUnbalance), 2);
  m_CurUnbal[1].SetValue(m_pRecord->Float(mr::kCurZeroUnbalance), 2);
  for (int c = 0; c < 3; ++c) {
    m_VoltSeq[c].SetValue(m_pRecord->Float(mr::kVoltZeroSeq + kComponent[c]) / (m_VoltKilo[c] ? 1000.0f : 1.0f), 2);
    m_CurSeq[c].SetValue(m_pRecord->Float(mr::kCurZeroSeq + kComponent[c]) / (m_CurKilo[c] ? 1000.0f : 1.0f), 2);
  }
}

void CUnbalenceDlg::ShowDashes() {
  if (g_DashesShown) return;
  for (History& h : m_History) h.Clear();
  for (CLedStaticCtrl* d : {&m_CurUnbal[0], &m_CurUnbal[1], &m_VoltUnbal[0], &m_VoltUnbal[1]}) d->SetText(kDashes);
  for (int c = 0; c < 3; ++c) {
    m_VoltSeq[c].SetText(kDashes);
    m_CurSeq[c].SetText(kDashes);
  }
  g_DashesShown = 1;
}

void CUnbalenceDlg::DrawCaptions(gui::CDC& dc) const {
  gui::CFont* font = CreateUIFont(UI_FONT_LARGE, "", 400);
  if (font) dc.SelectFont(*font);
  dc.SetTextColor(kCaptionColor);
  dc.SetBkMode(gui::BkMode::Transparent);
  // Not clipped: the unbalance captions are wider than their rectangles in this face.
  auto draw = [&dc](const char* text, gui::Rect r) { dc.DrawText(text, &r, gui::DT_LEFT | gui::DT_NOCLIP); };
  for (int c = 0; c < 3; ++c) {
    const int x = kColumnX[c];
    draw((m_VoltKilo[c] ? kKiloCaptions : kNormalCaptions)[c], {x, 52, x + 100, 76});
    draw((m_CurKilo[c] ? kKiloCaptions : kNormalCaptions)[5 + c], {x, 272, x + 100, 296});
  }
  draw(kNormalCaptions[3], {38, 134, 194, 158});
  draw(kNormalCaptions[4], {206, 134, 362, 158});
  draw(kNormalCaptions[8], {38, 354, 194, 378});
  draw(kNormalCaptions[9], {206, 354, 362, 378});
  DeleteUIFont(font);
}

void CUnbalenceDlg::OnPaint(gui::CDC& dc) {
  if (m_View == 0) return;  // the charts cover the page
  gui::Rect client = GetClientRect();
  COffscreenDC surface(dc, client);
  const int middle = client.Height() / 2;
  surface.FillSolidRect({0, 0, client.Width(), middle}, kUpperShade);
  surface.FillSolidRect({0, middle, client.Width(), client.Height()}, kLowerShade);
  DrawCaptions(surface);
}
