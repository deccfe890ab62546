// The panel port: a local stream socket that takes one command per line and answers each with
// one line, "ok", "ok <value>" or "error <reason>". A thread serves the connections; every
// command runs in the UI thread. The protocol is in README.md.
#pragma once
#include <string>
#include <thread>
#include <vector>

namespace gui {

class CDesktop;
class IFrontPanel;
struct DesktopState;

class CPanelPort {
 public:
  CPanelPort(DesktopState& state, CDesktop& desktop, IFrontPanel* panel);
  // Ends the thread, closes the connections and removes the socket file.
  ~CPanelPort();
  CPanelPort(const CPanelPort&) = delete;
  CPanelPort& operator=(const CPanelPort&) = delete;

  // Binds the socket at `path` (a stale file there is replaced) and starts serving.
  bool Open(const std::string& path, std::string* error);
  // The answer to one command line (without its line end); runs the command in the UI thread.
  std::string Execute(const std::string& line);

 private:
  struct Client {
    int fd = -1;
    std::string pending;    // received, not yet a whole line
    bool overlong = false;  // the current line passed the limit and is being skipped
  };
  void Serve();
  // Reads what arrived; false when the connection ended.
  bool Receive(Client& client);

  DesktopState& m_State;
  CDesktop& m_Desktop;
  IFrontPanel* m_Panel;
  std::string m_Path;
  int m_Listen = -1;
  int m_Wake[2] = {-1, -1};
  std::vector<Client> m_Clients;
  std::thread m_Thread;
};

}  // namespace gui
