// A PQDIF file of any bytes, read back as the library reads its own: record headers along the
// chain of links, each body through the zlib decoder.
#include <cstdint>
#include <cstdlib>

#include "BodyWriter.h"
#include "Control.h"
#include "ObjectPool.h"
#include "Record.h"
#include "Stream.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::Quiet();
  static PQDIF_Control control;
  static PQDObjectPool* const pool =
      control.Open((kxfuzz::Folder() + "pool.pqd").c_str(), 1) ? control.GetObjectPool() : nullptr;
  if (pool == nullptr) abort();
  PQDIF_S_FlatFile stream(PQDObjectPool::kValueBufferBytes, PQDObjectPool::kBlockBufferBytes);
  UINT4 written = 0;
  if (!stream.AllocBlockBuffer() || !stream.New((kxfuzz::Folder() + "in.pqd").c_str()) ||
      (size > 0 && !stream.WriteBlockForHeader(data, static_cast<UINT4>(size), &written)))
    abort();
  PQDIF_ProcessorNone none;
  PQDIF_ProcessorZlib zlib;
  stream.SetOutputBuffer(pool->GetValueBuffer());
  PQDIF_R_General* record = pool->GetRecordObject(kRecordBlank);
  for (UINT4 position = 0;;) {
    stream.SetProcessor(&none);
    if (!stream.SeekPos(static_cast<INT4>(position)) || !record->ReadHeader(&stream)) break;
    UINT4 headerSize = 0, bodySize = 0, next = 0;
    record->GetSizes(&headerSize, &bodySize);
    record->GetNextPos(&next);
    stream.SetProcessor(&zlib);
    UINT4 decoded = 0;
    if (stream.SeekPos(static_cast<INT4>(position + headerSize)))
      stream.ReadBlock(static_cast<INT4>(bodySize), &decoded);
    if (next <= position) break;  // links run forward only
    position = next;
  }
  pool->ReleaseRecordObject(record);
  return 0;
}
