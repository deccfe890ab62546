// The slot interface: nine CCeSerial objects addressed by port index 0 .. 8. No locks: each
// port is opened, used and closed by one caller at a time.
#include <iterator>
#include <new>

#include "tvoSerial.h"

namespace {

constexpr unsigned kSlotCount = 9;
constexpr unsigned kVersion = 0x0101;

// Callers pass positions in these tables, not the values themselves: baud index 6 is 9600 and data
// bits index 3 is 8. The order is therefore part of the interface, and inserting an entry would
// shift the meaning of those after it.
constexpr EBaudrate kBaudRates[] = {eBaud110,   eBaud300,   eBaud600,   eBaud1200,  eBaud2400,  eBaud4800,  eBaud9600,
                                    eBaud14400, eBaud19200, eBaud38400, eBaud56000, eBaud57600, eBaud115200};
constexpr EDataBits kDataBits[] = {eDataBits5, eDataBits6, eDataBits7, eDataBits8};
constexpr EStopBits kStopBits[] = {eStopBits1, eStopBits15, eStopBits2};
constexpr EParity kParities[] = {eParityNone, eParityOdd, eParityEven, eParityMark, eParitySpace};
constexpr EDtrCon kDtrControls[] = {eDtrOff, eDtrOn, eDtrHandshake};
constexpr ERtsCon kRtsControls[] = {eRtsOff, eRtsOn, eRtsHandshake, eRtsToggle};

// Owns the objects: OpenSlot creates them and tvoSerialClose deletes them.
CCeSerial* g_Slots[kSlotCount] = {};

// The object of an occupied slot, or null for a bad index or an empty slot.
CCeSerial* Slot(unsigned port) { return port < kSlotCount ? g_Slots[port] : nullptr; }

int OpenSlot(unsigned port, unsigned baud, unsigned dataBits, unsigned stopBits, unsigned parity, unsigned dtr,
             unsigned rts) {
  // The checks run in this order, so a bad port index gives 44 even when other indexes are bad
  // too, and a bad setting gives 41 even on a busy slot. None of these refusals changes the slot.
  if (port >= kSlotCount) return 44;
  if (baud >= std::size(kBaudRates) || dataBits >= std::size(kDataBits) || stopBits >= std::size(kStopBits) ||
      parity >= std::size(kParities) || dtr >= std::size(kDtrControls) || rts >= std::size(kRtsControls))
    return 41;
  if (g_Slots[port] != nullptr) return 43;
  // The slot stays occupied also when the open fails, until tvoSerialClose empties it.
  g_Slots[port] = new (std::nothrow) CCeSerial;
  if (g_Slots[port] == nullptr) return 44;  // no memory: as a port that cannot be opened
  // Slot 0 becomes port 1. The table checks look at each index alone; a bad pairing, such as 1.5
  // stop bits with 8 data bits, is refused further down with 41 and leaves the slot occupied.
  return g_Slots[port]->tvoSerialOpen(static_cast<EPort>(port + 1), kBaudRates[baud], kDataBits[dataBits],
                                      kStopBits[stopBits], kParities[parity], kDtrControls[dtr], kRtsControls[rts]);
}

}  // namespace

// Index 3 selects 8 data bits; the zeros select 1 stop bit, no parity, and DTR and RTS off.
int tvoSerialOpen(unsigned port, unsigned baudIndex) { return OpenSlot(port, baudIndex, 3, 0, 0, 0, 0); }

int tvoSerialOpen1(unsigned port, unsigned baudIndex, unsigned dataBitsIndex, unsigned stopBitsIndex,
                   unsigned parityIndex) {
  return OpenSlot(port, baudIndex, dataBitsIndex, stopBitsIndex, parityIndex, 0, 0);
}

int tvoSerialOpen2(unsigned port, unsigned baudIndex, unsigned dataBitsIndex, unsigned stopBitsIndex,
                   unsigned parityIndex, unsigned dtrIndex, unsigned rtsIndex) {
  return OpenSlot(port, baudIndex, dataBitsIndex, stopBitsIndex, parityIndex, dtrIndex, rtsIndex);
}

int tvoSerialClose(unsigned port) {
  if (port >= kSlotCount) return 0;
  CCeSerial* serial = g_Slots[port];
  // An empty slot counts as closed and gives 1, unlike the class method, which gives 0 when
  // nothing was open. A slot whose open failed also gives 0, yet is emptied below.
  if (serial == nullptr) return 1;
  const int result = serial->tvoSerialClose();
  // A receive callback may close its own slot: the receive thread works on its own shared state,
  // not on this object, so deleting it here does not pull anything from under the thread.
  delete serial;
  g_Slots[port] = nullptr;
  return result;
}

int tvoSerialSendData(unsigned port, const unsigned char* data, uint32_t length) {
  CCeSerial* serial = Slot(port);
  return serial != nullptr ? serial->tvoSerialSendData(data, length) : 0;
}

uint32_t tvoSerialRcvData(unsigned port, unsigned char* buffer, uint32_t length, uint32_t timeoutMs, bool flush) {
  CCeSerial* serial = Slot(port);
  // Blocks the caller until the read ends, and stops a running receive thread first; that thread
  // has to be started again afterwards.
  return serial != nullptr ? serial->tvoSerialRcvData(buffer, length, timeoutMs, flush) : 0;
}

int tvoSerialRcvDataTread(unsigned port, uint32_t chunkLength, uint32_t timeoutMs, SerialRcvCallback callback,
                          void* context) {
  CCeSerial* serial = Slot(port);
  // The callback runs on the receive thread, so `context` must stay valid until that thread has
  // ended.
  return serial != nullptr ? serial->tvoSerialRcvDataTread(chunkLength, timeoutMs, callback, context) : 0;
}

int tvoSerialRxClear(unsigned port) {
  CCeSerial* serial = Slot(port);
  return serial != nullptr ? serial->tvoSerialRxClear() : 0;
}

unsigned tvoSerialGetVersion() { return kVersion; }
