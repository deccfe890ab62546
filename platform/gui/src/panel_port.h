// The panel port: a local stream socket that takes one command per line and answers each with
// one line, "ok", "ok <value>" or "error <reason>". The line server's thread serves the
// connections; every command runs in the UI thread. The protocol is in README.md.
#pragma once
#include <string>

#include "lineport/line_server.h"

namespace gui {

class CDesktop;
class IFrontPanel;
struct DesktopState;

class CPanelPort {
 public:
  CPanelPort(DesktopState& state, CDesktop& desktop, IFrontPanel* panel);
  CPanelPort(const CPanelPort&) = delete;
  CPanelPort& operator=(const CPanelPort&) = delete;

  // Binds the socket at `path` (a socket left there is replaced) and starts serving. Closing
  // (at destruction) ends the thread and the connections and removes the socket file.
  bool Open(const std::string& path, std::string* error);
  // The answer to one command line (without its line end); runs the command in the UI thread.
  std::string Execute(const std::string& line);

 private:
  DesktopState& m_State;
  CDesktop& m_Desktop;
  IFrontPanel* m_Panel;
  lineport::CLineServer m_Server;  // last: its thread ends before the rest goes
};

}  // namespace gui
