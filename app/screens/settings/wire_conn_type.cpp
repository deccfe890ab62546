#include "screens/settings/wire_conn_type.h"

#include <cstdio>

#include "foundation/global_tables.h"
#include "gui/static_control.h"
#include "core/indicator_lamps.h"
#include "foundation/module_paths.h"
#include "ui/msg_box.h"
#include "foundation/param_mgr.h"
#include "foundation/password_authen.h"
#include "ui/ui_resources.h"
#include "foundation/wire_conn_mgr.h"

using namespace gui;

namespace {

// Posted to the page by the hub listener: reload the wiring from the store.
constexpr uint32_t WM_WIRING_RELOAD = WM_APP + 0x30;
constexpr int kPageCodeWiring = 3;

constexpr int kPictureIds[CWireConnType::kPictureCount] = {IDC_WIRE_3P3W_WYE, IDC_WIRE_3P3W_DELTA, IDC_WIRE_3P4W_WYE};
constexpr Rect kPictureRects[CWireConnType::kPictureCount] = {
    {28, 121, 128, 321}, {274, 121, 374, 321}, {28, 121, 128, 321}};
constexpr const char* kPictureFiles[CWireConnType::kPictureCount] = {"16-18-40", "16-18-53", "16-18-47"};
constexpr Rect kTabRects[CWireConnType::kTabCount] = {{30, 32, 250, 70}, {270, 32, 490, 70}};
constexpr const char* kTabCaptions[CWireConnType::kTabCount] = {"三相三线制", "三相四线制"};
constexpr const char* kPictureCaptions[CWireConnType::kTabCount][2] = {{"三相三线 - 星形接法", "三相三线 - 三角形接法"},
                                                                       {"三相四线 - 星形接法", ""}};
constexpr char kWiringPrefix[] = "当前接线方式:";
constexpr char kSaveFailed[] = "保存配置信息失败!";

constexpr SettingsBackdrop kBackdrop{
    99,
    Rgb(71, 86, 99),
    Rgb(52, 64, 75),
    100,
    kSettingsFill,
    525,
    {{{99, Rgb(68, 80, 90)}, {100, Rgb(31, 38, 45)}, {400, Rgb(12, 14, 16)}, {401, Rgb(100, 100, 100)}}}};

void RegisterWireConnTemplate() {
  if (FindDialogTemplate(IDD_WIRE_CONN_TYPE)) return;
  DialogTemplate t{IDD_WIRE_CONN_TYPE, "", WS_CHILD, {0, 0, 316, 180}, 13, 400, {}};
  for (int id : kPictureIds) t.items.push_back({id, kClassStatic, "", SS_BITMAP, {14, 60, 64, 160}});
  RegisterDialogTemplate(t);
}

Point Centre(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

bool IsPageCategory(int32_t category) { return category == 3 || category == 4; }

bool DiagramShown(const std::unique_ptr<CShowWireConnPicDlg>& d) { return d && d->IsWindow() && d->IsShown(); }

}  // namespace

CWireConnType::CWireConnType(CWnd* parent) : CBaseDialog(IDD_WIRE_CONN_TYPE, parent) {
  RegisterWireConnTemplate();
  UpdateWiringText();
}

CWireConnType::~CWireConnType() {
  if (m_Registered) CMessageHub::GetInstance().Unregister(MSGID_WIRECODE_CHANGED, this);
}

// The pictures of the tabs: tab 0 wye and delta, tab 1 wye.
const CWireConnType::PictureCell* CWireConnType::CellAt(int tab, int cell) const {
  static constexpr PictureCell kCells[CWireConnType::kPictureCount] = {{0, {3, 1}, 3}, {1, {3, 3}, 5}, {2, {4, 1}, 7}};
  if (tab == 0 && (cell == 0 || cell == 1)) return &kCells[cell];
  if (tab == 1 && cell == 0) return &kCells[2];
  return nullptr;
}

int CWireConnType::CellCount(int tab) const { return tab == 0 ? 2 : 1; }

bool CWireConnType::OnInitDialog() {
  CBaseDialog::OnInitDialog();
  m_FocusInBody = 1;
  m_TabCursor = 0;
  m_PictureCursor = {};
  m_Tabs.LoadSkin();
  std::vector<Rect> rects(std::begin(kTabRects), std::end(kTabRects));
  m_Tabs.Setup(rects, {kTabCaptions[0], kTabCaptions[1]});
  const std::string dir = GetModuleDir() + "res/wireConnect/";
  for (int i = 0; i < kPictureCount; ++i) {
    SubclassDlgItem(kPictureIds[i], m_Pictures[i]);
    m_Pictures[i].MoveWindow(kPictureRects[i]);
    m_Pictures[i].LoadBitmaps(dir + kPictureFiles[i] + "_1.bmp", dir + kPictureFiles[i] + "_2.bmp", "");
  }
  m_Pictures[0].SetStateActive();
  if (!m_Registered) m_Registered = CMessageHub::GetInstance().Register(MSGID_WIRECODE_CHANGED, this) != 0;
  SetTabLook(0);
  ShowTabPictures(0);
  LoadFromStore();
  return false;
}

void CWireConnType::LoadFromStore() {
  CParamMgr* store = CParamMgr::GetInstance();
  if (!store) return;
  WIRECONNPARAM stored{};
  store->GetWireConnParam(&stored);
  m_Current = {stored.Category, stored.SubConnectType};
  const int tab = IsPageCategory(m_Current.category) ? m_Current.category - 3 : 0;
  int cursor = kNoPicture;
  for (int cell = 0; cell < CellCount(tab); ++cell)
    if (CellAt(tab, cell)->mode == m_Current) cursor = cell;
  m_PictureCursor = {};
  m_PictureCursor[tab] = cursor;
  m_TabCursor = tab;
  if (IsPageCategory(m_Current.category)) {
    SetTabLook(tab);
  } else {
    m_Tabs.Select(-1);  // no tab item stands for the mode
  }
  ShowTabPictures(tab);
  m_Applied = m_Current;
  UpdateWiringText();
  Invalidate();
}

void CWireConnType::SetTabLook(int tab) {
  m_Tabs.Select(tab);
  m_Current.category = tab + 3;
}

void CWireConnType::ShowTabPictures(int tab) {
  for (CStatePictureCtrl& p : m_Pictures) {
    p.SetStateNormal();
    p.ShowWindow(false);
  }
  for (int cell = 0; cell < CellCount(tab); ++cell) m_Pictures[CellAt(tab, cell)->picture].ShowWindow(true);
  m_OpenTab = tab;
  RefreshFocus();
}

void CWireConnType::RefreshFocus() {
  if (!m_FocusInBody) {
    Invalidate();
    return;
  }
  for (int cell = 0; cell < CellCount(m_OpenTab); ++cell) {
    CStatePictureCtrl& p = m_Pictures[CellAt(m_OpenTab, cell)->picture];
    if (cell == m_PictureCursor[m_OpenTab]) p.SetStateActive();
    else p.SetStateNormal();
  }
}

void CWireConnType::UpdateWiringText() {
  const int32_t c = m_Applied.category, s = m_Applied.subType;
  std::string name;
  if (c >= 1 && c <= 4 && s >= 1 && s <= 4) name = g_WireTypeNames[(c - 1) * 4 + (s - 1)];
  if (name.empty()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d-%d", int(c), int(s));
    name = buf;
  }
  m_WiringText = kWiringPrefix + name;
}

int CWireConnType::ApplyWiring(int32_t category, int32_t subType) {
  m_Current = m_Applied = {category, subType};
  CWireConnSetting setting;
  setting.SetCategory(category);
  setting.SetSubType(subType);
  setting.Apply();
  const int saved = setting.Save();
  ResetAllIndicatorLamps();
  SetIndicatorLamp(0);
  UpdateWiringText();
  return saved;
}

void CWireConnType::HideWirePicture() {
  if (DiagramShown(m_Diagram)) m_Diagram->ShowWindow(false);
}

bool CWireConnType::PreTranslateMessage(Msg& msg) {
  switch (msg.message) {
    case WM_WIRING_CONFIRMED: OnWiringConfirmed(); return true;
    case WM_WIRING_CONFIRMING: SetEditState(1); break;
    case WM_WIRING_RELOAD: ReloadAfterRemoteChange(); return true;
    default: break;
  }
  return CBaseDialog::PreTranslateMessage(msg);
}

void CWireConnType::OnWiringConfirmed() {
  const int saved = ApplyWiring(m_Current.category, m_Current.subType);
  CMessageHub::GetInstance().Notify(MSGID_SETTINGS_SAVED, kPageCodeWiring);
  HideWirePicture();
  SetEditState(0);
  Invalidate();
  if (!saved) ShowErrorBox(kSaveFailed);
}

void CWireConnType::OnMessage(int32_t id, int32_t value) {
  if (id == MSGID_WIRECODE_CHANGED) {
    PostMessage(WM_WIRING_RELOAD);
    return;
  }
  CMessageListener::OnMessage(id, value);
}

void CWireConnType::ReloadAfterRemoteChange() {
  LoadFromStore();
  HideWirePicture();
  Invalidate();
}

void CWireConnType::OnKeyLeft() {
  if (DiagramShown(m_Diagram)) return m_Diagram->OnKeyLeft();
  OnKeyRight();
}

void CWireConnType::OnKeyRight() {
  if (DiagramShown(m_Diagram)) return m_Diagram->OnKeyRight();
  if (!m_FocusInBody) {
    m_TabCursor = (m_TabCursor + 1) % kTabCount;
  } else if (CellCount(m_OpenTab) > 1) {
    int& cursor = m_PictureCursor[m_OpenTab];
    cursor = cursor == kNoPicture ? 0 : (cursor + 1) % CellCount(m_OpenTab);
  }
  RefreshFocus();
}

void CWireConnType::OnKeyUp() {
  if (DiagramShown(m_Diagram) || !m_FocusInBody) return;
  if (const PictureCell* cell = CellAt(m_OpenTab, m_PictureCursor[m_OpenTab]))
    m_Pictures[cell->picture].SetStateNormal();
  m_FocusInBody = 0;
  RefreshFocus();
}

void CWireConnType::OnKeyDown() {
  if (DiagramShown(m_Diagram) || m_FocusInBody) return;
  m_FocusInBody = 1;
  if (m_PictureCursor[m_OpenTab] == kNoPicture) m_PictureCursor[m_OpenTab] = 0;
  Invalidate();
  RefreshFocus();
}

void CWireConnType::OnKeyOk() {
  if (DiagramShown(m_Diagram)) {
    SetEditState(0);
    return m_Diagram->OnKeyOk();
  }
  if (!m_FocusInBody) {
    SetTabLook(m_TabCursor);
    ShowTabPictures(m_TabCursor);
    RefreshFocus();
    return;
  }
  const PictureCell* cell = CellAt(m_OpenTab, m_PictureCursor[m_OpenTab]);
  if (!cell) return;
  SetEditState(1);
  const Point c = Centre(m_Pictures[cell->picture].GetWindowRect());
  SimulateClick(c.x, c.y, false);
}

void CWireConnType::OnKeyCancel() {
  if (DiagramShown(m_Diagram)) {
    m_Diagram->OnKeyCancel();
    SetEditState(0);
    return;
  }
  SetEditState(0);
}

void CWireConnType::OnKillKeyFocus() { ClearPasswordAuthen(); }

void CWireConnType::OnLButtonUp(Point p) {
  const Point screen = ClientToScreen(p);
  for (int cell = 0; cell < CellCount(m_OpenTab); ++cell) {
    const PictureCell* c = CellAt(m_OpenTab, cell);
    if (!m_Pictures[c->picture].GetWindowRect().Contains(screen)) continue;
    m_PictureCursor[m_OpenTab] = cell;
    m_Current = c->mode;
    m_FocusInBody = 1;
    SetEditState(1);
    RefreshFocus();
    OpenDiagram(c->diagram);
    return;
  }
  CBaseDialog::OnLButtonUp(p);
}

void CWireConnType::OpenDiagram(int diagramPicture) {
  if (!m_Diagram) {
    auto diagram = std::make_unique<CShowWireConnPicDlg>(this);
    if (!diagram->Create(false)) return;
    diagram->MoveWindow({0, 0, 525, 480});
    diagram->SetMainWnd(m_hMainWnd);
    m_Diagram = std::move(diagram);
  }
  m_Diagram->EnableConfirm(!(m_Current == m_Applied));
  switch (diagramPicture) {
    case 3: m_Diagram->ShowPicture3(); break;
    case 5: m_Diagram->ShowPicture5(); break;
    case 7: m_Diagram->ShowPicture7(); break;
    default: break;
  }
  m_Diagram->ShowWindow(true);
}

void CWireConnType::OnPaint(CDC& dc) {
  const Rect client = GetClientRect();
  CPageImage buffer;
  if (!buffer.Create({client.Width(), client.Height()})) return;
  CDC& mem = buffer.DC();
  DrawSettingsBackdrop(mem, kBackdrop, {client.Width(), client.Height()});
  if (!m_FocusInBody) DrawFocusFrame(mem, m_Tabs.GetRect(m_TabCursor));
  CFont* font = CreateUIFont(kSettingsFontHeight, kUiFaceName, 400);
  if (font) m_Tabs.Draw(mem, *font);
  DeleteUIFont(font);
  DrawCaptions(mem);
  buffer.CopyTo(dc);
}

void CWireConnType::DrawCaptions(CDC& dc) const {
  const Rect client = GetClientRect();
  std::vector<SettingsLabel> labels;
  for (int i = 0; i < 2; ++i) {
    const TextRect& r = g_WireTextRects[i];
    labels.push_back({kPictureCaptions[m_OpenTab][i], {r.left, r.top, r.right, r.bottom}, DT_CENTER, true});
  }
  labels.push_back({m_WiringText, {20, 430, client.right, client.bottom}, DT_CENTER});
  DrawSettingsLabels(dc, labels);
}

const CBrush* CWireConnType::OnCtlColor(CDC&, CWnd*, CtlColorKind) { return &m_Hollow; }

void CWireConnType::OnDestroy() {
  m_Tabs.ReleaseSkin();
  CBaseDialog::OnDestroy();
}
