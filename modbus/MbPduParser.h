// Request checking and reply encoding of the served function codes. Process-wide single
// instances; one request is handled at a time.
#pragma once
#include <cstdint>

// Modbus exception codes.
enum MbException : uint8_t { eMbIllegalFunction = 1, eMbIllegalDataAddress = 2, eMbIllegalDataValue = 3 };

// A checked request: coils and input registers use start and count; SOE requests use the
// record fields.
struct MbRequest {
  uint16_t start = 0;
  uint16_t count = 0;
  bool soeCountRequest = false;
  uint8_t firstRecord = 0;
  uint8_t recordCount = 0;
  uint16_t quantity = 0;
};

// Reply data: byte count and the bytes (in the process-wide result buffer).
struct MbResult {
  uint8_t byteCount = 0;
  const uint8_t* data = nullptr;
};

class CMbPduParser {
 public:
  virtual ~CMbPduParser() = default;
  // 0, or the exception code for the request.
  virtual int Parse(const uint8_t* pdu, uint16_t length, MbRequest* request) { return 0; }
  // Appends the byte count and the data to `reply`; -1 (nothing appended) above 251 bytes.
  virtual int Encode(const MbResult& result, uint8_t* reply, uint16_t* length);
};

class CMbRdCoilParser : public CMbPduParser {
 public:
  int Parse(const uint8_t* pdu, uint16_t length, MbRequest* request) override;
};

class CMbRdSoeParser : public CMbPduParser {
 public:
  int Parse(const uint8_t* pdu, uint16_t length, MbRequest* request) override;
};

class CMbRdInputRegParser : public CMbPduParser {
 public:
  int Parse(const uint8_t* pdu, uint16_t length, MbRequest* request) override;
};
