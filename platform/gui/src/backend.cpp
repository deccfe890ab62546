#include "gui/backend.h"

#include <cstdlib>

namespace gui {

bool IsFrontPanelKey(uint32_t key) {
  switch (key) {
    case 8:
    case 13:
    case 27:
    case 37:
    case 38:
    case 39:
    case 40:
    case 48:
    case 50:
    case 54:
    case 69:
    case 115: return true;
    default: return false;
  }
}

std::unique_ptr<IBackend> CreateBackendForEnvironment(IFrontPanel* panel) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 && *x11) || (wayland && *wayland)) {
    if (std::unique_ptr<IBackend> desktop = CreateDesktopBackend(panel)) return desktop;
  }
  return std::make_unique<CHeadlessBackend>();
}

}  // namespace gui
