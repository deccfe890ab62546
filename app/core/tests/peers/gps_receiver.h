// A GPS receiver behind a socat pty pair: the serial library's port "COMn" of a device folder is
// one end, the receiver writes a sentence into the other end every 20 ms until it ends (an
// empty sentence: a receiver that stays silent); sentences that find the line full are dropped.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "socat_pair.h"
#include "temp_folder.h"

class GpsReceiver {
 public:
  GpsReceiver() = default;
  ~GpsReceiver();
  GpsReceiver(const GpsReceiver&) = delete;
  GpsReceiver& operator=(const GpsReceiver&) = delete;

  // Maps port "COM<comNumber>" of serial.ini in `deviceDir` to the pair (a line appended, the
  // last one of a port counts) and starts writing.
  bool Start(const std::string& deviceDir, unsigned comNumber, const std::string& sentence);
  // Line speed of the serial library's end.
  uint32_t PortSpeed() const;

 private:
  const TempFolder m_Folder{"kx-gps-"};
  SocatPair m_Socat;
  std::string m_Port;
  int m_Fd = -1;
  std::atomic<bool> m_Stop{false};
  std::thread m_Writer;
};
