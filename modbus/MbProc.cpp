/*
 * Answers parsed coil, SOE and input register requests with data read from the attached source.
 * The results point into one shared buffer, so a reply has to be encoded before the next request
 * is processed. Coil and register reads ignore the source's return codes and succeed, while a
 * failed SOE read gives -1.
 */
#include "MbProc.h"

#include <ce/debug.h>

#include <cstring>

#include "MbDataMap.h"
#include "MbDataSourceHolder.h"

namespace {

// Shared by the three codes; large enough for the biggest reply (31 values).
uint8_t g_ResultBuffer[256];

CMbDataSourceHolder& Source() { return CMbDataSourceHolder::Instance(); }

// The field has the host's byte order, so its low byte is taken by value, not by position: 0x4485
// gives 0x85.
uint8_t LowByteOfField(const unsigned char* record, size_t offset) {
  uint16_t field;
  std::memcpy(&field, record + offset, sizeof field);
  return static_cast<uint8_t>(field & 0xFF);
}

}  // namespace

int CMbRdCoilProc::GetProcResponse(const MbRequest& request, MbResult* result) {
  unsigned char bits[kMbCoilCount] = {};
  for (uint16_t k = 0; k < request.count; ++k) Source().GetBit(request.start + k, &bits[k]);
  const uint8_t bytes = static_cast<uint8_t>((request.count + 7) / 8);
  // The bits are ORed in below, so the bytes of an earlier reply must be cleared first.
  std::memset(g_ResultBuffer, 0, bytes);
  for (uint16_t k = 0; k < request.count; ++k) {
    // Just the value 1 counts as set. Offset 10 from the start goes to byte 1, bit 2.
    if (bits[k] == 1) g_ResultBuffer[k / 8] |= static_cast<uint8_t>(1u << (k % 8));
  }
  result->byteCount = bytes;
  result->data = g_ResultBuffer;
  return 0;
}

int CMbRdSoeProc::GetProcResponse(const MbRequest& request, MbResult* result) {
  result->data = g_ResultBuffer;
  if (request.soeCountRequest) {
    const int count = Source().GetSoeCount();
    // Sent high byte first: 50 gives 00 32, and a negative count gives FF FF.
    const uint16_t value = count < 0 ? 0xFFFF : static_cast<uint16_t>(count);
    g_ResultBuffer[0] = static_cast<uint8_t>(value >> 8);
    g_ResultBuffer[1] = static_cast<uint8_t>(value & 0xFF);
    result->byteCount = 2;
    return 0;
  }
  // A failed read replies with no bytes, never with the bytes of an earlier reply.
  result->byteCount = 0;
  if (!GetSoeData(request.firstRecord, request.recordCount, g_ResultBuffer, result)) {
    ce::DebugOutput("CMbRdSoeProc::GetProcResponse() GetSoeData() Failed\n");
    return -1;
  }
  return 0;
}

int CMbRdSoeProc::GetSoeData(uint8_t first, uint8_t count, uint8_t* buffer, MbResult* result) {
  const int available = static_cast<uint16_t>(Source().GetSoeCount());
  // Computed in int, so a first record past the end leaves negative room and is refused: record 12
  // of 10 gives -2.
  if (count > available - first) return 0;
  result->byteCount = 0;
  for (uint8_t i = 0; i < count; ++i) {
    unsigned char record[kMbSoeRecordSize] = {};
    if (!Source().GetSoeRecord(first + i, record)) return 0;
    uint8_t* out = buffer + result->byteCount;
    std::memcpy(out, record, 8);
    out[8] = LowByteOfField(record, 14);
    out[9] = LowByteOfField(record, 12);
    out[10] = record[16];
    result->byteCount = static_cast<uint8_t>(result->byteCount + kMbSoeReplyBytes);
  }
  return 1;
}

int CMbRdInputRegProc::GetProcResponse(const MbRequest& request, MbResult* result) {
  // A value spans two registers: 62 registers beginning 62 past the first one are values 31 to 61.
  const int first = (request.start - kMbFirstRegister) / 2, count = request.count / 2;
  for (int i = 0; i < count; ++i) {
    uint32_t value = 0;
    Source().GetValue(first + i, &value);
    std::memcpy(g_ResultBuffer + 4 * i, &value, sizeof value);
  }
  result->byteCount = static_cast<uint8_t>(4 * count);
  result->data = g_ResultBuffer;
  return 0;
}
