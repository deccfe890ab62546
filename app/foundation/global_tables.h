// Constant tables of the main program shown by its screens, and the one text that changes.
// All texts are UTF-8 and kept exactly, trailing blanks included.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Wiring-mode names at (Category - 1) x 4 + (SubConnectType - 1); empty slots have no mode.
inline constexpr std::string_view g_WireTypeNames[16] = {
    "一相两线制-带中线接法",
    "一相两线制-不带中线接法",
    "",
    "",
    "两相三线制-接A、B两相",
    "",
    "",
    "",
    "三相三线制-星形接法",
    "三相三线制-Open-Leg接法",
    "三相三线制-三角形接法",
    "三相三线制-2-element接法",
    "三相四线制-星形接法",
    "三相四线制-High-leg接法",
    "三相四线制-1/2-element接法",
    "",
};

// Short names of the wiring picture screen, wiring types 0-7.
inline constexpr std::string_view g_WireTypeShortNames[8] = {
    "一相两线带中线接法 ",    "一相两线不带中线接法  ", "两相三线接法  ",         "三相三线星形接法  ",
    "三相三线Open Leg接法  ", "三相三线三角形接法  ",   "三相四线High leg接线  ", "三相四线星形接法  ",
};

// Titles and axis units of the statistics trend display, quantities 0-19.
inline constexpr std::string_view g_QuantityNames[20] = {
    "电压有效值",
    "电流有效值",
    "电压不平衡度",
    "电流不平衡度",
    "第三次电压谐波含有率",
    "第五次电压谐波含有率",
    "第七次电压谐波含有率",
    "第九次电压谐波含有率",
    "第三次电流谐波含有率",
    "第五次电流谐波含有率",
    "第七次电流谐波含有率",
    "第九次电流谐波含有率",
    "总功功率",
    "有功功率",
    "无功功率",
    "视在功率",
    "功率因数",
    "频率",
    "短闪变",
    "长闪变",
};
inline constexpr std::string_view g_QuantityUnits[20] = {
    "V", "A", "", "", "%", "%", "%", "%", "%", "%", "%", "%", "W", "W", "Var", "Va", "", "Hz", "", "",
};

// Phase labels indexed by phase + 1 (phase -1: none).
inline constexpr std::string_view g_PhaseLabels[4] = {"", "L1 ", "L2 ", "L3 "};

namespace kx_tables {
inline constexpr std::string_view kStatLegend = "红色-最大值,绿色-平均值,蓝色-最小值,黄色-CP95";
inline constexpr std::string_view kMeanLegend = "红色-平均值";
}  // namespace kx_tables

// Trend legends, one per quantity plus one.
inline constexpr std::string_view g_TrendLegendTexts[21] = {
    kx_tables::kStatLegend,
    kx_tables::kStatLegend,
    kx_tables::kStatLegend,
    kx_tables::kStatLegend,
    kx_tables::kStatLegend,
    kx_tables::kStatLegend,
    kx_tables::kStatLegend,
    kx_tables::kStatLegend,
    kx_tables::kStatLegend,
    kx_tables::kStatLegend,
    kx_tables::kStatLegend,
    kx_tables::kStatLegend,
    "红色-总有功功率,绿色-总无功功率,蓝色-总视在功率",
    kx_tables::kMeanLegend,
    kx_tables::kMeanLegend,
    kx_tables::kMeanLegend,
    kx_tables::kMeanLegend,
    kx_tables::kMeanLegend,
    "",
    "",
    "黄色-总功率因数",
};

struct BaudRateName {
  std::string_view text;
  int32_t rate;
};
inline constexpr BaudRateName g_BaudRateNames[7] = {
    {"4800kbps", 4800},   {"9600kbps", 9600},   {"14400kbps", 14400},   {"19200kbps", 19200},
    {"38400kbps", 38400}, {"57600kbps", 57600}, {"115200kbps", 115200},
};
inline constexpr std::string_view g_BaudRates[6] = {"4800", "9600", "19200", "38400", "57600", "115200"};
inline constexpr std::string_view g_ComPortNames[2] = {"COM1", "COM2"};

struct TextRect {
  int32_t left, top, right, bottom;
};
// Where the wiring picture screen draws the captions of a wiring mode.
inline constexpr TextRect g_WireTextRects[2] = {{40, 280, 230, 380}, {290, 280, 480, 380}};

inline constexpr char g_PqdifSourceIdText[] = "{1BD3411A-EEF3-4ca3-AB74-ED39395EF9F6}";

// Upload outcome shown by the file manager screen (written from its thread only).
extern std::string g_UploadStatusText;
