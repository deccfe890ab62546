#include "comm/modbus_channel.h"

#include <dlfcn.h>

#include <mutex>
#include <new>

#include "ce/debug.h"
#include "foundation/param_mgr.h"
#include "foundation/sys_log.h"

namespace {

// Pellan's exports; loaded once and kept for the process.
struct PellanExports {
  pellan::CreateProtocolFn create = nullptr;
  pellan::FreeProtocolFn free = nullptr;
};
std::mutex g_PellanLock;
PellanExports g_Pellan;

bool LoadPellan(const std::string& path) {
  std::lock_guard g(g_PellanLock);
  if (g_Pellan.create) return true;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    ce::DebugOutput("[Modbus] " + path + " cannot be loaded: " + dlerror() + "\r\n");
    return false;
  }
  auto create = reinterpret_cast<pellan::CreateProtocolFn>(dlsym(handle, "CreateProtocol"));
  auto free = reinterpret_cast<pellan::FreeProtocolFn>(dlsym(handle, "FreeProtocol"));
  if (!create || !free) {
    ce::DebugOutput("[Modbus] " + path + " lacks CreateProtocol or FreeProtocol\r\n");
    dlclose(handle);
    return false;
  }
  g_Pellan = {create, free};
  return true;
}

pellan::MbSlaveConfig LineConfig(const CParamMgr& params) {
  MODBUSPARAM modbus{};
  params.GetModbusParam(&modbus);
  const int baud = modbus.ComPort == 1 ? params.GetSerialBand() : modbus.ComPort == 2 ? params.GetSerialBand2() : 0;
  return {modbus.PellanAdress, modbus.ComPort, baud};
}

// The channel's exports: an adapter over a new Pellan server.
IProtocolPlugin* CreateAdapter() {
  const CParamMgr* params = CParamMgr::GetInstance();
  PellanExports pellan;
  {
    std::lock_guard g(g_PellanLock);
    pellan = g_Pellan;
  }
  if (!params || !pellan.create) return nullptr;
  pellan::IProtocolPlugin* server = pellan.create(kMbProtocolType);
  if (!server) return nullptr;
  auto* adapter = new (std::nothrow) CModbusAdapter(server, pellan.free, LineConfig(*params));
  if (!adapter) pellan.free(server, kMbProtocolType);
  return adapter;
}

int32_t FreeAdapter(IProtocolPlugin* adapter) {
  delete adapter;
  return 1;
}

}  // namespace

CModbusAdapter::~CModbusAdapter() {
  StopServer();
  Detach();
  m_Free(m_Server, kMbProtocolType);
}

int32_t CModbusAdapter::Attach(ICommunicationData* image, RemoteRequestCallback, int32_t) {
  if (!image || m_Running) return 0;
  m_Map.SetImage(image);
  m_Attached = true;
  return 1;
}

int32_t CModbusAdapter::Detach() {
  StopServer();
  m_Map.SetImage(nullptr);
  m_Attached = false;
  return 1;
}

int32_t CModbusAdapter::StartServer() {
  if (m_Running) return 1;
  if (!m_Attached) return 0;
  m_Server->SetConfig(&m_Config);
  m_Server->Attach(&m_Map, nullptr);
  if (!m_Server->StartServer()) {
    m_Server->StopServer();  // closes a port that was opened
    m_Server->Detach();
    return 0;
  }
  m_Running = true;
  return 1;
}

int32_t CModbusAdapter::StopServer() {
  if (!m_Running) return 1;
  m_Server->StopServer();
  m_Server->Detach();
  m_Running = false;
  return 1;
}

int32_t CModbusAdapter::NotifyDataChanged(int32_t code) {
  if (code == kChangeSoeQueued) m_Map.TakeEvents();
  if (code == kChangeRealTime) m_Map.TakeValues();
  return 1;
}

CommunicationManager* CreateModbusChannel(const std::string& pellanPath, RemoteRequestCallback callback) {
  const CParamMgr* params = CParamMgr::GetInstance();
  MODBUSPARAM modbus{};
  if (params) params->GetModbusParam(&modbus);
  if (modbus.Enable != 1) return nullptr;
  auto* channel = LoadPellan(pellanPath) ? new (std::nothrow)
                                               CommunicationManager(ProtocolExports{&CreateAdapter, &FreeAdapter})
                                         : nullptr;
  const bool attached = channel && channel->AttachProtocol(callback) == 1;
  if (attached && channel->Start() == 1) return channel;
  if (CSysLog* log = CSysLog::GetInstance()) log->Log(CSysLog::kError, "Create Modbus channel Error!");
  if (channel) {
    channel->Stop();
    channel->DetachProtocol();
    delete channel;
  }
  return nullptr;
}
