// Record-body layout inside the body buffer (PQAlloc) and the processors that pass the finished
// body to the stream: a plain copy or a zlib deflate, both keeping the Adler-32 checksum.
#pragma once
#include "pqdif_types.h"

class PQDIF_StreamIO;

// Hands out space from a buffer it does not own or free. Blocks are never returned singly, and
// pointers into them last as long as the caller's buffer.
class PQAlloc {
 public:
  PQAlloc(uint8_t* buffer, UINT4 capacity) : m_pBuffer(buffer), m_Capacity(capacity) {}

  uint8_t* Alloc(UINT4 n);
  uint8_t* AllocAt(UINT4 n, UINT4* position);
  uint8_t* AllocCollection(UINT4 count, UINT4* position, UINT4* blockSize);
  uint8_t* WriteCollectionEntry(UINT4 count, UINT4* position, UINT4* blockSize, const GUID& tag, uint8_t* entry);
  bool WriteScalarEntry(UINT4 physicalType, const uint8_t value[16], UINT4* position, UINT4* blockSize, const GUID& tag,
                        uint8_t* entry);
  bool WriteVectorEntry(UINT4 physicalType, UINT4 count, const uint8_t* values, UINT4* position, UINT4* blockSize,
                        const GUID& tag, uint8_t* entry);
  uint8_t* GetBuffer() { return m_pBuffer; }
  UINT4 GetSize() const { return m_Size; }

  INT4 WriteListToStream(PQDIF_StreamIO* stream);
  INT4 WriteDataToStreamNoAlg(PQDIF_StreamIO* stream);

 private:
  UINT4 m_Size = 0;
  UINT4 m_EndPos = 0;
  // Added to each reported position. It stays 0 here, so positions count from the start of the
  // buffer.
  UINT4 m_BasePos = 0;
  uint8_t* m_pBuffer;
  UINT4 m_Offset = 0;
  UINT4 m_Capacity;
};

// Base of the processors. SetStream() must come before Encode() or Decode(), which use m_pStream
// without a check.
class PQDIF_Processor {
 public:
  virtual ~PQDIF_Processor() = default;
  virtual UINT4 GetChecksum() { return m_Checksum; }
  virtual bool SetStream(PQDIF_StreamIO* stream) {
    m_pStream = stream;
    return true;
  }
  virtual bool Encode() = 0;
  virtual bool Decode() = 0;
  virtual UINT4 ResetChecksum();

 protected:
  PQDIF_StreamIO* m_pStream = nullptr;
  // Running Adler-32 value; 1 is the value for no data, and successive blocks add to it until
  // ResetChecksum().
  UINT4 m_Checksum = 1;
};

class PQDIF_ProcessorNone : public PQDIF_Processor {
 public:
  bool Encode() override;
  // A plain copy is the same in both directions, so decoding also updates the checksum.
  bool Decode() override { return Encode(); }
};

class PQDIF_ProcessorZlib : public PQDIF_Processor {
 public:
  bool Encode() override;
  bool Decode() override;
};
