#include "MbPduParser.h"

#include <cstring>

#include "MbDataMap.h"

namespace {

constexpr uint16_t kRequestLength = 5;  // function code, address, quantity
constexpr uint8_t kMaxByteCount = 251;

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

int CMbPduParser::Encode(const MbResult& result, uint8_t* reply, uint16_t* length) {
  if (result.byteCount > kMaxByteCount) return -1;
  reply[(*length)++] = result.byteCount;
  if (result.byteCount > 0) std::memcpy(reply + *length, result.data, result.byteCount);
  *length = static_cast<uint16_t>(*length + result.byteCount);
  return 0;
}

int CMbRdCoilParser::Parse(const uint8_t* pdu, uint16_t length, MbRequest* request) {
  if (length != kRequestLength) return eMbIllegalDataValue;
  const uint16_t start = Word(pdu + 1), count = Word(pdu + 3);
  if (count == 0 || count > kMbCoilCount) return eMbIllegalDataValue;
  if (start + count > kMbCoilCount) return eMbIllegalDataAddress;
  request->start = start;
  request->count = count;
  return 0;
}

int CMbRdSoeParser::Parse(const uint8_t* pdu, uint16_t length, MbRequest* request) {
  if (length != kRequestLength) return eMbIllegalDataValue;
  const uint16_t quantity = Word(pdu + 3);
  request->soeCountRequest = Word(pdu + 1) == kMbSoeCountAddress && quantity == kMbSoeCountQuantity;
  if (request->soeCountRequest) return 0;
  const uint8_t first = pdu[1], records = pdu[2];
  if (records != 1) return eMbIllegalDataValue;
  if (first + records > kMbSoeRecordLimit) return eMbIllegalDataAddress;
  if (quantity != kMbSoeRecordBits * records) return eMbIllegalDataAddress;
  request->firstRecord = first;
  request->recordCount = records;
  request->quantity = quantity;
  return 0;
}

int CMbRdInputRegParser::Parse(const uint8_t* pdu, uint16_t length, MbRequest* request) {
  if (length != kRequestLength) return eMbIllegalDataValue;
  const uint16_t start = Word(pdu + 1), count = Word(pdu + 3);
  if (count < 2 || count > kMbMaxRegisters || count % 2 != 0) return eMbIllegalDataValue;
  if (start % 2 != 0 || start < kMbFirstRegister || start + count > kMbRegisterEnd) return eMbIllegalDataAddress;
  request->start = start;
  request->count = count;
  return 0;
}
