// socat relaying between two linked ptys reachable at two paths: a serial line between two
// ports, or between a port and a peer. Link the test with kxce_test_support to include it.
#pragma once
#include <string>

#include "test_process.h"

class SocatPair {
 public:
  // Starts socat; its log goes to "<first>.log". Ready once both ends exist and socat relays
  // (waits at most 10 s); false with the log in Log() otherwise.
  bool Start(const std::string& first, const std::string& second) {
    return m_Socat.Start({"socat", "-d", "-d", "pty,raw,echo=0,link=" + first, "pty,raw,echo=0,link=" + second},
                         first + ".log") &&
           m_Socat.WaitForLine("starting data transfer loop", 10000);
  }
  std::string Log() const { return m_Socat.Output(); }
  void Stop() { m_Socat.Stop(); }

 private:
  TestProcess m_Socat;
};
