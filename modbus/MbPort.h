// Port layer of the Modbus RTU engine: the serial line, the t3.5 timer, the event mailbox and
// logging. Process-wide state, used by one server thread at a time; no lock.
#pragma once
#include <cstdint>

// Serial line. One 256-byte buffer serves both directions (half duplex).
bool MbPortSerialInit(uint8_t port, uint32_t baudRate, uint8_t dataBits, uint8_t parity);
// Read interval time-out (silence that ends a read); a read with nothing waits at most 50 ms.
bool MbPortSerialSetTimeout(uint32_t ms);
void MbPortSerialEnable(bool receive, bool transmit);
// Reads what the line has, feeding each byte to the RTU receiver (bytes after a silence that
// ended a frame wait in the driver until that frame is taken), then writes a pending reply.
bool MbPortSerialPoll();
void MbPortSerialGetByte(uint8_t* byte);
void MbPortSerialPutByte(uint8_t byte);
void MbPortClose();

// t3.5 timer, in units of 50 us (kept in whole milliseconds, at least 1).
uint32_t MbPortT35Milliseconds(uint16_t units);
bool MbPortTimersInit(uint16_t units);
void MbPortTimersEnable();
void MbPortTimersDisable();
// Runs the t3.5 expiry when the time-out has passed; true when it did.
bool MbPortTimerPoll();
// Millisecond tick source of the timer; nullptr restores the system tick count.
using MbTickSource = uint32_t (*)();
void MbPortSetTickSource(MbTickSource source);

// Event mailbox: one pending event; a new one replaces an unread one.
enum MbEvent : uint8_t { eMbEventReady = 0, eMbEventFrameReceived = 1, eMbEventFrameSent = 3 };
bool MbPortEventInit();
bool MbPortEventPost(MbEvent event);
// Hands out the pending event; with none pending polls the line and the timer and gives false.
bool MbPortEventGet(MbEvent* event);

// Log line "<LEVEL>: <module>: <message>"; level 0 to the debug output, others to stderr.
enum MbLogLevel { eMbLogDebug = 0, eMbLogInfo, eMbLogWarn, eMbLogError };
void MbPortLog(MbLogLevel level, const char* module, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The system's text for an errno value ("internal error" when it has none), kept as the last
// error text.
const char* MbErrorText(int code);
