// A station on the plug-in's station port: one request line, one answer.
#pragma once
#include <string>
#include <vector>

class StationClient {
 public:
  // Connects to the port of the device folder's run folder.
  StationClient();
  ~StationClient();
  StationClient(const StationClient&) = delete;
  StationClient& operator=(const StationClient&) = delete;

  bool Connected() const { return m_Fd >= 0; }
  // The answer line (without its line break); empty when the port closed.
  std::string Ask(const std::string& line);
  // The reports sent since the last call, each "LD REF VALUE".
  std::vector<std::string> Reports();

 private:
  std::string ReadLine();
  int m_Fd = -1;
  std::string m_Pending;
};
