/*
 * Builds a record body in a caller-supplied buffer and moves finished bytes through a stream,
 * plain or deflated. The write methods take space front to back through Alloc() and fill a 28-byte
 * entry of the parent collection, which either holds a small value itself or gives the position
 * and size of a separate block. A parent collection therefore has to be allocated before its
 * children are written. The processors fetch the stream's input block, reserve output room, fill
 * it and commit the part they used.
 */
#include "BodyWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "Log.h"
#include "ObjectPool.h"
#include "Stream.h"

namespace {

// Entry layout: tag at byte 0, element type at 16, physical type at 17, in-place flag at 18, and
// from 20 eight bytes for a small value or for a block's position and size.
constexpr UINT4 kEntryBytes = 28;

// Rounds up to a multiple of 4: 10 becomes 12, and 12 stays 12.
UINT4 RoundUp4(UINT4 n) { return (n + 3u) & ~3u; }

// Shifting gives little-endian bytes whatever the host order: 0x01020304 is stored as 04 03 02 01.
void PutU4(uint8_t* p, UINT4 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Clearing the entry first leaves the in-place flag and the value bytes at zero, so callers set
// only what differs.
void FillEntry(uint8_t* entry, const GUID& tag, uint8_t elementType, UINT4 physicalType) {
  std::memset(entry, 0, kEntryBytes);
  std::memcpy(entry, &tag, sizeof(GUID));
  entry[16] = elementType;
  entry[17] = static_cast<uint8_t>(physicalType);
}

// Bytes of a scalar value copied into a body; 0 for codes outside the physical types.
UINT4 ScalarCopyBytes(UINT4 type) {
  switch (type) {
    case ID_PHYS_TYPE_BOOLEAN1:
    case ID_PHYS_TYPE_CHAR1:
    case ID_PHYS_TYPE_INTEGER1:
    case ID_PHYS_TYPE_UNS_INTEGER1: return 1;
    case ID_PHYS_TYPE_BOOLEAN2:
    case ID_PHYS_TYPE_CHAR2:
    case ID_PHYS_TYPE_INTEGER2:
    case ID_PHYS_TYPE_UNS_INTEGER2: return 2;
    case ID_PHYS_TYPE_BOOLEAN4:
    case ID_PHYS_TYPE_INTEGER4:
    case ID_PHYS_TYPE_UNS_INTEGER4:
    case ID_PHYS_TYPE_REAL4: return 4;
    case ID_PHYS_TYPE_REAL8:
    case ID_PHYS_TYPE_COMPLEX8: return 8;
    case ID_PHYS_TYPE_TIMESTAMPPQDIF: return 12;
    case ID_PHYS_TYPE_COMPLEX16:
    case ID_PHYS_TYPE_GUID: return 16;
    default: return 0;
  }
}

}  // namespace

uint8_t* PQAlloc::Alloc(UINT4 n) {
  // The sum is taken in 64 bits so that a large n cannot wrap past the check. On a null return no
  // counter has moved.
  if (static_cast<uint64_t>(m_Offset) + n > m_Capacity) return nullptr;
  uint8_t* block = m_pBuffer + m_Offset;
  std::memset(block, 0, n);
  m_Offset += n;
  m_Size += n;
  m_EndPos = m_BasePos + m_Size;
  return block;
}

uint8_t* PQAlloc::AllocAt(UINT4 n, UINT4* position) {
  *position = m_Size + m_BasePos;
  // The position has to be taken before this call, because Alloc() advances m_Size.
  return Alloc(n);
}

uint8_t* PQAlloc::AllocCollection(UINT4 count, UINT4* position, UINT4* blockSize) {
  // Three entries need 4 + 28 * 3 = 88 bytes. The capacity test comes before the narrowing to 32
  // bits, where a huge count would wrap to a small size.
  const uint64_t bytes = 4 + static_cast<uint64_t>(kEntryBytes) * count;
  if (bytes > m_Capacity) return nullptr;
  *blockSize = RoundUp4(static_cast<UINT4>(bytes));
  uint8_t* block = AllocAt(*blockSize, position);
  if (!block) return nullptr;
  PutU4(block, count);
  return block + 4;
}

// The entry passed in is a slot of the parent; the returned pointer is the first slot of the new
// child, with the following slots 28 bytes apart.
uint8_t* PQAlloc::WriteCollectionEntry(UINT4 count, UINT4* position, UINT4* blockSize, const GUID& tag,
                                       uint8_t* entry) {
  uint8_t* first = AllocCollection(count, position, blockSize);
  if (!first) return nullptr;
  FillEntry(entry, tag, 1, 0);
  PutU4(entry + 20, *position);
  PutU4(entry + 24, *blockSize);
  return first;
}

bool PQAlloc::WriteScalarEntry(UINT4 physicalType, const uint8_t value[16], UINT4* position, UINT4* blockSize,
                               const GUID& tag, uint8_t* entry) {
  FillEntry(entry, tag, 2, physicalType);
  const auto n = static_cast<UINT4>(GetNumBytesByType(static_cast<INT4>(physicalType)));
  uint8_t* target = nullptr;
  // Values of up to 8 bytes live in the entry itself, so a REAL8 fills bytes 20 to 27. Larger ones
  // get their own block, and the flag at 18 stays 0.
  if (n > 8) {
    *blockSize = RoundUp4(n);
    target = AllocAt(*blockSize, position);
    if (!target) return false;
    PutU4(entry + 20, *position);
    PutU4(entry + 24, *blockSize);
  } else {
    entry[18] = 1;
    *blockSize = 0;
    target = entry + 20;
  }
  std::memcpy(target, value, ScalarCopyBytes(physicalType));
  return true;
}

bool PQAlloc::WriteVectorEntry(UINT4 physicalType, UINT4 count, const uint8_t* values, UINT4* position,
                               UINT4* blockSize, const GUID& tag, uint8_t* entry) {
  FillEntry(entry, tag, 3, physicalType);
  // Three 2-byte values take 4 + 6 = 10 bytes and so a 12-byte block, whose two spare bytes are
  // zero from Alloc().
  const uint64_t bytes =
      static_cast<uint64_t>(count) * static_cast<UINT4>(GetNumBytesByType(static_cast<INT4>(physicalType)));
  if (4 + bytes > m_Capacity) return false;
  *blockSize = RoundUp4(static_cast<UINT4>(4 + bytes));
  uint8_t* block = AllocAt(*blockSize, position);
  if (!block) return false;
  PutU4(block, count);
  if (bytes > 0) std::memcpy(block + 4, values, static_cast<size_t>(bytes));
  PutU4(entry + 20, *position);
  PutU4(entry + 24, *blockSize);
  return true;
}

// Hands the used part of the buffer to the stream and lets it write the block. The result is the
// byte count the stream reports, or -1.
INT4 PQAlloc::WriteListToStream(PQDIF_StreamIO* stream) {
  stream->ResetBuffer();
  if (!stream->AppendBlock(m_pBuffer, static_cast<INT4>(m_Size))) {
    PqdifLog("[PQAlloc::WriteListToStream()] --> AppendBlock Failed!\r\n");
    return -1;
  }
  PQDObjectPool::SetMaxBufferBytes(static_cast<INT4>(m_Size));
  UINT4 written = 0;
  if (!stream->WriteBlock(&written)) {
    PqdifLog("[PQAlloc::WriteListToStream()] --> WriteBlock Failed!\r\n");
    return -1;
  }
  return static_cast<INT4>(written);
}

// Passes only the size, not m_pBuffer, so the stream must already know where the bytes are.
INT4 PQAlloc::WriteDataToStreamNoAlg(PQDIF_StreamIO* stream) {
  stream->SetOutputSize(static_cast<INT4>(m_Size));
  PQDObjectPool::SetMaxBufferBytes(static_cast<INT4>(m_Size));
  UINT4 written = 0;
  if (!stream->WriteBlockPlain(&written)) {
    PqdifLog("PQAlloc::WriteDataToStreamNoAlg() --> WriteBlock Failed!\r\n");
    return -1;
  }
  return static_cast<INT4>(written);
}

UINT4 PQDIF_Processor::ResetChecksum() {
  // With a null buffer adler32() returns its start value, 1, the same as the initial m_Checksum.
  m_Checksum = static_cast<UINT4>(adler32(0L, Z_NULL, 0));
  return m_Checksum;
}

bool PQDIF_ProcessorNone::Encode() {
  uint8_t* input = nullptr;
  UINT4 length = 0;
  uint8_t* place = nullptr;
  if (!m_pStream->GetInputBlock(&input, 0, &length)) return false;
  if (!m_pStream->ProcessWriteReserve(&place, static_cast<INT4>(length))) return false;
  // Skipped for an empty block because adler32() with a null buffer would restart the running
  // checksum at 1.
  if (length > 0) {
    std::memcpy(place, input, length);
    m_Checksum = static_cast<UINT4>(adler32(m_Checksum, input, length));
  }
  m_pStream->CommitWrite(static_cast<INT4>(length));
  return true;
}

bool PQDIF_ProcessorZlib::Encode() {
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  if (deflateInit(&zs, Z_BEST_COMPRESSION) != Z_OK) return false;
  uint8_t* input = nullptr;
  UINT4 length = 0;
  uint8_t* place = nullptr;
  bool ok = m_pStream->GetInputBlock(&input, 0, &length);
  // Deflate can enlarge data that does not compress, hence the margin: 1000 input bytes reserve
  // 1112. The limit below exists because the reserve call takes a signed 32-bit size.
  const uint64_t room = static_cast<uint64_t>(length) * 11 / 10 + 12;
  ok = ok && room <= 0x7FFFFFFF && m_pStream->ProcessWriteReserve(&place, static_cast<INT4>(room));
  if (ok) {
    zs.next_in = input;
    zs.avail_in = length;
    zs.next_out = place;
    zs.avail_out = static_cast<uInt>(room);
    // One call must finish the whole stream; a result other than Z_STREAM_END means the output did
    // not fit or deflate failed.
    ok = deflate(&zs, Z_FINISH) == Z_STREAM_END;
  }
  if (ok && zs.total_out > 0) {
    // The checksum covers the compressed bytes, as they go to the stream, and continues from the
    // previous value until ResetChecksum().
    m_Checksum = static_cast<UINT4>(adler32(m_Checksum, place, static_cast<uInt>(zs.total_out)));
    ok = m_pStream->CommitWrite(static_cast<INT4>(zs.total_out));
  }
  if (deflateEnd(&zs) != Z_OK) ok = false;
  return ok;
}

bool PQDIF_ProcessorZlib::Decode() {
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  if (inflateInit(&zs) != Z_OK) return false;
  uint8_t* input = nullptr;
  UINT4 length = 0;
  bool streamOk = m_pStream->GetInputBlock(&input, 0, &length);
  zs.next_in = input;
  zs.avail_in = length;
  // Room for each pass is four times the input but at least 32768: 1000 bytes give 32768, 10000
  // give 40000.
  const INT4 chunk = static_cast<INT4>(std::max<uint64_t>(static_cast<uint64_t>(length) * 4, 32768));
  int result = Z_OK;
  while (streamOk && result == Z_OK) {
    uint8_t* place = nullptr;
    streamOk = m_pStream->ProcessWriteReserve(&place, chunk);
    if (!streamOk) break;
    zs.next_out = place;
    zs.avail_out = static_cast<uInt>(chunk);
    const uLong before = zs.total_out;
    result = inflate(&zs, Z_NO_FLUSH);
    // total_out grows over all passes, so the difference is what this pass produced.
    m_pStream->CommitWrite(static_cast<INT4>(zs.total_out - before));
  }
  // Z_OK is the starting value and not a success, so a failed stream call ends here as false.
  // Input that stops too early makes inflate() return an error, which also ends the loop.
  const bool ok = result == Z_STREAM_END;
  return inflateEnd(&zs) == Z_OK && ok;
}
