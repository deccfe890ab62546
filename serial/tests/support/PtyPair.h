// Test peer for the serial library: a pty pair whose slave side a test maps to a COM port
// through serial.ini in its temporary device folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes serial.ini of a device folder.
void WriteSerialIni(const std::string& deviceDir, const std::string& text);

class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& SlavePath() const { return m_SlavePath; }
  int Slave() const { return m_Slave; }
  // Writes all bytes into the line from the peer's side.
  void PeerWrite(const std::vector<unsigned char>& bytes);
  void PeerWrite(const std::string& text) { PeerWrite(std::vector<unsigned char>(text.begin(), text.end())); }
  // Reads what the port sent until `count` bytes arrived or `timeoutMs` passed.
  std::vector<unsigned char> PeerRead(size_t count, int timeoutMs = 5000);
  // Hangs the line up (closes the peer's side).
  void HangUp();
  // True when the port side has input pending (without consuming it).
  bool SlaveReadable(int timeoutMs = 5000) const;
  // True when the port side's input has been taken (by a reader of the port) within the time.
  bool SlaveDrained(int timeoutMs = 5000) const;

 private:
  int m_Master = -1;
  int m_Slave = -1;
  std::string m_SlavePath;
};

// Baud rate set on a tty (termios2, any value).
uint32_t TtySpeed(int fd);
