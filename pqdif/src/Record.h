// Records: the 64-byte header image, the record's file position and its main collection, and
// the writes of header and body through a stream.
#pragma once
#include "Elements.h"

class PQDIF_StreamIO;
class PQAlloc;

// Sets the length of the header array, of each header read and write, and the header size that
// InitHeader stores.
inline constexpr UINT4 kRecordHeaderBytes = 64;
// {4A111440-E49F-11CF-9900-505144494600}
inline constexpr GUID kRecordSignature = {0x4A111440, 0xE49F, 0x11CF, {0x99, 0x00, 0x50, 0x51, 0x44, 0x49, 0x46, 0x00}};

// Interface for a record placed in a stream. Getters hand their value out through a pointer and
// use the return value for success. The position is where the record starts in the file and is not
// part of the header bytes.
class PQDIF_R_Base : public PQDIFRecord {
 public:
  virtual bool ReadHeader(PQDIF_StreamIO* stream) = 0;
  virtual bool ReadBody(PQDIF_StreamIO* stream) = 0;
  virtual bool WriteHeader(PQDIF_StreamIO* stream) = 0;
  virtual bool WriteBody(PQDIF_StreamIO* pstream, uint8_t* allocPtr, INT4 mode) = 0;
  virtual bool GetPosition(UINT4* position) = 0;
  virtual bool SetPosition(UINT4 position) = 0;
  virtual bool GetTag(GUID* tag) = 0;
  virtual bool SetTag(const GUID& tag) = 0;
  virtual bool GetSizes(UINT4* headerSize, UINT4* bodySize) = 0;
  virtual bool SetSizes(UINT4 headerSize, UINT4 bodySize) = 0;
  virtual bool GetChecksum(UINT4* checksum) = 0;
  virtual bool SetChecksum(UINT4 checksum) = 0;
  virtual bool GetNextPos(UINT4* next) = 0;
  virtual bool SetNextPos(UINT4 next) = 0;
  virtual PQDIF_E_Collection* GetMainCollection() = 0;
  virtual bool SetMainCollection(PQDIF_E_Collection* collection) = 0;
};

// Implements the record for any tag; the container and data-source classes work on a reference to
// one of these and keep no elements themselves.
class PQDIF_R_General : public PQDIF_R_Base {
 public:
  bool ReadHeader(PQDIF_StreamIO* stream) override;
  // Returns false without touching the stream; elements enter the record through
  // SetMainCollection.
  bool ReadBody(PQDIF_StreamIO* stream) override { return false; }
  bool WriteHeader(PQDIF_StreamIO* stream) override;
  bool WriteBody(PQDIF_StreamIO* pstream, uint8_t* allocPtr, INT4 mode) override;
  bool GetPosition(UINT4* position) override;
  bool SetPosition(UINT4 position) override;
  bool GetTag(GUID* tag) override;
  bool SetTag(const GUID& tag) override;
  bool GetSizes(UINT4* headerSize, UINT4* bodySize) override;
  bool SetSizes(UINT4 headerSize, UINT4 bodySize) override;
  bool GetChecksum(UINT4* checksum) override;
  bool SetChecksum(UINT4 checksum) override;
  bool GetNextPos(UINT4* next) override;
  bool SetNextPos(UINT4 next) override;
  PQDIF_E_Collection* GetMainCollection() override { return m_pcollMain; }
  bool SetMainCollection(PQDIF_E_Collection* collection) override;

  // Start of a record's life: gives it a signature, a blank tag and a header size of 64. SetTag
  // and SetPosition come after it, since it overwrites both values.
  bool InitHeader();
  // Gives back the main collection only; the header bytes and position stay as they are.
  bool Reset();
  bool BufferUpCollection(PQDIF_StreamIO* stream, PQAlloc* alloc, PQDIF_E_Collection* collection, uint8_t* entries);
  // Points into the record itself, so later setters show through it and it must not outlive the
  // record.
  const uint8_t* GetHeaderImage() const { return m_Header; }

  bool SetMainTimeStamp(const GUID& tag, const TIMESTAMPPQDIF& value);
  bool SetMainREAL8(const GUID& tag, REAL8 value);
  bool SetMainBOOL4(const GUID& tag, INT4 value);
  bool GetMainTimeStamp(const GUID& tag, TIMESTAMPPQDIF* value);
  bool GetMainREAL8(const GUID& tag, REAL8* value);
  bool GetMainBOOL4(const GUID& tag, INT4* value);

 private:
  UINT4 GetField(UINT4 offset) const;
  void SetField(UINT4 offset, UINT4 value);
  void GiveBackMain();

  // The bytes exactly as they go to the file. Numbers are read and changed through GetField and
  // SetField, which fix their byte order.
  uint8_t m_Header[kRecordHeaderBytes] = {};
  UINT4 m_Position = 0;
  // Held by this record until Reset or SetMainCollection releases it to the pool; null means no
  // collection is set.
  PQDIF_E_Collection* m_pcollMain = nullptr;
};
