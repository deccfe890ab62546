#include "Stream.h"

#include <cstring>
#include <new>

#include "BodyWriter.h"
#include "Log.h"

namespace {
constexpr INT4 kInitialBlockBytes = 128;
}

PQDIF_StreamIO::PQDIF_StreamIO(INT4 outputCapacity, INT4 blockCapacity)
    : m_pBlock(new uint8_t[kInitialBlockBytes]),
      m_BlockSize(kInitialBlockBytes),
      m_OutputCapacity(outputCapacity),
      m_BlockCapacity(blockCapacity) {}

PQDIF_StreamIO::~PQDIF_StreamIO() { delete[] m_pBlock; }

bool PQDIF_StreamIO::AllocBlockBuffer() {
  auto* block = new (std::nothrow) uint8_t[static_cast<size_t>(m_BlockCapacity)];
  if (!block) return false;
  delete[] m_pBlock;
  m_pBlock = block;
  m_BlockSize = m_BlockCapacity;
  m_Fill = 0;
  return true;
}

bool PQDIF_StreamIO::ResetBuffer() {
  m_Fill = 0;
  return true;
}

bool PQDIF_StreamIO::AppendBlock(const uint8_t* data, INT4 length) {
  if (length < 0 || static_cast<int64_t>(m_Fill) + length >= m_BlockSize) {
    PqdifLog(" [PQDIF_StreamIO::AppendBlock] Stream ReadBuffer Not Enough!...\n");
    return false;
  }
  std::memcpy(m_pBlock + m_Fill, data, static_cast<size_t>(length));
  m_Fill += length;
  return true;
}

bool PQDIF_StreamIO::SetProcessor(PQDIF_Processor* processor) {
  m_pProcessor = processor;
  return true;
}

UINT4 PQDIF_StreamIO::GetChecksum() { return m_pProcessor->GetChecksum(); }
UINT4 PQDIF_StreamIO::ResetChecksum() { return m_pProcessor->ResetChecksum(); }

bool PQDIF_StreamIO::GetInputBlock(uint8_t** start, INT4, UINT4* fill) {
  *start = m_pBlock;
  *fill = static_cast<UINT4>(m_Fill);
  return true;
}

bool PQDIF_StreamIO::ProcessWriteReserve(uint8_t** place, INT4 length) {
  *place = m_pOutput + m_OutputSize;
  if (length >= 0 && static_cast<int64_t>(m_OutputSize) + length <= m_OutputCapacity) return true;
  PqdifLog("The WriteBuffer Will Not Enough In ProcessWriteReserve!...\n");
  return false;
}

bool PQDIF_StreamIO::CommitWrite(INT4 length) {
  m_OutputSize += length;
  return true;
}

bool PQDIF_StreamIO::ExecuteProcessorEncode() {
  if (!m_pProcessor) return false;
  m_pProcessor->SetStream(this);
  return m_pProcessor->Encode();
}

bool PQDIF_StreamIO::ExecuteProcessorDecode() {
  if (!m_pProcessor) return false;
  m_pProcessor->SetStream(this);
  return m_pProcessor->Decode();
}

PQDIF_S_FlatFile::~PQDIF_S_FlatFile() {
  if (m_pFile) std::fclose(m_pFile);
}

bool PQDIF_S_FlatFile::New(const char* path) {
  m_pFile = std::fopen(path, "wb+");
  if (!m_pFile) {
    PqdifLog("PQDIF_S_FlatFile::New() Failed.\r\n");
    return false;
  }
  m_Kind = kStreamNew;
  return true;
}

bool PQDIF_S_FlatFile::SeekPos(INT4 position) { return m_pFile && std::fseek(m_pFile, position, SEEK_SET) == 0; }

bool PQDIF_S_FlatFile::GetPos(UINT4* position) {
  *position = m_pFile ? static_cast<UINT4>(std::ftell(m_pFile)) : 0;
  return true;
}

bool PQDIF_S_FlatFile::SeekEnd() { return m_pFile && std::fseek(m_pFile, 0, SEEK_END) == 0; }

const uint8_t* PQDIF_S_FlatFile::ReadBlock(INT4 length, UINT4* decodedSize) {
  m_Fill = 0;
  m_OutputSize = 0;
  if (length < 0 || length >= m_BlockSize) {
    PqdifLog("Stream ReadBuffer Not Enough In PQDIF_S_FlatFile::ReadBlock Func!...\n");
    return nullptr;
  }
  if (!m_pOutput || !m_pFile) return nullptr;
  if (std::fread(m_pBlock, 1, static_cast<size_t>(length), m_pFile) != static_cast<size_t>(length)) return nullptr;
  m_Fill += length;
  if (!ExecuteProcessorDecode()) {
    PqdifLog("Decode Is Failed In PQDIF_S_FlatFile::ReadBlock Func!...\n");
    *decodedSize = 0;
    return nullptr;
  }
  *decodedSize = static_cast<UINT4>(m_OutputSize);
  return m_pOutput;
}

bool PQDIF_S_FlatFile::WriteBlock(UINT4* written) {
  m_OutputSize = 0;
  *written = 0;
  if (!m_pOutput) return false;
  if (!ExecuteProcessorEncode()) {
    PqdifLog("[PQDIF_S_FlatFile::WriteBlock()] ExecuteProcessorEncode Return False.\r\n");
    return false;
  }
  if (!m_pFile || std::fwrite(m_pOutput, static_cast<size_t>(m_OutputSize), 1, m_pFile) != 1) {
    PqdifLog("[PQDIF_S_FlatFile::WriteBlock()] Write Data Exception.\r\n");
    return false;
  }
  *written = static_cast<UINT4>(m_OutputSize);
  return true;
}

bool PQDIF_S_FlatFile::WriteBlockPlain(UINT4* written) {
  if (!m_pOutput || m_OutputSize == 0) return false;
  if (!m_pFile || std::fwrite(m_pOutput, static_cast<size_t>(m_OutputSize), 1, m_pFile) != 1) {
    PqdifLog("PQDIF_S_FlatFile::WriteBlock() Write Data Exception.\r\n");
    return false;
  }
  *written = static_cast<UINT4>(m_OutputSize);
  return true;
}

bool PQDIF_S_FlatFile::WriteBlockForHeader(const uint8_t* data, UINT4 length, UINT4* written) {
  *written = 0;
  if (!m_pFile || std::fwrite(data, length, 1, m_pFile) != 1) {
    PqdifLog("PQDIF_S_FlatFile::WriteBlockForHeader() Write Data Exception.\r\n");
    return false;
  }
  *written = length;
  return true;
}

int PQDIF_S_FlatFile::Flush() { return m_pFile ? std::fflush(m_pFile) : EOF; }
