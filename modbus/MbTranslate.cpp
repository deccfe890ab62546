/*
 * Turns engine events into whole requests for the server loop and passes replies back, dropping
 * frames for other addresses, broadcast included.
 */
#include "MbTranslate.h"

#include "MbPort.h"
#include "MbRtu.h"

int CMbTranslate::Init(uint8_t slaveAddress, uint8_t port, uint32_t baudRate, uint8_t parity) {
  m_SlaveAddress = slaveAddress;
  if (eMBInit(kMbModeRtu, slaveAddress, port, baudRate, parity) != eMbNoError) return 0;
  return MbEnable() == eMbNoError ? 1 : 0;
}

int CMbTranslate::Receive(uint8_t** pdu, uint16_t* length) {
  MbEvent event;
  // Ready and sent events are consumed here and count as no request.
  if (!MbPortEventGet(&event) || event != eMbEventFrameReceived) return 0;
  uint8_t address;
  if (MbRtuReceive(&address, pdu, length) != eMbNoError) return 0;
  return address == m_SlaveAddress ? 1 : 0;
}

int CMbTranslate::Send(const uint8_t* pdu, uint16_t length) {
  return MbRtuSend(m_SlaveAddress, pdu, length) == eMbNoError ? 1 : 0;
}

int CMbTranslate::Exit() {
  MbRtuStop();
  MbPortClose();
  return 1;
}
