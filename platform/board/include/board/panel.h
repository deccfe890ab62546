// Test and front-panel interface of the simulated board devices: see and set each device's
// state and inject faults, beside the normal driver calls of driver.h. Every panel is safe
// to use from any thread while the device is in use.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/scenario.h"

namespace board {

// Faults every device can be given. A count of failures applies to the next calls of that
// kind; `code` 0 matches every control code.
class DevicePanel {
 public:
  virtual ~DevicePanel() = default;
  virtual void FailOpens(int count) = 0;
  virtual void FailReads(int count) = 0;
  virtual void FailWrites(int count) = 0;
  virtual void FailIoControls(uint32_t code, int count) = 0;
  // Number of control calls with `code` accepted so far (0 = all codes).
  virtual uint64_t IoControlCount(uint32_t code) const = 0;
};

// "GPM1:" sampling converter.
class SamplerPanel : public virtual DevicePanel {
 public:
  enum class Pace {
    RealTime,  // one read every 2.5 ms of the monotonic clock, without drift
    Fast,      // as fast as the reader takes them; each read advances the simulated clock 2.5 ms
  };
  virtual void SetPace(Pace pace) = 0;
  virtual Pace GetPace() const = 0;
  // Replaces the scenario file of the device folder until ResetDevices.
  virtual void SetScenario(const Scenario& scenario) = 0;
  virtual void SetScale(const SampleScale& scale) = 0;
  virtual uint32_t ControlWord() const = 0;
  virtual uint32_t Multiplier() const = 0;  // last multiplier control input
  virtual bool Enabled() const = 0;
  virtual uint64_t SamplesDelivered() const = 0;  // per channel, since the scenario's start
  // The next `count` interrupts are lost: their reads never reach the reader, the interrupt
  // count and the signal move on.
  virtual void DropReads(int count) = 0;
  // The interrupt count that the next read reports (the one after it reports value + 1).
  virtual void SetInterruptCount(uint16_t value) = 0;
};

// "KIC1:" system information and identity (identity.bin in the device folder).
class IdentityPanel : public virtual DevicePanel {
 public:
  virtual bool SetIdentity(const std::array<uint8_t, 8>& id) = 0;  // stored in the file
  virtual bool GetIdentity(std::array<uint8_t, 8>* id) = 0;        // generated on first use
  virtual void SetVersions(uint32_t osVersion, uint32_t hardwareVersion) = 0;
  virtual void SetText(int index, const std::string& gbkText) = 0;  // index 0..2
  // Answer the identity request with `bytes` bytes instead of 8 (0 = normal).
  virtual void SetIdentityReplyLength(uint32_t bytes) = 0;
};

// "KEY1:" indicator lamps.
class LampPanel : public virtual DevicePanel {
 public:
  virtual bool Line(uint32_t line) const = 0;
  // Called after every change with the line and its new state (front-panel picture).
  using Listener = std::function<void(uint32_t line, bool on)>;
  virtual void SetListener(Listener listener) = 0;
};

// "GIO1:" pins: relay outputs and the power-fail input.
class PinPanel : public virtual DevicePanel {
 public:
  virtual bool Pin(uint32_t pin) const = 0;
  // Drives an input pin from outside; an edge on a bound, enabled pin sets its event.
  virtual void SetInputPin(uint32_t pin, bool level) = 0;
  virtual uint32_t PinMode(uint32_t pin) const = 0;
  virtual bool InterruptBound(uint32_t pin) const = 0;
  using Listener = std::function<void(uint32_t pin, bool level)>;
  virtual void SetListener(Listener listener) = 0;  // output changes
};

// "GIN1:" digital inputs.
class InputPanel : public virtual DevicePanel {
 public:
  virtual bool Input(uint32_t index) const = 0;
  // Sets the inputs; each one that changed signals its registered event (input 0 first).
  virtual void SetInput(uint32_t index, bool state) = 0;
  virtual void SetInputs(bool input0, bool input1) = 0;
  virtual bool Registered(uint32_t index) const = 0;
};

// "IIC4:" calibration store (calib.bin in the device folder).
class CalibrationPanel : public virtual DevicePanel {
 public:
  virtual std::vector<uint8_t> Contents() = 0;
  virtual bool SetContents(const std::vector<uint8_t>& bytes) = 0;  // stored in the file
};

// "EPM1:" storage device.
class StoragePanel : public virtual DevicePanel {
 public:
  virtual void SetStatusValue(uint32_t value) = 0;
  virtual uint32_t Level() const = 0;
  virtual uint32_t SwitchState() const = 0;
};

// "NDS0:" network driver.
class NetworkPanel : public virtual DevicePanel {
 public:
  virtual std::vector<std::string> Rebinds() const = 0;  // adapter names, oldest first
};

SamplerPanel& Sampler();
IdentityPanel& Identity();
LampPanel& Lamps();
PinPanel& Pins();
InputPanel& Inputs();
CalibrationPanel& Calibration();
StoragePanel& Storage();
NetworkPanel& Network();

// Tests: puts every device back into its power-on state (faults, scenario override, pins,
// lamps, inputs, input and interrupt registrations). Open handles stay usable.
void ResetDevices();

}  // namespace board
