/*
 * Keeps a record's header as raw bytes and turns its tree of elements into a body written to a
 * stream. The tag, sizes, next position and checksum live only inside those bytes, while the file
 * position and main collection are held beside them. WriteBody needs the position, the header size
 * and a main collection to be set. It then puts the body size, next position and checksum into the
 * header bytes in memory, so WriteHeader has to come after it for the file to receive them. A main
 * collection goes back to the owner's object pool when it is replaced or the record is reset.
 */
#include "Record.h"

#include <cstring>

#include "BodyWriter.h"
#include "Control.h"
#include "Log.h"
#include "ObjectPool.h"
#include "Stream.h"

namespace {

// Byte offsets into m_Header. The signature fills bytes 0 to 15 and the tag 16 to 31, so the first
// four-byte number starts at 32.
constexpr UINT4 kOffTag = 16;
constexpr UINT4 kOffHeaderSize = 32;
constexpr UINT4 kOffBodySize = 36;
constexpr UINT4 kOffNext = 40;
constexpr UINT4 kOffChecksum = 44;
// Distance between neighbouring entries of one collection: entry 2 starts 2 * 28 = 56 bytes after
// entry 0.
constexpr UINT4 kEntryBytes = 28;

}  // namespace

// Joins four bytes, lowest first, whatever the machine's own byte order: hex 40 00 00 00 gives 64.
// Each byte is widened to unsigned before its shift, so the top byte never reaches the sign bit of
// an int.
UINT4 PQDIF_R_General::GetField(UINT4 offset) const {
  return static_cast<UINT4>(m_Header[offset]) | static_cast<UINT4>(m_Header[offset + 1]) << 8 |
         static_cast<UINT4>(m_Header[offset + 2]) << 16 | static_cast<UINT4>(m_Header[offset + 3]) << 24;
}

// Stores in the order GetField reads: 264, which is hex 108, becomes the bytes 08 01 00 00.
void PQDIF_R_General::SetField(UINT4 offset, UINT4 value) {
  for (int i = 0; i < 4; ++i) m_Header[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Drops the collection pointer without giving the collection back, so a record that still holds
// one needs Reset first. The body size, next position and checksum stay zero until they are set.
bool PQDIF_R_General::InitHeader() {
  std::memset(m_Header, 0, sizeof m_Header);
  std::memcpy(m_Header, &kRecordSignature, sizeof(GUID));
  std::memcpy(m_Header + kOffTag, &tagBlank, sizeof(GUID));
  SetField(kOffHeaderSize, kRecordHeaderBytes);
  m_Position = 0;
  m_pcollMain = nullptr;
  return true;
}

// Clears the pointer after the release, so a second call finds nothing to give back.
void PQDIF_R_General::GiveBackMain() {
  if (!m_pcollMain) return;
  GetOwner()->GetObjectPool()->ReleaseElementObject(m_pcollMain);
  m_pcollMain = nullptr;
}

bool PQDIF_R_General::Reset() {
  GiveBackMain();
  return true;
}

// A null argument is refused and the present collection stays in place. Otherwise the record takes
// over the new one and will release it to the pool later.
bool PQDIF_R_General::SetMainCollection(PQDIF_E_Collection* collection) {
  if (!collection) return false;
  GiveBackMain();
  m_pcollMain = collection;
  return true;
}

bool PQDIF_R_General::GetPosition(UINT4* position) {
  *position = m_Position;
  return true;
}
bool PQDIF_R_General::SetPosition(UINT4 position) {
  m_Position = position;
  return true;
}
bool PQDIF_R_General::GetTag(GUID* tag) {
  std::memcpy(tag, m_Header + kOffTag, sizeof(GUID));
  return true;
}
bool PQDIF_R_General::SetTag(const GUID& tag) {
  std::memcpy(m_Header + kOffTag, &tag, sizeof(GUID));
  return true;
}
bool PQDIF_R_General::GetSizes(UINT4* headerSize, UINT4* bodySize) {
  *headerSize = GetField(kOffHeaderSize);
  *bodySize = GetField(kOffBodySize);
  return true;
}
bool PQDIF_R_General::SetSizes(UINT4 headerSize, UINT4 bodySize) {
  SetField(kOffHeaderSize, headerSize);
  SetField(kOffBodySize, bodySize);
  return true;
}
bool PQDIF_R_General::GetChecksum(UINT4* checksum) {
  *checksum = GetField(kOffChecksum);
  return true;
}
bool PQDIF_R_General::SetChecksum(UINT4 checksum) {
  SetField(kOffChecksum, checksum);
  return true;
}
bool PQDIF_R_General::GetNextPos(UINT4* next) {
  *next = GetField(kOffNext);
  return true;
}
bool PQDIF_R_General::SetNextPos(UINT4 next) {
  SetField(kOffNext, next);
  return true;
}

// Seeks to the stored position first, because writing the body leaves the stream elsewhere.
bool PQDIF_R_General::WriteHeader(PQDIF_StreamIO* stream) {
  if (!stream->SeekPos(static_cast<INT4>(m_Position))) return false;
  UINT4 written = 0;
  return stream->WriteBlockForHeader(m_Header, kRecordHeaderBytes, &written);
}

// Reads from wherever the stream stands and takes that place as the record's position; it does not
// seek. The main collection is left alone.
bool PQDIF_R_General::ReadHeader(PQDIF_StreamIO* stream) {
  std::memset(m_Header, 0, sizeof m_Header);
  UINT4 position = 0;
  if (!stream->GetPos(&position)) return false;
  m_Position = position;
  UINT4 decoded = 0;
  const uint8_t* bytes = stream->ReadBlock(kRecordHeaderBytes, &decoded);
  // A short block at the end of the file is refused before the copy, which always takes 64 bytes.
  if (!bytes || decoded < kRecordHeaderBytes) return false;
  std::memcpy(m_Header, bytes, kRecordHeaderBytes);
  // The signature is checked after the copy, so on a mismatch the header bytes and position
  // already describe the rejected block.
  return std::memcmp(m_Header, &kRecordSignature, sizeof(GUID)) == 0;
}

// Lays the whole tree out in the buffer at allocPtr, then writes it right behind the header. The
// buffer must hold PQDObjectPool::kValueBufferBytes bytes. On failure the size, next position and
// checksum in the header keep their former values.
bool PQDIF_R_General::WriteBody(PQDIF_StreamIO* pstream, uint8_t* allocPtr, INT4 mode) {
  PQDIF_ASSERT(0 != allocPtr);
  PQDIF_ASSERT(0 != m_pcollMain);
  PQDIF_ASSERT(0 != pstream);
  // The checksum is read back after the write, so it has to start afresh here or it would carry
  // over earlier blocks.
  pstream->ResetChecksum();
  if (!pstream->SeekPos(static_cast<INT4>(m_Position + GetField(kOffHeaderSize)))) {
    PqdifLog("PQDIF_R_General::WriteBody() --> SeekPos Return Failed! \r\n");
    return false;
  }
  PQAlloc alloc(allocPtr, PQDObjectPool::kValueBufferBytes);
  UINT4 position = 0, blockSize = 0;
  uint8_t* aem = alloc.AllocCollection(static_cast<UINT4>(m_pcollMain->GetCount()), &position, &blockSize);
  if (!aem) {
    PqdifLog("PQDIF_R_General::WriteBody() --> aem NULL! \r\n");
    return false;
  }
  if (!BufferUpCollection(pstream, &alloc, m_pcollMain, aem)) {
    PqdifLog("PQDIF_R_General::WriteBody() --> BufferUpCollection Failed! \r\n");
    return false;
  }
  pstream->SetOutputBuffer(alloc.GetBuffer());
  // Starts as a failure value: a mode other than 0 or 1 writes nothing and ends in the error
  // branch below, as does a write of zero bytes.
  INT4 written = -1;
  if (mode == 1) written = alloc.WriteListToStream(pstream);
  else if (mode == 0) written = alloc.WriteDataToStreamNoAlg(pstream);
  if (written < 1) {
    PqdifLog("PQDIF_R_General::WriteBody() --> WriteListToStream Failed!\r\n");
    return false;
  }
  SetField(kOffBodySize, static_cast<UINT4>(written));
  // The next record is placed directly after this body: position 0, a 64-byte header and 200 bytes
  // written give 264.
  SetField(kOffNext, m_Position + GetField(kOffHeaderSize) + static_cast<UINT4>(written));
  SetField(kOffChecksum, pstream->GetChecksum());
  return true;
}

// Fills one entry for each child and calls itself for nested collections, passing the entry block
// just reserved for them. An empty collection succeeds at once. The first failure ends the whole
// walk, and entries already filled stay in the buffer.
bool PQDIF_R_General::BufferUpCollection(PQDIF_StreamIO* stream, PQAlloc* alloc, PQDIF_E_Collection* collection,
                                         uint8_t* entries) {
  if (!collection || !entries) return false;
  for (INT4 i = 0; i < collection->GetCount(); ++i) {
    PQDIF_E_Element* child = collection->GetAt(i);
    uint8_t* entry = entries + kEntryBytes * i;
    UINT4 position = 0, blockSize = 0;
    switch (child->GetElementType()) {
      case kElementCollection: {
        auto* sub = static_cast<PQDIF_E_Collection*>(child);
        uint8_t* first = alloc->WriteCollectionEntry(static_cast<UINT4>(sub->GetCount()), &position, &blockSize,
                                                     sub->GetTag(), entry);
        if (!first || !BufferUpCollection(stream, alloc, sub, first)) {
          PqdifLog("[PQDIF_R_General::BufferUpCollection()] BufferUpCollection FALSE!");
          return false;
        }
        break;
      }
      case kElementScalar: {
        auto* scalar = static_cast<PQDIF_E_Scalar*>(child);
        UINT4 type = 0;
        // Sixteen bytes hold the widest value handled here, such as a GUID; starting from zero
        // keeps stray stack bytes out of the entry.
        uint8_t value[16] = {};
        scalar->GetValue(&type, value);
        if (!alloc->WriteScalarEntry(scalar->GetPhysicalType(), value, &position, &blockSize, scalar->GetTag(),
                                     entry)) {
          PqdifLog("[PQDIF_R_General::BufferUpCollection()] AddScalarValue FALSE!");
          return false;
        }
        break;
      }
      case kElementVector:
      case kElementBigVector: {
        auto* vector = static_cast<PQDIF_E_Vector*>(child);
        if (!alloc->WriteVectorEntry(vector->GetPhysicalType(), static_cast<UINT4>(vector->GetCount()),
                                     vector->GetBuffer(), &position, &blockSize, vector->GetTag(), entry)) {
          PqdifLog(child->GetElementType() == kElementVector
                       ? "[PQDIF_R_General::BufferUpCollection()] AddVectorValue FALSE!"
                       : "[PQDIF_R_General::BufferUpCollection()] Big AddVectorValue FALSE!");
          return false;
        }
        break;
      }
      default: break;
    }
  }
  return true;
}

// The SetMain methods create the scalar when the tag is not there yet; the GetMain methods only
// look it up and return false if it is missing.
bool PQDIF_R_General::SetMainTimeStamp(const GUID& tag, const TIMESTAMPPQDIF& value) {
  PQDIF_E_Scalar* s = FindOrCreateScalarInCollection(m_pcollMain, tag, ID_PHYS_TYPE_TIMESTAMPPQDIF);
  return s && s->SetValueTimeStamp(value);
}
bool PQDIF_R_General::SetMainREAL8(const GUID& tag, REAL8 value) {
  PQDIF_E_Scalar* s = FindOrCreateScalarInCollection(m_pcollMain, tag, ID_PHYS_TYPE_REAL8);
  return s && s->SetValueREAL8(value);
}
bool PQDIF_R_General::SetMainBOOL4(const GUID& tag, INT4 value) {
  PQDIF_E_Scalar* s = FindOrCreateScalarInCollection(m_pcollMain, tag, ID_PHYS_TYPE_BOOLEAN4);
  if (!s) return false;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
  return s->SetValue(ID_PHYS_TYPE_BOOLEAN4, bytes);
}
bool PQDIF_R_General::GetMainTimeStamp(const GUID& tag, TIMESTAMPPQDIF* value) {
  std::memset(value, 0, sizeof *value);
  PQDIF_E_Scalar* s = FindScalarInCollection(m_pcollMain, tag);
  return s && s->GetValueTimeStamp(value);
}
bool PQDIF_R_General::GetMainREAL8(const GUID& tag, REAL8* value) {
  *value = 0.0;
  PQDIF_E_Scalar* s = FindScalarInCollection(m_pcollMain, tag);
  return s && s->GetValueREAL8(value);
}
// Unlike the other two getters, this one gives *value no default, so it means something only when
// the result is true.
bool PQDIF_R_General::GetMainBOOL4(const GUID& tag, INT4* value) {
  PQDIF_E_Scalar* s = FindScalarInCollection(m_pcollMain, tag);
  return s && s->GetValueBOOL4(value);
}
