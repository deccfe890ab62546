// The main program Tarvane: the desktop over the simulated board's front panel, then the
// application.
#include <cstdio>

#include "shell/board_front_panel.h"
#include "gui/desktop.h"
#include "shell/instrument_app.h"

int main() {
  if (!gui::CDesktop::Start(gui::CreateBackendForEnvironment(&BoardFrontPanel()))) {
    std::fputs("Tarvane: the screen cannot be started\n", stderr);
    return 1;
  }
  gui::CDesktop::Get()->CatchStopSignals();
  CInstrumentApp app;
  app.InitInstance();
  gui::CDesktop::Stop();
  return app.GetExitCode();
}
