// What the parameter apply reaches outside the foundation: the DSP parameter packet (the
// acquisition core), the protocol side's parameter image and identity strings, and the wiring
// manager. Each is an interface that its owner implements and registers at start-up; while
// one is not registered, the apply skips that step.
#pragma once
#include <cstdint>
#include <string>

// The SysInfor values that the DSP parameter packet carries, as the packet holds them.
struct DspSysValues {
  float ptRatio;  // 1stpt
  float ctRatio;  // 1stct
  float pt;
  float ct;
  float volRms;           // nominal voltage (StandVol)
  float curRms;           // nominal current (I)
  uint32_t statInterval;  // each of the seven statistic intervals, seconds (ST x 60)
  float pt_n;
  float ct_n;
  uint32_t enableExtZeroComponent;
};

class IDspParamSender {
 public:
  virtual ~IDspParamSender() = default;
  // Takes the DSP link's current parameter packet, sets these fields and sends it; nothing
  // when the link is not created.
  virtual void ResendParam(const DspSysValues& values) = 0;
};

class IProtocolPublisher {
 public:
  virtual ~IProtocolPublisher() = default;
  // Refreshes the protocol side's parameter image from the configuration store.
  virtual void NotifyParamChanged() = 0;
  // Identity string `index` (10 LAN1 IP, 11 LAN1 MAC, 12 LAN2 IP, 13 LAN2 MAC), narrow text.
  virtual void DistributeIdentityString(int32_t index, const std::string& text) = 0;
};

class IWiringSetter {
 public:
  virtual ~IWiringSetter() = default;
  // Applies the wiring mode and saves it; 1 when saved.
  virtual int ApplyAndSave(int32_t category, int32_t subType) = 0;
};

// The process-wide registrations (null: not available).
struct ParamApplyPorts {
  IDspParamSender* dsp = nullptr;
  IProtocolPublisher* protocol = nullptr;
  IWiringSetter* wiring = nullptr;
};
void SetParamApplyPorts(const ParamApplyPorts& ports);
ParamApplyPorts GetParamApplyPorts();
