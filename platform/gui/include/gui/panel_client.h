// A client of the panel port (the harness of the end-to-end tests and the layer's own tests
// speak through it; scripts/panel.py is the one for people).
#pragma once
#include <string>

namespace gui {

class CPanelClient {
 public:
  CPanelClient() = default;
  ~CPanelClient();
  CPanelClient(const CPanelClient&) = delete;
  CPanelClient& operator=(const CPanelClient&) = delete;

  // Connects to the socket at `path`; false when nobody listens there.
  bool Connect(const std::string& path);
  void Close();
  // Sends one command line and returns the answer line (without its line end): "ok",
  // "ok <value>" or "error <reason>"; "" when the port closed or `timeoutMs` passed first.
  std::string Command(const std::string& line, int timeoutMs);
  // The next line of an answer that has more than one (a port that answers with a count line
  // and then that many lines); "" as for Command.
  std::string ReadLine(int timeoutMs);

 private:
  int m_Fd = -1;
  std::string m_Received;
};

}  // namespace gui
