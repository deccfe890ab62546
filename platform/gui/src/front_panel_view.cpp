#include "front_panel_view.h"

#include <SDL2/SDL_keycode.h>

#include <string>

#include "gui/messages.h"

namespace gui {

namespace {
constexpr int kKeyW = 60, kKeyH = 34;
Rect KeyAt(int col, int row) { return {14 + col * 66, 190 + row * 40, 14 + col * 66 + kKeyW, 190 + row * 40 + kKeyH}; }

const CFont& PanelFont() {
  static CFont font = [] {
    CFont f;
    f.Create(16, 400, kUiFaceName);
    return f;
  }();
  return font;
}
}  // namespace

const std::vector<PanelKey>& PanelKeys() {
  static const std::vector<PanelKey> keys = {
      {VK_UP, "↑", KeyAt(1, 0)},       {VK_LEFT, "←", KeyAt(0, 1)}, {VK_RETURN, "OK", KeyAt(1, 1)},
      {VK_RIGHT, "→", KeyAt(2, 1)},    {VK_DOWN, "↓", KeyAt(1, 2)}, {VK_BACK, "Back", KeyAt(0, 3)},
      {VK_ESCAPE, "Esc", KeyAt(1, 3)}, {VK_F4, "F4", KeyAt(2, 3)},  {48, "0", KeyAt(0, 4)},
      {50, "2", KeyAt(1, 4)},          {54, "6", KeyAt(2, 4)},      {69, "E", KeyAt(1, 5)},
  };
  return keys;
}

Rect PanelInputRect(int index) { return {120, 60 + index * 26, 200, 60 + index * 26 + 22}; }
Rect PanelLinkRect(int index) { return {120, 112 + index * 26, 200, 112 + index * 26 + 22}; }

void DrawFrontPanel(CDC& dc, const IFrontPanel* panel, uint32_t pressedKey) {
  dc.FillSolidRect({0, 0, kPanelWidth, kScreenHeight}, Rgb(48, 52, 60));
  dc.SelectFont(PanelFont());
  dc.SetBkMode(BkMode::Transparent);
  dc.SetTextColor(Rgb(230, 230, 230));
  // Six lamps in two rows, then the relays; inputs and link switches at the right.
  for (int i = 0; i < 6; ++i) {
    int x = 14 + (i % 3) * 34, y = 10 + (i / 3) * 44;
    bool on = panel && panel->GetLamp(i);
    dc.SelectPen(CPen::Solid(Rgb(20, 20, 20)));
    dc.SelectBrush(CBrush::Solid(on ? Rgb(40, 230, 60) : Rgb(70, 70, 70)));
    dc.Ellipse({x + 6, y, x + 22, y + 16});
    dc.TextOut(x + 4, y + 18, "L" + std::to_string(i));
  }
  for (int i = 0; i < 2; ++i) {
    bool on = panel && panel->GetRelay(i);
    Rect r{14 + i * 50, 110, 14 + i * 50 + 44, 134};
    dc.FillSolidRect(r, on ? Rgb(230, 160, 20) : Rgb(70, 70, 70));
    Rect t = r;
    dc.DrawText("RL" + std::to_string(i + 1), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  for (int i = 0; i < 2; ++i) {
    bool on = panel && panel->GetInput(i);
    Rect r = PanelInputRect(i);
    dc.FillSolidRect(r, on ? Rgb(40, 120, 230) : Rgb(70, 70, 70));
    Rect t = r;
    dc.DrawText(std::string("DI") + char('1' + i) + (on ? " 1" : " 0"), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  for (int i = 0; i < 2; ++i) {
    bool up = panel && panel->GetLink(i);
    Rect r = PanelLinkRect(i);
    dc.FillSolidRect(r, up ? Rgb(40, 170, 90) : Rgb(70, 70, 70));
    Rect t = r;
    dc.DrawText(std::string("LAN") + char('1' + i) + (up ? " up" : " off"), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  for (const PanelKey& k : PanelKeys()) {
    dc.SelectPen(CPen::Solid(Rgb(20, 20, 20)));
    dc.SelectBrush(CBrush::Solid(k.key == pressedKey ? Rgb(120, 130, 150) : Rgb(90, 96, 110)));
    dc.RoundRect(k.rect, 8, 8);
    Rect t = k.rect;
    dc.DrawText(k.label, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

uint32_t FrontPanelKeyForPcKey(int32_t sdlKey) {
  switch (sdlKey) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_0: return 48;
    case SDLK_2: return 50;
    case SDLK_6: return 54;
    case SDLK_e: return 69;
    case SDLK_F4: return VK_F4;
    default: return 0;
  }
}

}  // namespace gui
