// A local stream socket that takes one request per line and answers each with one text (which
// may hold several lines) and a line end. One thread serves every connection and never waits on
// a client: answers a client does not take wait in its own buffer and hold back its next lines.
// The handler runs in that thread, one line at a time, in the order the lines arrive.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace lineport {

struct Limits {
  size_t maxClients = 8;  // connections served at once; the next one is refused with kRefusal
  size_t maxLine = 4096;  // a longer line is answered kLineTooLong and skipped
  int stallMs = 10000;    // a client that takes no byte of its waiting answers for this long is dropped
  int idleMs = 0;         // a client that sends nothing for this long is closed; 0: never
};

inline constexpr const char* kRefusal = "error too many connections";
inline constexpr const char* kLineTooLong = "error line too long";

class CLineServer {
 public:
  // The answer to one line (given without its line end, a CR before the LF removed).
  using Handler = std::function<std::string(const std::string& line)>;
  // What the server says about its clients (refusals, drops), one text without line end.
  using Logger = std::function<void(const std::string& text)>;

  CLineServer() = default;
  ~CLineServer() { Close(); }
  CLineServer(const CLineServer&) = delete;
  CLineServer& operator=(const CLineServer&) = delete;

  // Binds the socket at `path` with mode 0600 (a socket left there by an earlier run is
  // replaced, any other file makes the call fail) and starts serving. False with the reason in
  // `error`.
  bool Open(const std::string& path, const Limits& limits, Handler handler, Logger log, std::string* error);
  // Ends the thread and the connections, and removes the socket.
  void Close();

 private:
  using Clock = std::chrono::steady_clock;
  struct Client {
    int fd = -1;
    std::string in;           // received, not yet run
    bool overlong = false;    // the rest of a line past the limit is being skipped
    bool ended = false;       // the client sent its end: closed once its answers are out
    std::string out;          // answers the client has not taken yet
    Clock::time_point heard;  // last bytes received
    Clock::time_point taken;  // last bytes of `out` taken, or when `out` filled
  };

  void Serve();
  void Accept(Clock::time_point now);
  // One round of a client; false when it is to be closed.
  bool Step(Client& client, short revents, Clock::time_point now);
  // Runs the client's whole lines while its answers are taken at once; false when the
  // connection failed.
  bool RunLines(Client& client, Clock::time_point now);
  // Sends what the client takes without waiting; false when the connection failed.
  static bool Flush(Client& client, Clock::time_point now);
  // When the client's time-out falls due; max() when none runs.
  Clock::time_point Deadline(const Client& client) const;

  std::string m_Path;
  Limits m_Limits;
  Handler m_Handler;
  Logger m_Log;
  int m_Listen = -1;
  int m_Wake[2] = {-1, -1};  // written by Close to end the thread's wait
  std::vector<Client> m_Clients;
  size_t m_Refused = 0;  // connections refused since the port was last below its bound
  std::thread m_Thread;
};

}  // namespace lineport
