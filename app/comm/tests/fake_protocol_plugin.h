// An in-process protocol plug-in for the channel tests: records every operation, answers with
// configurable results, and holds the image and callback it was attached with.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "comm/fluctuation_record.h"
#include "comm/protocol_library.h"
#include "comm/protocol_plugin.h"

class CFakeProtocolPlugin : public IProtocolPlugin {
 public:
  int32_t Attach(ICommunicationData* image, RemoteRequestCallback callback, int32_t reserved) override {
    calls.push_back("Attach");
    m_Image = image;
    m_Callback = callback;
    attachReserved = reserved;
    return attachResult;
  }
  int32_t Detach() override {
    calls.push_back("Detach");
    m_Image = nullptr;
    return detachResult;
  }
  int32_t Reserved() override { return 0; }
  int32_t StartServer() override {
    calls.push_back("StartServer");
    return startResult;
  }
  int32_t StopServer() override {
    calls.push_back("StopServer");
    return stopResult;
  }
  int32_t SetConfig(const void*) override { return 0; }
  int32_t NotifyDataChanged(int32_t code) override {
    std::lock_guard g(m_CodesLock);
    codes.push_back(code);
    return 1;
  }
  int32_t InitSoeTime() override {
    calls.push_back("InitSoeTime");
    return soeTimeResult;
  }
  int32_t PushFluctuation(const FluctuationRecord* record) override {
    fluctuations.push_back(*record);
    return 1;
  }

  ICommunicationData* Image() const { return m_Image; }
  RemoteRequestCallback Callback() const { return m_Callback; }

  int32_t attachResult = 1;
  int32_t detachResult = 1;
  int32_t startResult = 1;
  int32_t stopResult = 1;
  int32_t soeTimeResult = 1;
  int32_t attachReserved = -1;
  std::vector<std::string> calls;
  std::vector<int32_t> codes;  // NotifyDataChanged codes in order
  std::vector<FluctuationRecord> fluctuations;

 private:
  ICommunicationData* m_Image = nullptr;
  RemoteRequestCallback m_Callback = nullptr;
  std::mutex m_CodesLock;  // notifications may come from several threads
};

// Exports over one process-wide fake: CreateProtocol hands it out (null while `g_FakeCreate` is
// false), FreeProtocol counts the releases.
namespace fakeplugin {
inline CFakeProtocolPlugin* g_Plugin = nullptr;
inline bool g_Create = true;
inline int g_Freed = 0;
inline IProtocolPlugin* Create() { return g_Create ? g_Plugin : nullptr; }
inline int32_t Free(IProtocolPlugin* plugin) {
  if (plugin == g_Plugin) ++g_Freed;
  return 1;
}
inline ProtocolExports Exports() { return {&Create, &Free}; }
}  // namespace fakeplugin
