// Wiring modes: CWireConnMgr keeps the process-wide mode (which phases are measured, phase or
// line voltages, the DSP's wiring code) and applies changes; CWireConnSetting is the value
// object through which the screens, the remote setting and the start-up apply and save a mode.
#pragma once
#include <atomic>
#include <cstdint>

#include "foundation/lock.h"
#include "foundation/param_apply_ports.h"

struct SoeRecord;

// What applying a mode reaches outside the foundation. The owners register their side at
// start-up; while the DSP side is missing, SetMode changes nothing.
class IWiringDsp {
 public:
  virtual ~IWiringDsp() = default;
  // Sends the wiring code (with the nominal voltage as stored now) to the DSP.
  virtual int SetWiring(uint32_t code) = 0;
  // The DSP's last error text.
  virtual const char* GetErrorText() const = 0;
};

class ISoeQueue {
 public:
  virtual ~ISoeQueue() = default;
  virtual void PutSoeEvent(const SoeRecord& record) = 0;
  virtual void SignalSoeEvent() = 0;
};

struct WiringPorts {
  IWiringDsp* dsp = nullptr;
  ISoeQueue* soe = nullptr;
  int (*showErrorBox)(const char* text) = nullptr;  // the UI toolkit's error message box
};

// Voltage modes.
inline constexpr int32_t kVoltModeNone = -1;
inline constexpr int32_t kVoltModePhase = 0;
inline constexpr int32_t kVoltModeLine = 1;

// Event type of the wiring-change record.
inline constexpr int32_t kSoeWiringChanged = 23;

class CWireConnMgr {
 public:
  CWireConnMgr() = default;
  CWireConnMgr(const CWireConnMgr&) = delete;
  CWireConnMgr& operator=(const CWireConnMgr&) = delete;

  static CWireConnMgr* GetInstance();

  void SetPorts(const WiringPorts& ports);
  WiringPorts GetPorts() const;

  // Start-up apply: no lock, no DSP command.
  void InitMode(int32_t category, int32_t subType);
  // Back to the first state: no mode, nothing measured, a recalculation due, no ports (for a
  // start of the program's parts after they were released in one process).
  void Reset();
  // Applies a changed mode under the lock and sends its code to the DSP.
  void SetMode(int32_t category, int32_t subType);
  // Reads WireConnectType from the configuration store and applies it.
  void LoadFromConfig();
  int IsChanged(int32_t category, int32_t subType) const;
  static uint8_t GetWiringCode(int32_t category, int32_t subType);
  void NotifyChanged();

  uint8_t HasVoltageL2() const { return m_VoltL2; }
  uint8_t HasVoltageL3() const { return m_VoltL3; }
  uint8_t HasCurrentL2() const { return m_CurL2; }
  uint8_t HasCurrentL3() const { return m_CurL3; }
  int IsLineVoltMode() const { return m_VoltMode == kVoltModeLine ? 1 : 0; }
  int32_t GetVoltMode() const { return m_VoltMode; }
  int32_t GetCategory() const { return m_Category; }
  int32_t GetSubType() const { return m_SubType; }
  uint8_t GetRecalcFlag() const { return m_Recalc; }
  void SetRecalcFlag(uint8_t flag) { m_Recalc = flag; }

  void ResetChannelFlags();
  int SetChannelFlags(int32_t category, int32_t subType);
  void UpdateVoltMode();
  void ConvertNominalVoltage(bool toLine);
  void ReportWiringEvent();
  void ShowDspError();

  // In-place phase-to-line conversion of the three voltage blocks: six blocks of count / 6
  // values (the first three converted), or, for PhaseToLineVolt, three blocks of count / 3.
  static void PhaseToLineI16(int16_t* samples, int count);
  static void PhaseToLineF32(float* values, int count);
  // Callers pass at most kPhaseToLineVoltMax values; one scratch area serves every call.
  static constexpr int kPhaseToLineVoltMax = 3072;
  static void PhaseToLineVolt(float* values, int count);

 private:
  static int32_t VoltModeOf(int32_t category, int32_t subType);

  // Read without the lock by the measurement threads and the screens.
  std::atomic<uint8_t> m_VoltL1{0}, m_VoltL2{0}, m_VoltL3{0};
  std::atomic<uint8_t> m_CurL1{0}, m_CurL2{0}, m_CurL3{0};
  std::atomic<uint8_t> m_Recalc{1};
  uint8_t m_FirstEvaluation = 1;  // the first voltage-mode evaluation converts nothing
  CLock m_Lock;
  std::atomic<int32_t> m_VoltMode{kVoltModePhase};
  std::atomic<int32_t> m_Category{0};
  std::atomic<int32_t> m_SubType{-1};
  mutable CLock m_PortsLock;
  WiringPorts m_Ports;
};

class CWireConnSetting {
 public:
  CWireConnSetting() = default;
  CWireConnSetting(int32_t category, int32_t subType) : m_Category(category), m_SubType(subType) {}

  void SetCategory(int32_t category) { m_Category = category; }
  void SetSubType(int32_t subType) { m_SubType = subType; }
  int32_t GetCategory() const { return m_Category; }
  int32_t GetSubType() const { return m_SubType; }

  void Apply();
  // Writes the DSP wiring code and the WireConnectType record; 1 when both writes succeeded.
  int Save();
  int Load();
  // At start-up: InitMode when both numbers are non-zero.
  void ApplyInitial();

 private:
  int32_t m_Category = 0;
  int32_t m_SubType = 0;
};

// The parameter-apply path's way to the wiring mode (screens and remote setting): applies the
// mode and saves it; 1 when saved.
class CWiringSetter : public IWiringSetter {
 public:
  int ApplyAndSave(int32_t category, int32_t subType) override;
};
