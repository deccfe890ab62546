// Builds without SDL2: only the headless back-end exists.
#include "gui/backend.h"

namespace gui {

std::unique_ptr<IBackend> CreateDesktopBackend(IFrontPanel*) { return nullptr; }
bool HasDesktopBackend() { return false; }

}  // namespace gui
