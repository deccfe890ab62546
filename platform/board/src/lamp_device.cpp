// "KEY1:": the key driver's indicator-lamp lines.
#include <bitset>
#include <mutex>

#include "board/ioctl.h"
#include "devices.h"

namespace board::detail {
namespace {

// Keeps one on/off bit per lamp line. The driver side switches a line through OnIoControl, which
// stores the bit and then tells the listener about a real change; the panel side reads bits with
// Line.
class LampDevice final : public Device, public LampPanel {
 public:
  LampDevice() : Device("KEY1:") {}

  bool Line(uint32_t line) const override {
    std::lock_guard lock(mutex_);
    return line < key::kLines && lines_[line];
  }
  void SetListener(Listener listener) override {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
  }

 protected:
  Error OnIoControl(OpenFile&, uint32_t code, const void* in, uint32_t inSize, void*, uint32_t, uint32_t*) override {
    if (code != key::kLampOn && code != key::kLampOff) return Error::NotSupported;
    uint32_t line;
    if (!InputU32(in, inSize, &line) || line >= key::kLines) return Error::InvalidParameter;
    bool on = code == key::kLampOn;
    Listener listener;
    {
      std::lock_guard lock(mutex_);
      // Switching on a lamp that is already lit succeeds without a call to the listener.
      if (lines_[line] == on) return Error::None;
      lines_[line] = on;
      // Copied under the lock and called after it, so the listener can call Line without deadlock.
      listener = listener_;
    }
    if (listener) listener(line, on);
    return Error::None;
  }

  void OnReset() override {
    std::lock_guard lock(mutex_);
    // Lamps go dark without a listener call, and the listener must be set again afterwards.
    lines_.reset();
    listener_ = nullptr;
  }

 private:
  mutable std::mutex mutex_;
  std::bitset<key::kLines> lines_;
  Listener listener_;
};

}  // namespace

std::unique_ptr<Device> MakeLampDevice() { return std::make_unique<LampDevice>(); }

}  // namespace board::detail
