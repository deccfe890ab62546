// The library's file: positions, reads and writes blocks, and holds the block buffer and the
// output buffer through which record bodies pass a processor.
#pragma once
#include <cstdio>

#include "pqdif_types.h"

class PQDIF_Processor;

enum : INT4 { kStreamNone = 0, kStreamNew = 2 };

class PQDIF_StreamIO {
 public:
  PQDIF_StreamIO(INT4 outputCapacity, INT4 blockCapacity);
  virtual ~PQDIF_StreamIO();
  PQDIF_StreamIO(const PQDIF_StreamIO&) = delete;
  PQDIF_StreamIO& operator=(const PQDIF_StreamIO&) = delete;

  virtual bool New(const char* path) = 0;
  virtual bool SeekPos(INT4 position) = 0;
  virtual bool GetPos(UINT4* position) = 0;
  virtual bool SeekEnd() = 0;
  virtual const uint8_t* ReadBlock(INT4 length, UINT4* decodedSize) = 0;
  virtual bool ResetBuffer();
  virtual bool AppendBlock(const uint8_t* data, INT4 length);
  // Encodes the block buffer through the processor into the output buffer and writes it.
  virtual bool WriteBlock(UINT4* written) = 0;
  // Writes the output buffer as it stands.
  virtual bool WriteBlockPlain(UINT4* written) = 0;
  virtual bool WriteBlockForHeader(const uint8_t* data, UINT4 length, UINT4* written) = 0;
  virtual int Flush() = 0;
  virtual bool SetProcessor(PQDIF_Processor* processor);
  virtual UINT4 GetChecksum();
  virtual UINT4 ResetChecksum();
  virtual bool GetInputBlock(uint8_t** start, INT4 ignored, UINT4* fill);
  virtual bool ProcessWriteReserve(uint8_t** place, INT4 length);
  virtual bool CommitWrite(INT4 length);
  virtual bool ExecuteProcessorEncode();
  virtual bool ExecuteProcessorDecode();

  bool AllocBlockBuffer();
  INT4 GetKind() const { return m_Kind; }
  void SetOutputBuffer(uint8_t* buffer) { m_pOutput = buffer; }
  void SetOutputSize(INT4 size) { m_OutputSize = size; }

 protected:
  INT4 m_Kind = kStreamNone;
  PQDIF_Processor* m_pProcessor = nullptr;
  uint8_t* m_pBlock = nullptr;
  INT4 m_BlockSize;  // current size of the block buffer
  INT4 m_Fill = 0;
  uint8_t* m_pOutput = nullptr;
  INT4 m_OutputSize = 0;
  INT4 m_OutputCapacity;
  INT4 m_BlockCapacity;
};

class PQDIF_S_FlatFile : public PQDIF_StreamIO {
 public:
  using PQDIF_StreamIO::PQDIF_StreamIO;
  ~PQDIF_S_FlatFile() override;

  bool New(const char* path) override;
  bool SeekPos(INT4 position) override;
  bool GetPos(UINT4* position) override;
  bool SeekEnd() override;
  const uint8_t* ReadBlock(INT4 length, UINT4* decodedSize) override;
  bool WriteBlock(UINT4* written) override;
  bool WriteBlockPlain(UINT4* written) override;
  bool WriteBlockForHeader(const uint8_t* data, UINT4 length, UINT4* written) override;
  int Flush() override;

 private:
  std::FILE* m_pFile = nullptr;
};
