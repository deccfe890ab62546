// The desktop back-end: one SDL window showing the screen and the front panel side by side.
#include <SDL2/SDL.h>

#include <cstdio>

#include "front_panel_view.h"
#include "gdi_internal.h"
#include "gui/backend.h"
#include "gui/desktop.h"

namespace gui {

namespace {

class CSdlBackend final : public IBackend {
 public:
  explicit CSdlBackend(IFrontPanel* panel) : m_Panel(panel) {}
  ~CSdlBackend() override {
    if (m_Texture) SDL_DestroyTexture(m_Texture);
    if (m_Renderer) SDL_DestroyRenderer(m_Renderer);
    if (m_Window) SDL_DestroyWindow(m_Window);
    SDL_Quit();
  }

  bool Open() {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "desktop window: %s\n", SDL_GetError());
      return false;
    }
    const int w = kScreenWidth + kPanelWidth, h = kScreenHeight;
    m_Window = SDL_CreateWindow("KX420", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
    if (m_Window) m_Renderer = SDL_CreateRenderer(m_Window, -1, SDL_RENDERER_SOFTWARE);
    if (m_Renderer)
      m_Texture = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!m_Texture || !m_Canvas.Create(w, h)) {
      std::fprintf(stderr, "desktop window: %s\n", SDL_GetError());
      return false;
    }
    return true;
  }

  void Present(const CBitmap& frame, const Rect& dirty) override {
    CDC canvas(m_Canvas);
    canvas.BitBlt(dirty.left, dirty.top, dirty.Width(), dirty.Height(), CDC(frame), dirty.left, dirty.top);
    Show();
  }

  bool PumpInput(CDesktop& desktop, int waitMs) override {
    SDL_Event e;
    bool have = SDL_WaitEventTimeout(&e, waitMs) != 0;
    bool panelChanged = PanelState() != m_ShownPanelState;
    while (have) {
      if (!Handle(desktop, e, &panelChanged)) return false;
      have = SDL_PollEvent(&e) != 0;
    }
    if (panelChanged) Show();
    return true;
  }

  bool Polls() const override { return true; }

  const CBitmap* WindowPicture() override {
    Show();
    return &m_Canvas;
  }

 private:
  // Lamps, relays and inputs as bits, to redraw the panel only when something changed.
  uint32_t PanelState() const {
    uint32_t bits = 0;
    if (!m_Panel) return bits;
    for (int i = 0; i < 6; ++i) bits |= uint32_t(m_Panel->GetLamp(i)) << i;
    for (int i = 0; i < 2; ++i)
      bits |= uint32_t(m_Panel->GetRelay(i)) << (6 + i) | uint32_t(m_Panel->GetInput(i)) << (8 + i) |
              uint32_t(m_Panel->GetLink(i)) << (10 + i);
    return bits | m_PressedKey << 16;
  }

  bool Handle(CDesktop& desktop, const SDL_Event& e, bool* panelChanged) {
    switch (e.type) {
      case SDL_QUIT: return false;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (uint32_t key = FrontPanelKeyForPcKey(e.key.keysym.sym)) desktop.InjectKey(key, e.type == SDL_KEYDOWN);
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEMOTION: {
        Point p = e.type == SDL_MOUSEMOTION ? Point{e.motion.x, e.motion.y} : Point{e.button.x, e.button.y};
        bool down = e.type == SDL_MOUSEBUTTONDOWN, up = e.type == SDL_MOUSEBUTTONUP;
        if (e.type == SDL_MOUSEMOTION && !(e.motion.state & SDL_BUTTON_LMASK)) return true;
        if (p.x < kScreenWidth || m_TouchOnScreen) {
          if (down) m_TouchOnScreen = true;
          if (up) m_TouchOnScreen = false;
          desktop.InjectTouch(p, down ? TouchAction::Down : up ? TouchAction::Up : TouchAction::Move);
          return true;
        }
        Point q{p.x - kScreenWidth, p.y};
        if (down) {
          for (const PanelKey& k : PanelKeys())
            if (k.rect.Contains(q)) {
              m_PressedKey = k.key;
              desktop.InjectKey(k.key, true);
            }
          for (int i = 0; i < 2; ++i) {
            if (m_Panel && PanelInputRect(i).Contains(q)) m_Panel->SetInput(i, !m_Panel->GetInput(i));
            if (m_Panel && PanelLinkRect(i).Contains(q)) m_Panel->SetLink(i, !m_Panel->GetLink(i));
          }
        } else if (up && m_PressedKey) {
          desktop.InjectKey(m_PressedKey, false);
          m_PressedKey = 0;
        }
        *panelChanged = true;
        return true;
      }
      default: return true;
    }
  }

  void Show() {
    CDC canvas(m_Canvas);
    canvas.SetOrigin(kScreenWidth, 0);
    DrawFrontPanel(canvas, m_Panel, m_PressedKey);
    m_ShownPanelState = PanelState();
    SurfaceData& s = *m_Canvas.Data();
    cairo_surface_flush(s.surface);
    SDL_UpdateTexture(m_Texture, nullptr, cairo_image_surface_get_data(s.surface),
                      cairo_image_surface_get_stride(s.surface));
    SDL_RenderClear(m_Renderer);
    SDL_RenderCopy(m_Renderer, m_Texture, nullptr, nullptr);
    SDL_RenderPresent(m_Renderer);
  }

  IFrontPanel* m_Panel;
  SDL_Window* m_Window = nullptr;
  SDL_Renderer* m_Renderer = nullptr;
  SDL_Texture* m_Texture = nullptr;
  CBitmap m_Canvas;
  uint32_t m_PressedKey = 0;
  uint32_t m_ShownPanelState = ~0u;
  bool m_TouchOnScreen = false;
};

}  // namespace

std::unique_ptr<IBackend> CreateDesktopBackend(IFrontPanel* panel) {
  auto backend = std::make_unique<CSdlBackend>(panel);
  if (!backend->Open()) return nullptr;
  return backend;
}

bool HasDesktopBackend() { return true; }

}  // namespace gui
