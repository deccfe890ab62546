// CDspLink: the main program's single door to the measurement DSP through Loop. Sends the
// parameter packet, the start command, the stop packet and the sample blocks (each message and
// its send one atomic step under the send lock), receives and classifies the replies, and keeps
// the last DSP error code and version.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

#include "core/dsp_param_packet.h"
#include "foundation/lock.h"
#include "records/measure_record.h"

// Kinds of DSP replies.
enum DspReplyKind : int {
  kDspReplyUnknown = 0,
  kDspReplyRecord = 1,
  kDspReplyError = 3,
  kDspReplyVersion = 4,
};

class CDspLink {
 public:
  static CDspLink* GetInstance();

  int Create();
  bool IsCreated() const { return m_Created; }
  int SendParam(const DspParamPacket& packet);
  // Edits the link's packet and sends it, both under the send lock, so that no other send
  // or edit falls between them.
  int UpdateParam(const std::function<void(DspParamPacket&)>& edit);
  // Sends the link's packet as a wiring change: dataType 1, connectType = code, volRMS = the
  // nominal voltage stored now.
  int SetWiring(uint32_t code);
  void SendStart();
  int SendStop();
  int SendSamples(const uint8_t* data, uint32_t n);
  // Blocks until the DSP replies. Record: copied into `record`, 1. Error report: code stored, 0.
  // Version and unknown replies: 1, record untouched. Failed receive: 0, *kind unchanged.
  int Receive(MeasureRecord* record, int* kind);
  // A copy of the link's packet, taken under the send lock.
  void GetParam(DspParamPacket* out) const;
  int GetDspVersion(float* out) const;
  int GetErrorCode() const { return m_ErrorCode; }
  const char* GetErrorText() const;
  int Delete();
  int SendCommandWord();
  // The link is always ready to take a message.
  int IsReady() const { return 1; }

  // Classifies a reply and keeps what it reports (version, error code).
  int ClassifyReply(const uint8_t* reply);
  // Error code of an error mask: number of the lowest set bit of bits 0-7 plus 1; 0 if none.
  static int ErrorCodeOfMask(uint32_t mask);

  CDspLink() = default;
  CDspLink(const CDspLink&) = delete;
  CDspLink& operator=(const CDspLink&) = delete;

 private:
  int SendLocked();
  int SendPacketLocked(const DspParamPacket& packet);

  std::atomic<bool> m_Created{false};  // read by the senders' threads
  // Loop's two message areas, in this order: send area, then the last message received.
  uint8_t* m_Areas[2] = {nullptr, nullptr};
  mutable CLock m_SendLock;  // guards m_Packet and the send area
  DspParamPacket m_Packet{};
  // Read without the lock by other threads.
  std::atomic<int> m_ErrorCode{0};
  std::atomic<float> m_Version{0.0F};
  uint32_t m_VersionWord2 = 0;  // kept, not read
};
