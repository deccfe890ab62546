#include "screens/settings/param_sec_tables.h"

#include "gui/button.h"
#include "gui/static_control.h"

using namespace gui;

namespace param_sec {

namespace {

using Cell = CParamSecDlg::Cell;
constexpr int kInt = CPQEdit::kInteger;
constexpr int kDec = CPQEdit::kDecimal;

constexpr FieldSetup kPointSpecs[] = {
    {1462, {150, 135, 236, 165}, kDec, 8, 4, 3}, {1463, {150, 175, 236, 205}, kDec, 8, 4, 3},
    {1426, {150, 215, 236, 245}, kDec, 8, 4, 3}, {1427, {150, 255, 236, 285}, kDec, 8, 4, 3},
    {1428, {405, 135, 490, 165}, kDec, 7, 3, 3}, {1309, {405, 175, 490, 205}, kDec, 5, 1, 3},
    {1247, {405, 215, 490, 245}, kInt, 2, 0, 0}, {1248, {405, 255, 490, 285}, kInt, 2, 0, 0},
    {1250, {150, 295, 236, 325}, kDec, 8, 4, 3},
};

constexpr Rect Small(int x, int y) { return {x, y, x + 75, y + 25}; }

constexpr FieldSetup kTransientSpecs[] = {
    {1256, Small(160, 195), kDec, 7, 3, 3}, {1245, Small(160, 230), kDec, 6, 2, 3},
    {1263, Small(160, 265), kDec, 6, 2, 3}, {1264, Small(160, 300), kDec, 7, 3, 3},
    {1265, Small(415, 195), kInt, 2, 0, 0}, {1283, Small(415, 230), kInt, 2, 0, 0},
};

// "奇次谐波含有率越限值(%)" and "偶次谐波含有率越限值(%)" are 194 pixels wide in our font: the
// template's fields at x 190 and 440 leave them 188. Both columns move right (left fields to 196,
// right fields and labels by 8) so the labels fit and the right labels clear the left fields.
constexpr int kLimitLeftX = 196;
constexpr int kLimitRightX = 448;

constexpr FieldSetup kLimitSpecs[] = {
    {1266, Small(kLimitLeftX, 150), kDec, 6, 2, 3},
    {1267, Small(0, 0), kDec, 6, 2, 3},
    {1268, Small(kLimitLeftX, 180), kDec, 6, 2, 3},
    {1269, Small(kLimitLeftX, 210), kDec, 5, 1, 3},
    {1255, Small(kLimitLeftX, 240), kDec, 6, 2, 3},
    {1277, Small(kLimitLeftX, 270), kDec, 6, 2, 3},
    {1257, Small(kLimitLeftX, 300), kDec, 6, 2, 3},
    {1278, Small(kLimitRightX, 300), kDec, 6, 2, 3},
    {1279, Small(kLimitRightX, 150), kDec, 6, 2, 3},
    {1280, Small(kLimitRightX, 180), kDec, 6, 2, 3},
    {1281, Small(0, 0), kDec, 7, 3, 3},
    {1258, Small(kLimitRightX, 210), kInt, 1, 0, 0},
    {1282, Small(kLimitRightX, 240), kDec, 7, 3, 3},
    {1259, Small(kLimitRightX, 270), kDec, 6, 2, 3},
};

// Template controls in dialog units (about half the pixels of the page's places).
struct TemplateControl {
  int id;
  const char* caption;
  bool hidden;
};
constexpr TemplateControl kStatics[] = {
    {1462, "1次pt", false},
    {1463, "1次st", false},
    {1426, "n相pt", false},
    {1427, "n相ct", false},
    {1428, "标称电压", false},
    {1309, "标称电流", false},
    {1247, "统计时间", false},
    {1248, "存储间隔周期", false},
    {1250, "电压等级", true},
    {1251, "最小短路容量", true},
    {1488, "外接零序", false},
    {1256, "暂升", false},
    {1245, "暂降", false},
    {1263, "中断", false},
    {1264, "冲击电流", false},
    {1265, "首部周期数", false},
    {1283, "附件周期数", false},
    {1266, "电压畸变率越限值", false},
    {1267, "电流畸变率越限值", false},
    {1268, "奇次谐波含有率", false},
    {1269, "偶次谐波含有率", false},
    {1255, "电压不平衡越限", false},
    {1277, "电流不平衡越限值", false},
    {1257, "低频启动定值", false},
    {1278, "过频启动定值", false},
    {1279, "短闪变", false},
    {1280, "长闪变", false},
    {1281, "电流越限值", false},
    {1258, "中断时间", false},
    {1282, "电压上越限", false},
    {1259, "电压下越限", false},
    {1249, "谐波电流控件", true},
};

Rect PixelPlace(int id) {
  for (auto setups : {PointSpecs(), TransientSpecs(), LimitSpecs()})
    for (const FieldSetup& s : setups)
      if (s.id == id) return s.rect;
  if (id == IDC_VOLTAGE_LEVEL) return kLevelRect;
  if (id == IDC_ZERO_SEQUENCE) return kZeroRect;
  if (id == IDC_HARM_CUR_TABLE) return kHarmTableRect;
  return kSaveRect;
}

Rect HalfOf(const Rect& r) { return {r.left / 2, r.top / 2, r.right / 2, r.bottom / 2}; }

std::vector<SettingsLabel> Column(std::initializer_list<std::string_view> texts, Rect first, int step, uint32_t format,
                                  bool top) {
  std::vector<SettingsLabel> labels;
  for (std::string_view text : texts) {
    labels.push_back({text, first, format, top});
    first = first.Offset(0, step);
  }
  return labels;
}

void Append(std::vector<SettingsLabel>& to, const std::vector<SettingsLabel>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// The longest labels of tab 1 are wider in our font than the template's rectangles (left edge
// 30): the rectangles start further left so no text is cut.
constexpr int kTransientLabelLeft = 10;

// Tab 0's left labels end at 148, not 145: "最小短路容量(MVA)" is 147 pixels wide in our font.
void DrawPointLabels(CDC& dc) {
  std::vector<SettingsLabel> labels = Column({"1次PT", "1次CT", "N相PT", "N相CT", "最小短路容量(MVA)", "电压等级"},
                                             {0, 130, 148, 170}, 40, DT_RIGHT, false);
  Append(labels, Column({"标称电压(V)", "标称电流(A)", "统计时间周期(min)", "存储间隔周期(h)", "外接零序"},
                        {255, 130, 400, 170}, 40, DT_RIGHT, false));
  DrawSettingsLabels(dc, labels);
}

void DrawTransientLabels(CDC& dc) {
  std::vector<SettingsLabel> labels =
      Column({"电压暂升阈值(%)", "电压暂降阈值(%)", "电压中断阈值(%)", "冲击电流阈值(%)"},
             {kTransientLabelLeft, 197, 150, 227}, 35, DT_RIGHT, true);
  Append(labels, Column({"附加周期数", "首部周期数"}, {320, 197, 410, 227}, 35, DT_RIGHT, true));
  DrawSettingsLabels(dc, labels);
  DrawSettingsLine(dc, {30, 185}, {235, 185}, kSettingsSeparator);
  DrawSettingsLine(dc, {330, 185}, {490, 185}, kSettingsSeparator);
  DrawSettingsLabels(
      dc,
      {{"暂态事件越限值:", {30, 160, 190, 195}, DT_LEFT, true}, {"暂态事件记录:", {330, 160, 490, 195}, DT_LEFT, true}},
      700);
}

void DrawLimitLabels(CDC& dc) {
  std::vector<SettingsLabel> labels =
      Column({"电压总畸变率越限值(%)", "奇次谐波含有率越限值(%)", "偶次谐波含有率越限值(%)", "电压不平衡越限值(%)",
              "电流不平衡越限值(%)", "低频启动定值(Hz)"},
             {0, 152, kLimitLeftX - 2, 182}, 30, DT_RIGHT, true);
  Append(labels, Column({"短闪变", "长闪变", "长期电压中断时间(min)", "电压上越限越限值(%)", "电压下越限越限值(%)",
                         "过频启动定值(Hz)"},
                        {kLimitRightX - 187, 152, kLimitRightX - 2, 182}, 30, DT_RIGHT, true));
  DrawSettingsLabels(dc, labels);
}

// Tab 0: 6 rows x 2 columns; tab 1: 7 cells; tab 2: 7 rows x 2 columns; tab 3: table, Save.
constexpr Cell F(int n) { return {CParamSecDlg::kCellField, n}; }
constexpr Cell kSave{CParamSecDlg::kCellSave, 0};
constexpr Cell kPointGrid[6][2] = {{F(0), F(4)},
                                   {F(1), F(5)},
                                   {F(2), F(6)},
                                   {F(3), F(7)},
                                   {F(8), {CParamSecDlg::kCellZero, 0}},
                                   {{CParamSecDlg::kCellLevel, 0}, kSave}};
constexpr Cell kTransientGrid[7] = {F(0), F(1), F(2), F(3), F(4), F(5), kSave};
constexpr Cell kLimitGrid[7][2] = {{F(0), F(8)},  {F(2), F(9)}, {F(3), F(11)}, {F(4), F(12)},
                                   {F(5), F(13)}, {F(6), F(7)}, {kSave, kSave}};
constexpr Cell kHarmGrid[2] = {{CParamSecDlg::kCellTable, 0}, kSave};

}  // namespace

const SettingsBackdrop kBackdrop{
    99,
    Rgb(68, 80, 90),
    Rgb(52, 64, 75),
    100,
    kSettingsFill,
    525,
    {{{99, Rgb(68, 80, 90)}, {100, Rgb(31, 38, 45)}, {400, Rgb(12, 14, 16)}, {401, Rgb(100, 100, 100)}}}};

std::span<const FieldSetup> PointSpecs() { return kPointSpecs; }
std::span<const FieldSetup> TransientSpecs() { return kTransientSpecs; }
std::span<const FieldSetup> LimitSpecs() { return kLimitSpecs; }

void RegisterTemplate() {
  if (FindDialogTemplate(IDD_PARAM_SEC_DLG)) return;
  DialogTemplate t{IDD_PARAM_SEC_DLG, "", WS_CHILD, {0, 0, 400, 269}, 16, 400, {}};
  t.items.push_back({IDC_PARAM_SAVE, kClassButton, "保存", BS_PUSHBUTTON, HalfOf(kSaveRect)});
  for (const TemplateControl& c : kStatics)
    t.items.push_back(
        {c.id, kClassStatic, c.caption, WS_DBLCLKS | (c.hidden ? kHidden : 0u), HalfOf(PixelPlace(c.id))});
  RegisterDialogTemplate(t);
}

void DrawTabImage(CDC& dc, int tab, const Size& size) {
  DrawSettingsBackdrop(dc, kBackdrop, size);
  switch (tab) {
    case CParamSecDlg::kPointTab: DrawPointLabels(dc); break;
    case CParamSecDlg::kTransientTab: DrawTransientLabels(dc); break;
    case CParamSecDlg::kLimitTab: DrawLimitLabels(dc); break;
    default: break;
  }
}

int GridRows(int tab) {
  switch (tab) {
    case CParamSecDlg::kPointTab: return 6;
    case CParamSecDlg::kTransientTab: return 7;
    case CParamSecDlg::kLimitTab: return 7;
    default: return 2;
  }
}

int GridColumns(int tab) { return tab == CParamSecDlg::kPointTab || tab == CParamSecDlg::kLimitTab ? 2 : 1; }

Cell GridCell(int tab, int row, int column) {
  if (row < 0 || row >= GridRows(tab) || column < 0 || column >= GridColumns(tab)) return {};
  switch (tab) {
    case CParamSecDlg::kPointTab: return kPointGrid[row][column];
    case CParamSecDlg::kTransientTab: return kTransientGrid[row];
    case CParamSecDlg::kLimitTab: return kLimitGrid[row][column];
    default: return kHarmGrid[row];
  }
}

}  // namespace param_sec
