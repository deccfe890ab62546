// "GIO1:": general-purpose pins. Outputs drive the relays (pins 105, 106); pin 156 is the
// power-fail input (high while power is present), whose edges set a bound event.
#include <bitset>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include <ce/sync.h>

#include "board/ioctl.h"
#include "devices.h"

namespace board::detail {
namespace {

constexpr uint32_t kPowerFailPin = 156;
constexpr uint32_t kIrqBase = 32;      // interrupt line of a pin = pin + kIrqBase
constexpr uint32_t kSysIntrBase = 16;  // system interrupt of a line = line + kSysIntrBase

// Inputs and outputs share levels_: the panel side changes pins with SetInputPin, which sets a
// bound event, and the driver side with Output, which calls the listener instead. To bind an
// interrupt, a caller must first request the system interrupt with kRequestSysIntr, as
// kBindInterrupt refuses one that is not in sysIntrs_.
class PinDevice final : public Device, public PinPanel {
 public:
  // Without this reset the power-fail pin would start low, which means power is lost.
  PinDevice() : Device("GIO1:") { OnReset(); }

  bool Pin(uint32_t pin) const override {
    std::lock_guard lock(mutex_);
    return pin < gio::kPins && levels_[pin];
  }
  void SetInputPin(uint32_t pin, bool level) override {
    if (pin >= gio::kPins) return;
    std::lock_guard lock(mutex_);
    // Only a change counts, and both directions do: rising and falling edges set the same event.
    if (levels_[pin] == level) return;
    levels_[pin] = level;
    auto it = bindings_.find(pin);
    if (it != bindings_.end() && it->second.event != nullptr) it->second.event->Set();
  }
  // 0 stands for a pin whose mode was not set, and is also what a stored mode 0 returns.
  uint32_t PinMode(uint32_t pin) const override {
    std::lock_guard lock(mutex_);
    auto it = modes_.find(pin);
    return it == modes_.end() ? 0 : it->second;
  }
  bool InterruptBound(uint32_t pin) const override {
    std::lock_guard lock(mutex_);
    return bindings_.count(pin) != 0;
  }
  void SetListener(Listener listener) override {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
  }

 protected:
  Error OnIoControl(OpenFile& file, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                    uint32_t* returned) override {
    // Codes with their own input layout are handled first, and Output must run here because it
    // takes mutex_ itself. The remaining codes share one 32-bit input and one lock below, so an
    // unknown code with malformed input gives InvalidParameter, not NotSupported.
    switch (code) {
      case gio::kOutputOn:
      case gio::kOutputOff: return Output(in, inSize, code == gio::kOutputOn);
      case gio::kSetMode: {
        gio::PinMode mode;
        if (in == nullptr || inSize != sizeof(mode)) return Error::InvalidParameter;
        std::memcpy(&mode, in, sizeof(mode));
        if (mode.pin >= gio::kPins) return Error::InvalidParameter;
        std::lock_guard lock(mutex_);
        modes_[mode.pin] = mode.mode;
        return Error::None;
      }
      case gio::kBindInterrupt: {
        gio::InterruptBinding binding;
        if (in == nullptr || inSize != sizeof(binding)) return Error::InvalidParameter;
        std::memcpy(&binding, in, sizeof(binding));
        std::lock_guard lock(mutex_);
        // The system interrupt must belong to this pin and be requested already: pin 156 is
        // accepted only with 204, and only while 204 is in sysIntrs_.
        if (binding.pin >= gio::kPins || binding.event == nullptr ||
            binding.sysIntr != binding.pin + kIrqBase + kSysIntrBase || sysIntrs_.count(binding.sysIntr) == 0) {
          return Error::InvalidParameter;
        }
        // A second binding of the same pin replaces the first, including its owner.
        bindings_[binding.pin] = {binding.sysIntr, binding.event, &file};
        return Error::None;
      }
      case gio::kGetDirectTable: return Error::NotSupported;  // callers fall back to the control codes
      default: break;
    }
    uint32_t value;
    if (!InputU32(in, inSize, &value)) return Error::InvalidParameter;
    std::lock_guard lock(mutex_);
    switch (code) {
      case gio::kReadPin:
        if (value >= gio::kPins) return Error::InvalidParameter;
        return OutputU32(out, outSize, returned, levels_[value] ? 1 : 0);
      case gio::kGetIrq:
        if (value >= gio::kPins) return Error::InvalidParameter;
        return OutputU32(out, outSize, returned, value + kIrqBase);
      case gio::kRequestSysIntr:
        // The input is an interrupt line, not a pin, so valid values start at 32.
        if (value < kIrqBase || value >= kIrqBase + gio::kPins) return Error::InvalidParameter;
        // Being a set, a repeated request changes nothing and returns the same number.
        sysIntrs_.insert(value + kSysIntrBase);
        return OutputU32(out, outSize, returned, value + kSysIntrBase);
      // There is no pending state to clear; the call only checks that the system interrupt was
      // requested.
      case gio::kAckInterrupt: return sysIntrs_.count(value) ? Error::None : Error::InvalidParameter;
      // Takes the pin, while kAckInterrupt and kReleaseSysIntr take the system interrupt: 156
      // here, 204 there.
      case gio::kDisableInterrupt:
        if (bindings_.erase(value) == 0) return Error::InvalidParameter;
        return Error::None;
      case gio::kReleaseSysIntr:
        if (sysIntrs_.erase(value) == 0) return Error::InvalidParameter;
        return Error::None;
      default: return Error::NotSupported;
    }
  }

  // A binding ends with the handle that made it: its event may go with its owner.
  void OnClose(OpenFile& file) override {
    std::lock_guard lock(mutex_);
    // Only bindings go with the handle; sysIntrs_ records no owner, so requested numbers stay
    // until released or reset.
    std::erase_if(bindings_, [&](const auto& entry) { return entry.second.owner == &file; });
  }

  void OnReset() override {
    std::lock_guard lock(mutex_);
    levels_.reset();
    // Power is present after a reset. The level is written directly, so no event is set.
    levels_[kPowerFailPin] = true;
    modes_.clear();
    bindings_.clear();
    sysIntrs_.clear();
    listener_ = nullptr;
  }

 private:
  struct Binding {
    uint32_t sysIntr;
    // Not owned; OnClose drops the binding when the handle that supplied it closes.
    ce::Event* event;
    const OpenFile* owner;
  };

  Error Output(const void* in, uint32_t inSize, bool level) {
    uint32_t pin;
    if (!InputU32(in, inSize, &pin) || pin >= gio::kPins) return Error::InvalidParameter;
    Listener listener;
    {
      std::lock_guard lock(mutex_);
      if (levels_[pin] == level) return Error::None;
      levels_[pin] = level;
      // The listener is copied under the lock and called without it, so it may call back into this
      // device. A listener replaced in between can still receive this one change.
      listener = listener_;
    }
    if (listener) listener(pin, level);
    return Error::None;
  }

  mutable std::mutex mutex_;
  std::bitset<gio::kPins> levels_;
  std::map<uint32_t, uint32_t> modes_;
  std::map<uint32_t, Binding> bindings_;
  std::set<uint32_t> sysIntrs_;
  Listener listener_;
};

}  // namespace

std::unique_ptr<Device> MakePinDevice() { return std::make_unique<PinDevice>(); }

}  // namespace board::detail
