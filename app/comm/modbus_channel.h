// The Modbus channel: a protocol channel whose plug-in is CModbusAdapter, an in-process adapter
// that serves the channel's image (modbus_data_map.h) through the Modbus RTU slave of Pellan.so.
#pragma once
#include <string>

#include "Pellan.h"
#include "comm/communication_manager.h"
#include "comm/modbus_data_map.h"

// The channel's plug-in. Line parameters from [ModbusConfig]: slave "PellanAdress", port
// "ComPort", baud "SerialBand" for COM1 or "SerialBand2" for COM2 (Pellan's own for others).
// Pellan reads the data map from its server thread: the map is attached before the server
// starts and detached after it stopped.
class CModbusAdapter final : public IProtocolPlugin {
 public:
  CModbusAdapter(pellan::IProtocolPlugin* server, pellan::FreeProtocolFn free, const pellan::MbSlaveConfig& config)
      : m_Server(server), m_Free(free), m_Config(config) {}
  ~CModbusAdapter() override;

  int32_t Attach(ICommunicationData* image, RemoteRequestCallback callback, int32_t reserved) override;
  int32_t Detach() override;
  int32_t Reserved() override { return 1; }
  int32_t StartServer() override;
  int32_t StopServer() override;
  int32_t SetConfig(const void*) override { return 1; }
  // Events go to the data map's history and a completed real-time block to its values at
  // once, in the producer's thread; states are read at each request.
  int32_t NotifyDataChanged(int32_t code) override;
  int32_t InitSoeTime() override { return 1; }
  int32_t PushFluctuation(const FluctuationRecord*) override { return 1; }

 private:
  pellan::IProtocolPlugin* m_Server;
  pellan::FreeProtocolFn m_Free;
  const pellan::MbSlaveConfig m_Config;
  CModbusDataMap m_Map;
  bool m_Attached = false;
  bool m_Running = false;
};

// When [ModbusConfig] "Enable" is 1: loads Pellan.so from `pellanPath` (once per process, kept
// loaded), then constructs, attaches (with `callback`) and starts the channel. The started
// channel is the caller's, released as any channel (Stop, DetachProtocol, delete). Null when
// Modbus is not enabled, or after a failure: "Create Modbus channel Error!" in the log at ERROR
// level, with the channel released.
CommunicationManager* CreateModbusChannel(const std::string& pellanPath, RemoteRequestCallback callback);
