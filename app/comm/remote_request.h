// The remote-request callback that every protocol channel hands to its plug-in: the station
// sets one measurement parameter, the monitor name or an adapter's IP address, reboots the
// device, starts or stops a waveform recording, or makes the program take over a newly
// activated setting group. The parameter logic is the parameter apply's (CParamSetter).
#pragma once
#include <cstdint>

#include "comm/protocol_plugin.h"

// The event record number of the acquisition core, registered by it at start-up (a manual
// recording is refused, and logged, while it is not). The waveform recorder advances the number
// when a recording ends.
struct RemoteRecordPorts {
  uint32_t (*current)() = nullptr;  // the current event record number
};
void SetRemoteRecordPorts(const RemoteRecordPorts& ports);

enum RemoteRequestType : int32_t {
  kRequestSetParam = 1,
  kRequestSetText = 2,
  kRequestControl = 3,
  kRequestApplyGroup = 4,
};
enum RemoteTextItem : int32_t { kTextMonitorName = 5, kTextLan1Ip = 10, kTextLan2Ip = 12 };
enum RemoteCommand : int32_t { kCommandReboot = 1, kCommandStartRecord = 2, kCommandStopRecord = 3 };
// Value-type byte of a parameter request: where its float value stands.
inline constexpr uint8_t kValueAtWord3 = 7;
inline constexpr uint8_t kValueAtWord2 = 14;

// 1 when the request was carried out or needed nothing, 0 when it was refused (by the apply
// code, or a malformed request: unknown parameter id, text without terminator or too long).
int32_t RemoteRequestProc(const RemoteRequest* request);
