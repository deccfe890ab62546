#include "foundation/param_apply_ports.h"

#include <mutex>

namespace {
std::mutex g_PortsLock;
ParamApplyPorts g_Ports;
}  // namespace

void SetParamApplyPorts(const ParamApplyPorts& ports) {
  std::lock_guard<std::mutex> guard(g_PortsLock);
  g_Ports = ports;
}

ParamApplyPorts GetParamApplyPorts() {
  std::lock_guard<std::mutex> guard(g_PortsLock);
  return g_Ports;
}
