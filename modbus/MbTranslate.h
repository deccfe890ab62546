// The server's transport: the RTU engine on one serial line, polled by the server thread.
#pragma once
#include <cstdint>

class CMbTranslate {
 public:
  // Opens and starts the line; 0 when the address, the port or its settings are refused.
  int Init(uint8_t slaveAddress, uint8_t port, uint32_t baudRate, uint8_t parity);
  // 1 when a good frame for this slave is ready: `pdu` points at its function code inside the
  // frame buffer. Otherwise polls the line (a silent line blocks about 50 ms) and gives 0.
  int Receive(uint8_t** pdu, uint16_t* length);
  // Queues the reply built in place of the request; it goes out during a following Receive.
  int Send(const uint8_t* pdu, uint16_t length);
  // Stops the engine and closes the line.
  int Exit();

 private:
  uint8_t m_SlaveAddress = 0;
};
