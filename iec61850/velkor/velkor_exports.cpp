// The exports of Velkor.so.
#include <new>

#include "velkor_plugin.h"

#define VELKOR_EXPORT extern "C" __attribute__((visibility("default")))

VELKOR_EXPORT IProtocolPlugin* CreateProtocol() {
  const FailureSwitches switches = FailureSwitchesFromEnvironment();
  if (switches.create) return nullptr;
  return new (std::nothrow) CVelkorPlugin(switches);
}

VELKOR_EXPORT int32_t FreeProtocol(IProtocolPlugin* plugin) {
  delete plugin;
  return 1;
}

// Lets a worker held by the failure switch "hold" go on (tests).
VELKOR_EXPORT void VelkorReleaseWorker() { CVelkorPlugin::ReleaseHeldWorkers(); }
