#include "tab_page_look.h"

SettingsBackdrop TabPageBackdrop(int lowerLine) {
  return {99, gui::Rgb(68, 80, 90), gui::Rgb(52, 64, 75), 100, kSettingsFill, 525,
          {{{99, gui::Rgb(68, 80, 90)},
            {100, gui::Rgb(31, 38, 45)},
            {lowerLine, gui::Rgb(12, 14, 16)},
            {lowerLine + 1, gui::Rgb(100, 100, 100)}}}};
}

void DrawTabStatusLine(gui::CDC& dc, const gui::Rect& rect, const gui::CFont* font, const char* text) {
  dc.FillSolidRect(rect, kSettingsFill);
  if (!text) return;
  if (font) dc.SelectFont(*font);
  dc.SetTextColor(kSettingsLabelColor);
  dc.SetBkMode(gui::BkMode::Transparent);
  gui::Rect r = rect;
  dc.DrawText(text, &r, gui::DT_CENTER | gui::DT_VCENTER | gui::DT_SINGLELINE);
}
