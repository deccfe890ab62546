// The fixed layout of the measurement-point page: its dialog template, the fields of each tab
// with their places and formats, the tab images' labels and the focus grids.
#pragma once
#include <span>
#include <string_view>
#include <vector>

#include "screens/settings/field_group.h"
#include "screens/settings/param_sec_dlg.h"
#include "screens/settings/settings_look.h"

namespace param_sec {

inline constexpr int kLevelCount = 7;
inline constexpr const char* kLevelNames[kLevelCount] = {"380V", "6KV", "10KV", "35KV", "66KV", "110KV", "220KV"};
inline constexpr const char* kZeroNames[2] = {"FALSE", "TRUE"};
inline constexpr const char* kTabCaptions[CParamSecDlg::kTabCount] = {"测量点参数", "暂态参数", "稳态参数", "谐波电流"};
inline constexpr gui::Rect kTabRects[CParamSecDlg::kTabCount] = {
    {30, 32, 120, 70}, {150, 32, 240, 70}, {270, 32, 360, 70}, {390, 32, 480, 70}};
inline constexpr gui::Rect kSaveRect{390, 420, 490, 450};
inline constexpr gui::Rect kLevelRect{150, 335, 237, 365};
inline constexpr gui::Rect kZeroRect{405, 295, 492, 325};
inline constexpr gui::Rect kHarmTableRect{20, 120, 512, 374};
inline constexpr gui::Rect kPromptRect{50, 420, 400, 440};
// The prompt of both lists (string 203, two blanks).
inline constexpr uint32_t kListPromptId = 203;
// Limit-tab fields that are never shown.
inline constexpr int kHiddenLimitFields[2] = {kLmCurThd, kLmOverCur};
// The current THD limit field always holds this value.
inline constexpr float kCurThdFieldValue = 5.0f;

extern const SettingsBackdrop kBackdrop;
std::span<const FieldSetup> PointSpecs();
std::span<const FieldSetup> TransientSpecs();
std::span<const FieldSetup> LimitSpecs();

// Registers template 192 once.
void RegisterTemplate();
// Background and labels of a tab's image.
void DrawTabImage(gui::CDC& dc, int tab, const gui::Size& size);

// The focus grids: rows x columns of cells per tab.
int GridRows(int tab);
int GridColumns(int tab);
CParamSecDlg::Cell GridCell(int tab, int row, int column);

}  // namespace param_sec
