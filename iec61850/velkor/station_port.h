// The station port: a local stream socket on which each text line is one request of a station
// (see station_commands.h) and each answer ends with a line break. Connections are served one
// after the other by the port's thread; `execute` runs a line and returns its answer.
#pragma once
#include <functional>
#include <string>
#include <thread>

class CStationPort {
 public:
  using Execute = std::function<std::string(const std::string& line)>;

  CStationPort() = default;
  ~CStationPort() { Close(); }
  CStationPort(const CStationPort&) = delete;
  CStationPort& operator=(const CStationPort&) = delete;

  // Listens at `path` (an old socket there is replaced). False with the reason logged.
  bool Open(const std::string& path, Execute execute);
  // Ends the connection in hand and the thread, and removes the socket.
  void Close();

 private:
  void Run();
  void Serve(int client);

  std::string m_Path;
  Execute m_Execute;
  int m_Listen = -1;
  int m_Wake[2] = {-1, -1};  // written by Close to end the thread's waits
  std::thread m_Thread;
};
