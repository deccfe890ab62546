/*
 * Runs the receive and transmit state machines around one shared frame buffer. Received bytes fill
 * the buffer and restart the t3.5 timer; its expiry posts a frame event, after which MbRtuReceive
 * checks the CRC and hands out the PDU in place. The reply is built over that PDU, MbRtuSend
 * frames it, and MbRtuTransmitByte sends it byte by byte. MbRtuStop leaves the engine state
 * enabled, so a restart has to go through eMBInit before MbEnable.
 */
#include "MbRtu.h"

#include <ce/debug.h>

#include <cstdio>

#include "MbPort.h"

namespace {

constexpr uint16_t kFrameSize = 256;
constexpr uint16_t kFrameMin = 4;

enum EngineState { eNotInitialised, eDisabled, eEnabled };
enum ReceiveState { eRxInit = 0, eRxIdle = 1, eRxReceiving = 2, eRxError = 3 };
enum TransmitState { eTxIdle = 0, eTxTransmitting = 1 };

struct Engine {
  uint8_t slaveAddress = 0;
  EngineState state = eNotInitialised;
};
Engine g_Engine;

struct Rtu {
  uint8_t frame[kFrameSize] = {};
  uint16_t received = 0;
  ReceiveState receiveState = eRxInit;
  TransmitState transmitState = eTxIdle;
  const uint8_t* sendPos = nullptr;
  uint16_t sendLeft = 0;
};
Rtu g_Rtu;

}  // namespace

MbErrorCode eMBInit(uint8_t mode, uint8_t slaveAddress, uint8_t port, uint32_t baudRate, uint8_t parity) {
  if (slaveAddress < 1 || slaveAddress > 247) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "eMBInit() Invaild SlaveAddr, Must 1<=SlaveAddr<=247, SlaveAddr: %d, Port: %d, Baudrate: %u\n",
                  slaveAddress, port, baudRate);
    ce::DebugOutput(text);
    return eMbInvalidArgument;
  }
  g_Engine.slaveAddress = slaveAddress;
  if (mode != kMbModeRtu) return eMbInvalidArgument;
  const MbErrorCode rc = MbRtuInit(slaveAddress, port, baudRate, parity);
  if (rc != eMbNoError) return rc;
  // Drops an event left over from an earlier run.
  MbPortEventInit();
  g_Engine.state = eDisabled;
  return eMbNoError;
}

MbErrorCode MbEnable() {
  if (g_Engine.state != eDisabled) return eMbIllegalState;
  MbRtuStart();
  g_Engine.state = eEnabled;
  return eMbNoError;
}

// This is 3.5 characters of 11 bits in 50 us units, or 770000 / baud: 9600 gives 80, which is 4
// ms. Above 19200 baud a fixed 35 units (1.75 ms) is used. The caller must keep 0 out, as
// MbRtuInit does.
uint16_t MbRtuT35Units(uint32_t baudRate) {
  if (baudRate > 19200) return 35;
  return static_cast<uint16_t>(1540000u / (2u * baudRate));
}

MbErrorCode MbRtuInit(uint8_t slaveAddress, uint8_t port, uint32_t baudRate, uint8_t parity) {
  if (baudRate == 0 || !MbPortSerialInit(port, baudRate, 8, parity)) return eMbPortError;
  if (!MbPortTimersInit(MbRtuT35Units(baudRate))) {
    MbPortClose();
    return eMbPortError;
  }
  return eMbNoError;
}

void MbRtuStart() {
  // Bytes are discarded until a first t3.5 of silence, so reception cannot begin in the middle of
  // a frame.
  g_Rtu.receiveState = eRxInit;
  MbPortSerialEnable(true, false);
  MbPortTimersEnable();
}

void MbRtuStop() {
  MbPortSerialEnable(false, false);
  MbPortTimersDisable();
}

MbErrorCode MbRtuReceive(uint8_t* address, uint8_t** pdu, uint16_t* length) {
  // The CRC taken over a frame together with its own CRC, low byte first, is 0. The minimum of 4
  // bytes is address, function code and CRC.
  if (g_Rtu.received < kFrameMin || MbCrc16(g_Rtu.frame, g_Rtu.received) != 0) return eMbIoError;
  *address = g_Rtu.frame[0];
  *pdu = g_Rtu.frame + 1;
  *length = static_cast<uint16_t>(g_Rtu.received - 3);
  return eMbNoError;
}

MbErrorCode MbRtuSend(uint8_t address, const uint8_t* pdu, uint16_t length) {
  if (pdu != g_Rtu.frame + 1 || length > kFrameSize - 3) return eMbInvalidArgument;
  // Reception has moved on from the request and uses this same buffer, so the reply is given up.
  if (g_Rtu.receiveState != eRxIdle) return eMbIoError;
  g_Rtu.frame[0] = address;
  const uint16_t crc = MbCrc16(g_Rtu.frame, static_cast<uint16_t>(1 + length));
  g_Rtu.frame[1 + length] = static_cast<uint8_t>(crc & 0xFF);
  g_Rtu.frame[2 + length] = static_cast<uint8_t>(crc >> 8);
  g_Rtu.sendPos = g_Rtu.frame;
  g_Rtu.sendLeft = static_cast<uint16_t>(1 + length + 2);
  g_Rtu.transmitState = eTxTransmitting;
  MbPortSerialEnable(false, true);
  return eMbNoError;
}

void MbRtuReceiveByte() {
  uint8_t byte;
  MbPortSerialGetByte(&byte);
  switch (g_Rtu.receiveState) {
    case eRxInit:
    case eRxError: break;
    case eRxIdle:
      g_Rtu.frame[0] = byte;
      g_Rtu.received = 1;
      g_Rtu.receiveState = eRxReceiving;
      break;
    case eRxReceiving:
      // The 257th byte turns the frame into an error, and the next silence drops it whole.
      if (g_Rtu.received < kFrameSize) {
        g_Rtu.frame[g_Rtu.received++] = byte;
      } else {
        g_Rtu.receiveState = eRxError;
      }
      break;
  }
  // Restarted for discarded bytes too, so eRxInit and eRxError end after real silence on the line.
  MbPortTimersEnable();
}

void MbRtuTransmitByte() {
  if (g_Rtu.transmitState == eTxIdle) {
    MbPortSerialEnable(true, false);
    return;
  }
  if (g_Rtu.sendLeft > 0) {
    MbPortSerialPutByte(*g_Rtu.sendPos++);
    --g_Rtu.sendLeft;
    return;
  }
  // Reached one call after the last byte: an 8-byte frame takes nine calls.
  MbPortEventPost(eMbEventFrameSent);
  MbPortSerialEnable(true, false);
  g_Rtu.transmitState = eTxIdle;
}

void MbRtuT35Expired() {
  // An oversized frame (eRxError) posts nothing, yet the engine returns to idle and can take the
  // next frame.
  if (g_Rtu.receiveState == eRxInit) MbPortEventPost(eMbEventReady);
  if (g_Rtu.receiveState == eRxReceiving) MbPortEventPost(eMbEventFrameReceived);
  MbPortTimersDisable();
  g_Rtu.receiveState = eRxIdle;
}

uint16_t MbCrc16(const uint8_t* data, uint16_t length) {
  uint16_t crc = 0xFFFF;
  for (uint16_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}
