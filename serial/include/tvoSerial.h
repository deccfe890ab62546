// tvoSerial: serial ports "COM1:" .. "COM9:" as the class CCeSerial and as plain functions over
// nine port slots (index 0 .. 8 is port 1 .. 9).
//
// Results of the open calls: 0 success; 41 a parameter out of range or the port refused the line
// settings; 42 the port refused the time-outs (never here: this library keeps them itself);
// 43 port already open (slot busy); 44 the device cannot be opened, is in use, or is no tty (slot
// index above 8, or no memory for the slot's object).
//
// Port n is the Linux tty named by the line "COMn=<absolute path>" of serial.ini in the device
// folder, or /dev/ttyS<n-1> when the file has no such line.
#pragma once
#include <cstdint>
#include <memory>

#define TVOSERIAL_API __attribute__((visibility("default")))

// Chunk handed to the receive callback, on the port's receive thread.
using SerialRcvCallback = void (*)(void* context, unsigned char* data, unsigned long length);

enum EPort : uint32_t { ePort1 = 1, ePort2, ePort3, ePort4, ePort5, ePort6, ePort7, ePort8, ePort9 };

// The baud rate itself; any value from 110 to 115200 is accepted.
enum EBaudrate : uint32_t {
  eBaud110 = 110,
  eBaud300 = 300,
  eBaud600 = 600,
  eBaud1200 = 1200,
  eBaud2400 = 2400,
  eBaud4800 = 4800,
  eBaud9600 = 9600,
  eBaud14400 = 14400,
  eBaud19200 = 19200,
  eBaud38400 = 38400,
  eBaud56000 = 56000,
  eBaud57600 = 57600,
  eBaud115200 = 115200
};

enum EDataBits : uint32_t { eDataBits5 = 5, eDataBits6 = 6, eDataBits7 = 7, eDataBits8 = 8 };
// 1.5 stop bits exist only with 5 data bits, 2 stop bits only with 6 .. 8 data bits.
enum EStopBits : uint32_t { eStopBits1 = 0, eStopBits15 = 1, eStopBits2 = 2 };
enum EParity : uint32_t { eParityNone = 0, eParityOdd, eParityEven, eParityMark, eParitySpace };
enum EDtrCon : uint32_t { eDtrOff = 0, eDtrOn, eDtrHandshake };
enum ERtsCon : uint32_t { eRtsOff = 0, eRtsOn, eRtsHandshake, eRtsToggle };

// Line settings as last applied to the port. The line is always raw binary; DSR output flow
// control and the DTR handshake have no Linux counterpart (DTR is then held on).
struct SerialLineSettings {
  uint32_t baudRate = 0;
  uint32_t byteSize = 8;
  uint32_t parity = eParityNone;
  uint32_t stopBits = eStopBits1;
  uint32_t dtrControl = eDtrOff;
  uint32_t rtsControl = eRtsOff;
  bool parityCheck = false;
  bool outxCtsFlow = false;
  bool txContinueOnXoff = false;
  bool outX = false;
  bool inX = false;
};

class TVOSERIAL_API CCeSerial {
 public:
  CCeSerial();
  // A copy shares the open port and its receive thread; closing either closes it for both.
  CCeSerial(const CCeSerial& other);
  CCeSerial& operator=(const CCeSerial& other);
  virtual ~CCeSerial();

  int tvoSerialOpen(EPort port, EBaudrate baud);
  int tvoSerialOpen(EPort port, EBaudrate baud, EDataBits dataBits, EStopBits stopBits, EParity parity);
  int tvoSerialOpen(EPort port, EBaudrate baud, EDataBits dataBits, EStopBits stopBits, EParity parity, EDtrCon dtr,
                    ERtsCon rts);
  // 1 when a port was open and has been closed, 0 when none was open.
  int tvoSerialClose();
  // 1 when the write was issued; 0 for null data, length 0 or a closed port.
  int tvoSerialSendData(const unsigned char* data, uint32_t length);
  // Bytes read (at most 1024); returns when `length` bytes arrived, when no byte followed the
  // previous one within `timeoutMs` (at least 10), or after length x 1 ms + timeoutMs.
  uint32_t tvoSerialRcvData(unsigned char* buffer, uint32_t length, uint32_t timeoutMs, bool flush);
  // Starts the receive thread: reads of up to `chunkLength` (at most 1024) bytes, each chunk
  // handed to `callback`. 1 when it runs; 0 for chunk length 0, null callback, closed port or a
  // thread already running.
  int tvoSerialRcvDataTread(uint32_t chunkLength, uint32_t timeoutMs, SerialRcvCallback callback, void* context);
  // Discards the pending input; 1, or 0 when the port is closed.
  int tvoSerialRxClear();

 private:
  struct Port;
  struct Receiver;

  int tvoSerialSetCom(EBaudrate baud, EDataBits dataBits, EStopBits stopBits, EParity parity, EDtrCon dtr, ERtsCon rts);
  static void tvoSerialComRcvTread(std::shared_ptr<Receiver> receiver);
  void StopReceiveThread();
  bool IsOpen() const;

  SerialLineSettings m_LineSettings;
  std::shared_ptr<Port> m_Port;  // null until opened; shared with copies (descriptor, time-outs, thread)
};

extern "C" {
TVOSERIAL_API int tvoSerialOpen(unsigned port, unsigned baudIndex);
TVOSERIAL_API int tvoSerialOpen1(unsigned port, unsigned baudIndex, unsigned dataBitsIndex, unsigned stopBitsIndex,
                                 unsigned parityIndex);
TVOSERIAL_API int tvoSerialOpen2(unsigned port, unsigned baudIndex, unsigned dataBitsIndex, unsigned stopBitsIndex,
                                 unsigned parityIndex, unsigned dtrIndex, unsigned rtsIndex);
TVOSERIAL_API int tvoSerialClose(unsigned port);
TVOSERIAL_API int tvoSerialSendData(unsigned port, const unsigned char* data, uint32_t length);
TVOSERIAL_API uint32_t tvoSerialRcvData(unsigned port, unsigned char* buffer, uint32_t length, uint32_t timeoutMs,
                                        bool flush);
TVOSERIAL_API int tvoSerialRcvDataTread(unsigned port, uint32_t chunkLength, uint32_t timeoutMs,
                                        SerialRcvCallback callback, void* context);
TVOSERIAL_API int tvoSerialRxClear(unsigned port);
TVOSERIAL_API unsigned tvoSerialGetVersion();
}
