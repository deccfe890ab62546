#include "core/dsp_link.h"

#include <cstring>
#include <string>

#include "ce/debug.h"
#include "foundation/module_paths.h"
#include "foundation/param_mgr.h"
#include "loop/loop.h"
#include "loop/protocol.h"

namespace {

constexpr char kSendAreaSize[] = "61440";
constexpr uint32_t kSendAreaBytes = 61440;
constexpr uint32_t kMaxPathBytes = 260;

}  // namespace

CDspLink* CDspLink::GetInstance() {
  static CDspLink link;
  return &link;
}

int CDspLink::Create() {
  if (m_Created) return 1;
  const std::string path = GetModuleDir() + "loop.out";
  if (path.size() + 1 > kMaxPathBytes) return 0;
  if (DSP_Create(path.c_str(), m_Areas, kSendAreaSize, 0) == DSP_RESULT_FAILED) return 0;
  m_Created = true;
  return 1;
}

int CDspLink::SendLocked() {
  if (!m_Areas[0]) return 0;  // not created: no send area
  return DSP_Execute_Send(0) == DSP_RESULT_FAILED ? 0 : 1;
}

int CDspLink::SendPacketLocked(const DspParamPacket& packet) {
  if (!m_Areas[0]) return 0;
  std::memcpy(m_Areas[0], &packet, sizeof packet);
  ce::DebugOutput(FormatPacketDump(packet));
  return SendLocked();
}

int CDspLink::SendParam(const DspParamPacket& packet) {
  CAutoLock lock(&m_SendLock);
  m_Packet = packet;
  return SendPacketLocked(m_Packet);
}

int CDspLink::SetWiring(uint32_t code) {
  SYSPARAM sys{};
  CParamMgr* store = CParamMgr::GetInstance();
  if (store) store->GetSysParam(&sys);
  return UpdateParam([&](DspParamPacket& packet) {
    packet.dataType = 1;
    packet.connectType = code & 0xFF;
    if (store) packet.volRMS = static_cast<float>(sys.StandVol);
  });
}

int CDspLink::UpdateParam(const std::function<void(DspParamPacket&)>& edit) {
  CAutoLock lock(&m_SendLock);
  edit(m_Packet);
  return SendPacketLocked(m_Packet);
}

void CDspLink::SendStart() {
  CAutoLock lock(&m_SendLock);
  if (!m_Areas[0]) return;
  m_Areas[0][0] = loop::proto::kStartCommand;
  SendLocked();
}

int CDspLink::SendStop() {
  CAutoLock lock(&m_SendLock);
  DspParamPacket stop = m_Packet;
  stop.dataType = loop::proto::kStopPacket;
  if (!m_Areas[0]) return 0;
  std::memcpy(m_Areas[0], &stop, sizeof stop);
  return SendLocked();
}

int CDspLink::SendSamples(const uint8_t* data, uint32_t n) {
  CAutoLock lock(&m_SendLock);
  if (!m_Areas[0] || !data || n > kSendAreaBytes - 5) return 0;
  m_Areas[0][0] = loop::proto::kSampleMessage;
  std::memcpy(m_Areas[0] + 1, &n, 4);
  std::memcpy(m_Areas[0] + 5, data, n);
  return SendLocked();
}

int CDspLink::SendCommandWord() {
  CAutoLock lock(&m_SendLock);
  if (!m_Areas[0]) return 0;
  static constexpr uint8_t kWord[4] = {0x53, 0x35, 0x54, 0x45};  // "S5TE"
  std::memcpy(m_Areas[0], kWord, sizeof kWord);
  return SendLocked();
}

int CDspLink::ErrorCodeOfMask(uint32_t mask) {
  for (int bit = 0; bit < 8; ++bit) {
    if (mask & (1u << bit)) return bit + 1;
  }
  return 0;
}

int CDspLink::ClassifyReply(const uint8_t* reply) {
  if (std::memcmp(reply, loop::proto::kRecordHeader, sizeof loop::proto::kRecordHeader) == 0) {
    return kDspReplyRecord;
  }
  if (reply[0] == loop::proto::kErrorReply) {
    uint32_t mask;
    std::memcpy(&mask, reply + 1, 4);
    m_ErrorCode = ErrorCodeOfMask(mask);
    return kDspReplyError;
  }
  if (reply[0] == loop::proto::kVersionReply) {
    float version;
    uint32_t word2;
    std::memcpy(&version, reply + 1, 4);
    std::memcpy(&word2, reply + 5, 4);
    if (version > 0.0F) {
      m_Version = version;
      m_VersionWord2 = word2;
    }
    return kDspReplyVersion;
  }
  return kDspReplyUnknown;
}

int CDspLink::Receive(MeasureRecord* record, int* kind) {
  if (DSP_Execute_Receive(0, &m_Areas[1], kind, this) == DSP_RESULT_FAILED || !m_Areas[1]) return 0;
  *kind = ClassifyReply(m_Areas[1]);
  switch (*kind) {
    case kDspReplyRecord: std::memcpy(record, m_Areas[1] + sizeof loop::proto::kRecordHeader, sizeof *record); return 1;
    case kDspReplyError: return 0;
    default: return 1;
  }
}

void CDspLink::GetParam(DspParamPacket* out) const {
  CAutoLock lock(&m_SendLock);
  *out = m_Packet;
}

int CDspLink::GetDspVersion(float* out) const {
  const float version = m_Version;
  *out = version > 0.0F ? version : 0.0F;
  return version > 0.0F ? 1 : 0;
}

const char* CDspLink::GetErrorText() const {
  switch (m_ErrorCode) {
    case 0: return "没有错误";
    case 2: return "接线类型错误";
    case 3: return "DSP返回时间错误";
    case 4: return "PT设置错误";
    case 5: return "CT设置错误";
    case 6: return "电压有效值错误";
    case 7: return "电流有效值错误";
    case 8: return "频率错误";
    default: return "错误的错误码";
  }
}

int CDspLink::Delete() {
  // The message areas go with the DSP: no send may use them afterwards, and a later Create
  // loads the program again.
  CAutoLock lock(&m_SendLock);
  m_Areas[0] = nullptr;
  m_Areas[1] = nullptr;
  m_Created = false;
  return DSP_Delete(0) == DSP_RESULT_FAILED ? 0 : 1;
}
