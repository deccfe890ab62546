// A plug-in library for the loader tests. Built twice: complete, and (with
// FAKE_PLUGIN_NO_FREE) without its FreeProtocol export. KX_FAKE_PLUGIN_REFUSE set to "attach" or
// "start" makes that step fail.
#include <cstdlib>
#include <cstring>

#include "comm/protocol_plugin.h"

namespace {

bool Refuses(const char* step) {
  const char* refused = std::getenv("KX_FAKE_PLUGIN_REFUSE");
  return refused && std::strcmp(refused, step) == 0;
}

class CLibraryPlugin : public IProtocolPlugin {
 public:
  int32_t Attach(ICommunicationData*, RemoteRequestCallback, int32_t) override { return Refuses("attach") ? 0 : 1; }
  int32_t Detach() override { return 1; }
  int32_t Reserved() override { return 0; }
  int32_t StartServer() override { return Refuses("start") ? 0 : 1; }
  int32_t StopServer() override { return 7; }  // recognisable in the test
  int32_t SetConfig(const void*) override { return 0; }
  int32_t NotifyDataChanged(int32_t) override { return 1; }
  int32_t InitSoeTime() override { return 1; }
  int32_t PushFluctuation(const FluctuationRecord*) override { return 1; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) IProtocolPlugin* CreateProtocol() { return new CLibraryPlugin; }

#ifndef FAKE_PLUGIN_NO_FREE
extern "C" __attribute__((visibility("default"))) int32_t FreeProtocol(IProtocolPlugin* plugin) {
  delete plugin;
  return 1;
}
#endif
