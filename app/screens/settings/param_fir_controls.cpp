#include "screens/settings/param_fir_controls.h"

#include "gui/button.h"
#include "gui/dialog.h"
#include "gui/edit.h"
#include "gui/static_control.h"
#include "screens/settings/param_fir_dlg.h"
#include "ui/ui_resources.h"

namespace {

using gui::kClassButton;
using gui::kClassEdit;
using gui::kClassStatic;

constexpr gui::Rect At(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

// Value fields take double taps (the on-screen keyboard).
constexpr uint32_t kField = gui::WS_DBLCLKS;
constexpr uint32_t kCheck = gui::BS_AUTOCHECKBOX | gui::WS_TABSTOP;
constexpr uint32_t kPush = gui::BS_PUSHBUTTON | gui::WS_TABSTOP;
constexpr uint32_t kPassword = gui::ES_PASSWORD | gui::ES_READONLY | gui::WS_DBLCLKS;

// The MAC fields are wider than the template's 150 pixels: a MAC text such as
// "00-1A-2B-3C-4D-01" is 140 pixels in our font after the field's 10-pixel margin. 157 is as wide
// as LAN2's field can be inside the page.
constexpr int kMacWidth = 157;

constexpr ParamFirControl kControls[] = {
    {IDC_HW_VERSION, kClassStatic, "硬件版本", gui::SS_LEFT, At(115, 155, 200, 22)},
    {IDC_SW_VERSION, kClassStatic, "软件版本", gui::SS_LEFT, At(115, 195, 200, 22)},
    {IDC_DSP_VERSION, kClassStatic, "dsp版本", gui::SS_LEFT, At(115, 235, 200, 22)},
    {IDC_OS_VERSION, kClassStatic, "wince版本", gui::SS_LEFT, At(115, 275, 200, 22)},
    {IDC_SERIAL_NUMBER, kClassStatic, "序列号", gui::SS_LEFT, At(115, 315, 200, 22)},
    {IDC_LAN1_IP, kClassStatic, "", kField, At(100, 155, 150, 25)},
    {IDC_LAN1_MASK, kClassStatic, "", kField, At(100, 205, 150, 25)},
    {IDC_LAN1_GATEWAY, kClassStatic, "", kField, At(100, 255, 150, 25)},
    {IDC_LAN1_MAC, kClassStatic, "", 0, At(100, 305, kMacWidth, 25)},
    {IDC_LAN2_IP, kClassStatic, "", kField, At(366, 155, 150, 25)},
    {IDC_LAN2_MASK, kClassStatic, "", kField, At(366, 205, 150, 25)},
    {IDC_LAN2_GATEWAY, kClassStatic, "", kField, At(366, 255, 150, 25)},
    {IDC_LAN2_MAC, kClassStatic, "", 0, At(366, 305, kMacWidth, 25)},
    {IDC_COMBO_DHCP, kClassStatic, "IDC_COMBO_DHCP", gui::kHidden, At(100, 355, 150, 26)},
    {IDC_COMBO_DHCP2, kClassStatic, "IDC_COMBO_DHCP2", gui::kHidden, At(366, 355, 150, 26)},
    {IDC_COMBO_BAND, kClassStatic, "IDC_COMBO_BAND", 0, At(100, 355, 150, 26)},
    {IDC_COM1, kClassStatic, "IDC_COM1", 0, At(366, 355, 150, 26)},
    {IDC_SERVER_IP, kClassStatic, "服务器IP", kField, At(150, 140, 150, 25)},
    {IDC_YEAR, kClassStatic, "year", kField, At(150, 222, 66, 25)},
    {IDC_MONTH, kClassStatic, "month", kField, At(222, 222, 66, 25)},
    {IDC_DAY, kClassStatic, "day", kField, At(294, 222, 66, 25)},
    {IDC_HOUR, kClassStatic, "", kField, At(150, 260, 66, 25)},
    {IDC_MINUTE, kClassStatic, "", kField, At(222, 260, 66, 25)},
    {IDC_SECOND, kClassStatic, "", kField, At(294, 260, 66, 25)},
    {IDC_GPS_SYNC, kClassButton, "开启GPS同步校时", kCheck, At(150, 335, 150, 25)},
    {IDC_SAVE_SERVER, kClassButton, "保存", kPush, At(410, 140, 50, 25)},
    {IDC_SET_TIME, kClassButton, "确认", kPush, At(410, 260, 50, 25)},
    {IDC_SYNC_STATUS, kClassStatic, "状态", gui::SS_LEFT, At(60, 420, 400, 60)},
    {IDC_MANUAL_STATUS, kClassStatic, "状态", gui::SS_LEFT, At(60, 420, 400, 60)},
    {IDC_OLD_PASSWORD, kClassEdit, "", kPassword, At(270, 170, 100, 25)},
    {IDC_NEW_PASSWORD, kClassEdit, "", kPassword, At(270, 210, 100, 25)},
    {IDC_CONFIRM_PASSWORD, kClassEdit, "", kPassword, At(270, 250, 100, 25)},
    {IDC_SAVE, kClassButton, "保存", kPush, At(380, 420, 100, 30)},
};

}  // namespace

std::span<const ParamFirControl> ParamFirControls() { return kControls; }

const ParamFirControl* FindParamFirControl(int id) {
  for (const ParamFirControl& c : kControls)
    if (c.id == id) return &c;
  return nullptr;
}

void RegisterParamFirTemplate() {
  if (const gui::DialogTemplate* t = gui::FindDialogTemplate(IDD_PARAM_FIR_DLG); t && !t->items.empty()) return;
  // Dialog units of the 20-pixel template font are about 2.5 pixels; the page places every
  // control in pixels once it exists.
  gui::DialogTemplate t{IDD_PARAM_FIR_DLG, "", gui::WS_CHILD, {0, 0, 210, 192}, UI_FONT_LARGE, 400, {}};
  for (const ParamFirControl& c : kControls) {
    const gui::Rect& r = c.rect;
    t.items.push_back(
        {c.id, c.cls, c.caption, c.style, {r.left * 2 / 5, r.top * 2 / 5, r.right * 2 / 5, r.bottom * 2 / 5}});
  }
  gui::RegisterDialogTemplate(t);
}
