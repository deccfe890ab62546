// Modbus RTU engine: frame assembly with the t3.5 silence, CRC check, reply framing.
// Process-wide state, used by one server thread at a time; no lock.
#pragma once
#include <cstdint>

// Engine error codes.
enum MbErrorCode { eMbNoError = 0, eMbInvalidArgument = 2, eMbPortError = 3, eMbIoError = 5, eMbIllegalState = 6 };

constexpr uint8_t kMbModeRtu = 0;

// Opens the line for `slaveAddress` (1..247) in RTU mode; the engine is then disabled.
MbErrorCode eMBInit(uint8_t mode, uint8_t slaveAddress, uint8_t port, uint32_t baudRate, uint8_t parity);
// Starts reception; eMbIllegalState unless the engine is disabled.
MbErrorCode MbEnable();

// t3.5 in units of 50 us for a baud rate.
uint16_t MbRtuT35Units(uint32_t baudRate);
MbErrorCode MbRtuInit(uint8_t slaveAddress, uint8_t port, uint32_t baudRate, uint8_t parity);
void MbRtuStart();
void MbRtuStop();
// The frame last received: its address, its PDU (inside the frame buffer) and the PDU length.
MbErrorCode MbRtuReceive(uint8_t* address, uint8_t** pdu, uint16_t* length);
// Queues a reply whose PDU lies in the frame buffer one byte after its start.
MbErrorCode MbRtuSend(uint8_t address, const uint8_t* pdu, uint16_t length);
void MbRtuReceiveByte();
void MbRtuTransmitByte();
void MbRtuT35Expired();

// CRC-16 of Modbus RTU (0xA001 reflected, start 0xFFFF).
uint16_t MbCrc16(const uint8_t* data, uint16_t length);
