// SNTP client: one request to a time server and the local clock offset from its reply.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/ntp_time.h"

struct SntpServerResponse {
  CNtpTime originateTime;       // T1: our transmit time, echoed by the server
  CNtpTime receiveTime;         // T2: the request's arrival at the server
  CNtpTime transmitTime;        // T3: the reply's departure from the server
  CNtpTime destinationTime;     // T4: the reply's arrival here
  double localClockOffset = 0;  // seconds to add to the local clock
};

// The response to a request sent at `sent`, from `size` bytes that arrived at `arrived`. Only a
// synchronised server (leap indicator not 3, stratum 1-15) answering that request (mode 4,
// originate time = `sent`) with a transmit time counts; false, and `response` untouched, for
// anything else.
bool ReadSntpReply(const uint8_t* reply, int size, CNtpTime sent, CNtpTime arrived, SntpServerResponse* response);

class CSntpClient {
 public:
  void SetTimeout(uint32_t ms) { m_Timeout = ms; }
  // 1 and the response from a synchronised server answering our request; 0 otherwise, with
  // the error in GetLastError (ETIMEDOUT when no valid reply came within the time-out).
  int GetServerTime(std::string_view server, uint16_t port, SntpServerResponse* response);
  int GetLastError() const { return m_LastError; }

 private:
  uint32_t m_Timeout = 1000;
  int m_LastError = 0;
};
