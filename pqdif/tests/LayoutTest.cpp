// Record headers and bodies byte for byte against layouts worked out by hand, and the zlib
// round trip of a record body.
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "BodyWriter.h"
#include "OpenPool.h"
#include "Stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// GUIDs as they lie in a file, written out from their text form by hand.
const Bytes kSignature = {0x40, 0x14, 0x11, 0x4A, 0x9F, 0xE4, 0xCF, 0x11,
                          0x99, 0x00, 0x50, 0x51, 0x44, 0x49, 0x46, 0x00};
const Bytes kTagContainer = {0x06, 0x86, 0x73, 0x89, 0xC3, 0xF1, 0xCF, 0x11,
                             0x9D, 0x89, 0x00, 0x80, 0xC7, 0x2E, 0x70, 0xA3};
const Bytes kTagCreation = {0x09, 0x86, 0x73, 0x89, 0xC3, 0xF1, 0xCF, 0x11,
                            0x9D, 0x89, 0x00, 0x80, 0xC7, 0x2E, 0x70, 0xA3};
const Bytes kTagTimesSaved = {0x0B, 0x86, 0x73, 0x89, 0xC3, 0xF1, 0xCF, 0x11,
                              0x9D, 0x89, 0x00, 0x80, 0xC7, 0x2E, 0x70, 0xA3};
const Bytes kTagLanguage = {0x0C, 0x86, 0x73, 0x89, 0xC3, 0xF1, 0xCF, 0x11,
                            0x9D, 0x89, 0x00, 0x80, 0xC7, 0x2E, 0x70, 0xA3};

class Layout : public OpenPool {
 protected:
  // A container record at file position 0 holding the given tree, written without a processor.
  PQDIF_R_General* Record(PQDIF_E_Collection* main) {
    PQDIF_R_General* r = m_Pool->GetRecordObject(kRecordContainer);
    r->SetMainCollection(main);
    return r;
  }
  bool Write(PQDIF_R_General* r, PQDIF_Processor* processor, INT4 mode, PQDIF_S_FlatFile* stream) {
    stream->SetProcessor(processor);
    if (!r->WriteBody(stream, m_Pool->GetValueBuffer(), mode)) return false;
    stream->SetProcessor(processor);
    const bool ok = r->WriteHeader(stream);
    stream->Flush();
    return ok;
  }
  // Bytes written to a scratch file and read back as one block through a processor.
  const uint8_t* ReadBackThrough(PQDIF_Processor* processor, const Bytes& bytes, UINT4* decoded) {
    m_Scratch = std::make_unique<PQDIF_S_FlatFile>(PQDObjectPool::kValueBufferBytes, PQDObjectPool::kBlockBufferBytes);
    m_Scratch->AllocBlockBuffer();
    UINT4 written = 0;
    if (!m_Scratch->New(ScratchPath().c_str()) ||
        !m_Scratch->WriteBlockForHeader(bytes.data(), static_cast<UINT4>(bytes.size()), &written) ||
        !m_Scratch->SeekPos(0))
      return nullptr;
    m_Scratch->SetProcessor(processor);
    m_Scratch->SetOutputBuffer(m_Pool->GetValueBuffer());
    return m_Scratch->ReadBlock(static_cast<INT4>(bytes.size()), decoded);
  }
  void TearDown() override {
    m_Scratch.reset();
    OpenPool::TearDown();
  }
  std::string ScratchPath() const { return m_Path + ".scratch"; }
  std::unique_ptr<PQDIF_S_FlatFile> m_Scratch;
};

TEST_F(Layout, RecordWithEmbeddedAndBlockScalarsIsByteExact) {
  PQDIF_E_Collection* main = Collection();
  main->SetScalarUINT4(tagTimesSaved, 7, true);
  main->SetScalarTimeStamp(tagCreation, {45000, 0.5}, true);
  PQDIF_R_General* r = Record(main);
  PQDIF_S_FlatFile stream(PQDObjectPool::kValueBufferBytes, PQDObjectPool::kBlockBufferBytes);
  const std::string path = m_Path + ".rec";
  ASSERT_TRUE(stream.New(path.c_str()));
  PQDIF_ProcessorNone none;
  ASSERT_TRUE(Write(r, &none, 0, &stream));

  const Bytes header =
      Cat({kSignature, kTagContainer, {0x40, 0, 0, 0, 0x48, 0, 0, 0, 0x88, 0, 0, 0, 0x01, 0, 0, 0}, Bytes(16, 0)});
  const Bytes body = Cat({{0x02, 0, 0, 0},
                          kTagTimesSaved,
                          {0x02, 0x20, 0x01, 0x00, 0x07, 0, 0, 0, 0, 0, 0, 0},
                          kTagCreation,
                          {0x02, 0x32, 0x00, 0x00, 0x3C, 0, 0, 0, 0x0C, 0, 0, 0},
                          {0xC8, 0xAF, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}});
  EXPECT_EQ(ReadBytes(path), Cat({header, body}));
}

TEST_F(Layout, BlockSizesAndOrder) {
  PQDIF_E_Collection* main = Collection();
  main->SetScalarGUID(tagQuantityTypeID, ID_QT_VALUELOG, false);  // 16-byte block
  PQDIF_E_Collection* sub = Collection();
  sub->SetTag(tagChannelInstances);
  const INT2 three[3] = {1, -2, 3};
  sub->SetVectorINT2(tagVersionInfo, three, 3, false);  // 4 + 6 -> 12
  main->Add(sub);
  const REAL8 reals[3] = {1, 2, 3};
  main->SetVectorREAL8(tagSeriesValues, reals, 3, false);  // 4 + 24 -> 28
  main->SetScalarREAL8(tagSeriesScale, 2.0, false);        // embedded
  main->SetVectorString(tagLanguage, "", false);           // empty text: one NUL
  PQDIF_E_Vector* empty = Vector();
  empty->SetTag(tagFileName);
  empty->SetPhysicalType(ID_PHYS_TYPE_CHAR1);
  main->Add(empty);  // no values: the 4-byte count alone

  PQAlloc alloc(m_Pool->GetValueBuffer(), PQDObjectPool::kValueBufferBytes);
  UINT4 pos = 0, size = 0;
  uint8_t* entries = alloc.AllocCollection(static_cast<UINT4>(main->GetCount()), &pos, &size);
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(size, 4u + 28u * 6u);
  PQDIF_R_General* r = Record(main);
  ASSERT_TRUE(r->BufferUpCollection(nullptr, &alloc, main, entries));
  const uint8_t* body = alloc.GetBuffer();
  auto u4 = [&](UINT4 at) { return body[at] | body[at + 1] << 8 | body[at + 2] << 16 | body[at + 3] << 24; };
  const struct {
    UINT4 link;
    UINT4 size;
    uint8_t embedded;
  } want[] = {
      {172, 16, 0},  // GUID block right after the main collection's 172 bytes
      {188, 32, 0},  // child collection: 4 + 28
      {0, 0, 0},     // REAL8 vector: after the child's own vector block (220 + 12)
      {0, 0, 1},     // REAL8 scalar embedded
      {260, 8, 0},   // text "" -> count 1 + one NUL, rounded to 8
      {268, 4, 0},   // empty vector
  };
  for (int i = 0; i < 6; ++i) {
    const UINT4 e = 4 + 28 * i;
    EXPECT_EQ(body[e + 18], want[i].embedded) << i;
    if (want[i].size != 0) {
      EXPECT_EQ(u4(e + 20), want[i].link) << i;
      EXPECT_EQ(u4(e + 24), want[i].size) << i;
    }
  }
  EXPECT_EQ(u4(188 + 4 + 20), 220u);  // the child's vector block follows the child's block
  EXPECT_EQ(u4(188 + 4 + 24), 12u);
  EXPECT_EQ(u4(4 + 28 * 2 + 20), 232u);
  EXPECT_EQ(u4(4 + 28 * 2 + 24), 28u);
  EXPECT_EQ(alloc.GetSize(), 272u);
  m_Pool->ReleaseRecordObject(r);
}

TEST_F(Layout, CompressedBodyInflatesToThePlainBodyAndCorruptionIsRefused) {
  PQDIF_E_Collection* main = Collection();
  main->SetVectorString(tagLanguage, std::string(600, 'a'), true);
  PQDIF_R_General* r = Record(main);
  PQDIF_S_FlatFile stream(PQDObjectPool::kValueBufferBytes, PQDObjectPool::kBlockBufferBytes);
  ASSERT_TRUE(stream.AllocBlockBuffer());
  const std::string path = m_Path + ".z";
  ASSERT_TRUE(stream.New(path.c_str()));
  PQDIF_ProcessorZlib zlibProcessor;
  ASSERT_TRUE(Write(r, &zlibProcessor, 1, &stream));
  const Bytes file = ReadBytes(path);
  UINT4 headerSize = 0, bodySize = 0, checksum = 0;
  r->GetSizes(&headerSize, &bodySize);
  r->GetChecksum(&checksum);
  ASSERT_EQ(file.size(), 64u + bodySize);
  const Bytes stored(file.begin() + 64, file.end());
  EXPECT_EQ(checksum, adler32(1, stored.data(), static_cast<uInt>(stored.size())));

  Bytes plain(4096);
  uLongf plainSize = plain.size();
  ASSERT_EQ(uncompress(plain.data(), &plainSize, stored.data(), stored.size()), Z_OK);
  const Bytes expected = Cat({{0x01, 0, 0, 0},
                              kTagLanguage,
                              {0x03, 0x0A, 0, 0, 0x20, 0, 0, 0, 0x60, 0x02, 0, 0},
                              {0x59, 0x02, 0, 0},
                              Bytes(600, 'a'),
                              {0, 0, 0, 0}});
  ASSERT_EQ(plainSize, expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), plain.begin()));

  // Reading back through the zlib processor gives the plain body; a damaged one is refused.
  UINT4 decoded = 0;
  const uint8_t* back = ReadBackThrough(&zlibProcessor, stored, &decoded);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(decoded, expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), back));

  Bytes damaged(stored.begin(), stored.end() - 3);
  damaged[damaged.size() / 2] ^= 0xFF;
  EXPECT_EQ(ReadBackThrough(&zlibProcessor, damaged, &decoded), nullptr);
  EXPECT_EQ(decoded, 0u);
  EXPECT_NE(m_Log.find("Decode Is Failed In PQDIF_S_FlatFile::ReadBlock Func!"), std::string::npos);
}

TEST_F(Layout, StreamBufferLimits) {
  PQDIF_S_FlatFile stream(100, PQDObjectPool::kBlockBufferBytes);
  std::vector<uint8_t> data(200, 1);
  EXPECT_TRUE(stream.AppendBlock(data.data(), 127));
  stream.ResetBuffer();
  EXPECT_FALSE(stream.AppendBlock(data.data(), 128));
  EXPECT_NE(m_Log.find(" [PQDIF_StreamIO::AppendBlock] Stream ReadBuffer Not Enough!...\n"), std::string::npos);

  uint8_t out[100];
  stream.SetOutputBuffer(out);
  uint8_t* place = nullptr;
  ASSERT_TRUE(stream.ProcessWriteReserve(&place, 10));
  EXPECT_EQ(place, out);
  stream.CommitWrite(10);
  ASSERT_TRUE(stream.ProcessWriteReserve(&place, 90));
  EXPECT_EQ(place, out + 10);
  EXPECT_FALSE(stream.ProcessWriteReserve(&place, 91));

  UINT4 written = 0;
  EXPECT_FALSE(stream.ExecuteProcessorEncode());
  EXPECT_FALSE(stream.WriteBlock(&written));
  EXPECT_NE(m_Log.find("ExecuteProcessorEncode Return False."), std::string::npos);
}

TEST_F(Layout, HeaderReadNeedsTheSignatureAndSixtyFourBytes) {
  PQDIF_R_General* r = m_Pool->GetRecordObject(kRecordBlank);
  PQDIF_ProcessorNone none;
  for (const Bytes& content : {Bytes(64, 0), Cat({kSignature, Bytes(24, 0)})}) {
    PQDIF_S_FlatFile stream(PQDObjectPool::kValueBufferBytes, PQDObjectPool::kBlockBufferBytes);
    ASSERT_TRUE(stream.New(ScratchPath().c_str()));
    UINT4 written = 0;
    ASSERT_TRUE(stream.WriteBlockForHeader(content.data(), static_cast<UINT4>(content.size()), &written));
    stream.SetProcessor(&none);
    stream.SetOutputBuffer(m_Pool->GetValueBuffer());
    ASSERT_TRUE(stream.SeekPos(0));
    EXPECT_FALSE(r->ReadHeader(&stream));
  }
  m_Pool->ReleaseRecordObject(r);
}

}  // namespace
