// A Modbus request PDU of any bytes: checked and answered in place, as the server does, from a
// data source with every record present.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FakeDataSource.h"
#include "MbDataSourceHolder.h"
#include "MbRequestHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FakeDataSource source;
  if (size < 1 || size > 253) return 0;  // a PDU: function code and at most 252 data bytes
  CMbDataSourceHolder::Instance().Set(&source);
  uint8_t frame[256] = {};
  std::memcpy(frame, data, size);
  CMbRequestHandler handler;
  uint8_t* reply = nullptr;
  uint16_t length = 0;
  if (MbProcessRequest(&handler, frame, static_cast<uint16_t>(size), &reply, &length) != 1) abort();
  if (reply != frame || length < 2 || length > 253 || (reply[0] != data[0] && reply[0] != (data[0] | 0x80))) abort();
  return 0;
}
