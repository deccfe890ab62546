// The four calls of the DSP link over the software DSP of this process (one processor, 0).
#include "loop/loop.h"

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "ce/time.h"
#include "dsp_settings.h"
#include "loop/protocol.h"
#include "loop/record_layout.h"
#include "measure_engine.h"

namespace loop {
namespace {

constexpr float kVersion = 1.2F;
constexpr uint32_t kVersionWord = 20261217;

class SoftDsp {
 public:
  uint32_t Create(const char* path, uint8_t** areas, const char* size);
  uint32_t Send();
  uint32_t Receive(uint8_t** area);
  uint32_t Delete();

 private:
  void Queue(std::vector<uint8_t> reply);
  void OnParam(const uint8_t* packet);
  void OnStart();
  void OnStop();
  uint32_t OnSamples(const uint8_t* message);

  // Send side: one message at a time.
  std::mutex m_SendLock;
  std::vector<uint8_t> m_SendArea;
  std::optional<DspSettings> m_Settings;
  std::unique_ptr<MeasureEngine> m_Engine;
  std::vector<int16_t> m_Blocks;
  uint32_t m_BlockCount = 0;

  // Reply side.
  std::mutex m_Lock;
  std::condition_variable m_Ready;
  bool m_Created = false;
  bool m_Stopped = false;
  std::deque<std::vector<uint8_t>> m_Replies;
  std::vector<uint8_t> m_Current;  // the message the receive area points at
};

uint32_t SoftDsp::Create(const char* path, uint8_t** areas, const char* size) {
  if (!path || !areas || !size) return DSP_RESULT_FAILED;
  uint32_t bytes = 0;
  const std::string_view text(size);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), bytes);
  if (ec != std::errc() || end != text.data() + text.size() || bytes < proto::kSampleMessageBytes) {
    return DSP_RESULT_FAILED;
  }
  // The DSP program must be there, as on the board.
  std::FILE* program = std::fopen(path, "rb");
  if (!program) return DSP_RESULT_FAILED;
  std::fclose(program);

  std::lock_guard<std::mutex> send(m_SendLock);
  std::lock_guard<std::mutex> guard(m_Lock);
  if (!m_Created) {
    m_SendArea.assign(bytes, 0);
    m_Replies.clear();
    m_Stopped = false;
    m_Engine.reset();
    m_Settings.reset();
    m_Created = true;
  }
  areas[0] = m_SendArea.data();
  areas[1] = nullptr;
  return DSP_RESULT_OK;
}

uint32_t SoftDsp::Delete() {
  std::lock_guard<std::mutex> send(m_SendLock);
  std::lock_guard<std::mutex> guard(m_Lock);
  m_Created = false;
  m_Stopped = true;
  m_Replies.clear();
  m_Engine.reset();
  m_Ready.notify_all();
  return DSP_RESULT_OK;
}

void SoftDsp::Queue(std::vector<uint8_t> reply) {
  std::lock_guard<std::mutex> guard(m_Lock);
  if (m_Stopped) return;
  m_Replies.push_back(std::move(reply));
  m_Ready.notify_one();
}

uint32_t SoftDsp::Send() {
  std::lock_guard<std::mutex> send(m_SendLock);
  {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_Created) return DSP_RESULT_FAILED;
  }
  const uint8_t* message = m_SendArea.data();
  switch (message[0]) {
    case proto::kSampleMessage: return OnSamples(message);
    case proto::kStartCommand: OnStart(); return DSP_RESULT_OK;
    case proto::kStopPacket: OnStop(); return DSP_RESULT_OK;
    default: OnParam(message); return DSP_RESULT_OK;
  }
}

void SoftDsp::OnParam(const uint8_t* packet) {
  DspSettings settings;
  const uint32_t mask = DecodeParamPacket(packet, &settings);
  if (mask != 0) {
    std::vector<uint8_t> reply(5);
    reply[0] = proto::kErrorReply;
    std::memcpy(reply.data() + 1, &mask, 4);
    Queue(std::move(reply));
    return;
  }
  m_Settings = settings;
  // A running DSP takes the new settings from its next second on.
  if (m_Engine) {
    m_Engine = std::make_unique<MeasureEngine>(settings);
    m_BlockCount = 0;
  }
}

void SoftDsp::OnStart() {
  {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Stopped = false;
  }
  std::vector<uint8_t> reply(9);
  reply[0] = proto::kVersionReply;
  std::memcpy(reply.data() + 1, &kVersion, 4);
  std::memcpy(reply.data() + 5, &kVersionWord, 4);
  Queue(std::move(reply));
  if (m_Settings) {
    m_Engine = std::make_unique<MeasureEngine>(*m_Settings);
    m_Blocks.assign(static_cast<size_t>(proto::kBlocksPerRecord) * proto::kChannels * proto::kBlockSamples, 0);
    m_BlockCount = 0;
  }
}

void SoftDsp::OnStop() {
  m_Engine.reset();
  std::lock_guard<std::mutex> guard(m_Lock);
  m_Stopped = true;
  m_Replies.clear();
  m_Ready.notify_all();
}

uint32_t SoftDsp::OnSamples(const uint8_t* message) {
  uint32_t length = 0;
  std::memcpy(&length, message + 1, 4);
  if (length != proto::kSampleDataBytes) return DSP_RESULT_FAILED;
  if (!m_Engine) return DSP_RESULT_OK;  // not started: samples are dropped
  constexpr size_t blockValues = static_cast<size_t>(proto::kChannels) * proto::kBlockSamples;
  const uint8_t* data = message + 5;
  std::memcpy(m_Blocks.data() + m_BlockCount * blockValues, data, blockValues * 2);
  ++m_BlockCount;
  if (m_BlockCount < proto::kBlocksPerRecord) return DSP_RESULT_OK;
  m_BlockCount = 0;
  SYSTEMTIME time{};
  std::memcpy(&time, data + blockValues * 2 + 4, sizeof time);
  std::vector<uint8_t> reply(sizeof proto::kRecordHeader + rec::kBytes);
  std::memcpy(reply.data(), proto::kRecordHeader, sizeof proto::kRecordHeader);
  std::vector<uint32_t> record(rec::kWords);
  m_Engine->Compute(m_Blocks.data(), time, record.data());
  std::memcpy(reply.data() + sizeof proto::kRecordHeader, record.data(), rec::kBytes);
  Queue(std::move(reply));
  return DSP_RESULT_OK;
}

uint32_t SoftDsp::Receive(uint8_t** area) {
  if (!area) return DSP_RESULT_FAILED;
  std::unique_lock<std::mutex> guard(m_Lock);
  m_Ready.wait(guard, [this] { return m_Stopped || !m_Replies.empty(); });
  if (m_Stopped || !m_Created) return DSP_RESULT_FAILED;
  m_Current = std::move(m_Replies.front());
  m_Replies.pop_front();
  *area = m_Current.data();
  return DSP_RESULT_OK;
}

SoftDsp& Dsp() {
  static SoftDsp dsp;
  return dsp;
}

}  // namespace
}  // namespace loop

extern "C" {

uint32_t DSP_Create(const char* programPath, uint8_t** areas, const char* sendAreaSize, uint32_t /*flags*/) {
  return loop::Dsp().Create(programPath, areas, sendAreaSize);
}

uint32_t DSP_Execute_Send(uint32_t processor) { return processor == 0 ? loop::Dsp().Send() : DSP_RESULT_FAILED; }

uint32_t DSP_Execute_Receive(uint32_t processor, uint8_t** receiveArea, void* /*kindWord*/, void* /*link*/) {
  return processor == 0 ? loop::Dsp().Receive(receiveArea) : DSP_RESULT_FAILED;
}

uint32_t DSP_Delete(uint32_t processor) { return processor == 0 ? loop::Dsp().Delete() : DSP_RESULT_FAILED; }
}
