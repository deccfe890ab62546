#include "gui/backend.h"

#include <cstdlib>

namespace gui {

std::unique_ptr<IBackend> CreateBackendForEnvironment(IFrontPanel* panel) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 && *x11) || (wayland && *wayland)) {
    if (std::unique_ptr<IBackend> desktop = CreateDesktopBackend(panel)) return desktop;
  }
  return std::make_unique<CHeadlessBackend>();
}

}  // namespace gui
