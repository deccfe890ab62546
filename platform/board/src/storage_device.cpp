// "EPM1:": the storage device's status, level and switch commands.
#include <mutex>

#include "board/ioctl.h"
#include "devices.h"

namespace board::detail {
namespace {

constexpr uint32_t kDefaultStatus = 100;
constexpr uint32_t kMaxLevel = 100;

class StorageDevice final : public Device, public StoragePanel {
 public:
  StorageDevice() : Device("EPM1:") {}

  void SetStatusValue(uint32_t value) override {
    std::lock_guard lock(mutex_);
    status_ = value;
  }
  uint32_t Level() const override {
    std::lock_guard lock(mutex_);
    return level_;
  }
  uint32_t SwitchState() const override {
    std::lock_guard lock(mutex_);
    return switch_;
  }

 protected:
  Error OnIoControl(OpenFile&, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                    uint32_t* returned) override {
    std::lock_guard lock(mutex_);
    uint32_t value;
    switch (code) {
      case epm::kQueryStatus: return OutputU32(out, outSize, returned, status_);
      case epm::kSetLevel:
        if (!InputU32(in, inSize, &value) || value > kMaxLevel) return Error::InvalidParameter;
        level_ = value;
        return Error::None;
      case epm::kSetSwitch:
        if (!InputU32(in, inSize, &value) || value > 1) return Error::InvalidParameter;
        switch_ = value;
        return Error::None;
      case epm::kCommandA:
      case epm::kCommandB: return Error::None;
      default: return Error::NotSupported;
    }
  }

  void OnReset() override {
    std::lock_guard lock(mutex_);
    status_ = kDefaultStatus;
    level_ = 0;
    switch_ = 0;
  }

 private:
  mutable std::mutex mutex_;
  uint32_t status_ = kDefaultStatus;
  uint32_t level_ = 0;
  uint32_t switch_ = 0;
};

}  // namespace

std::unique_ptr<Device> MakeStorageDevice() { return std::make_unique<StorageDevice>(); }

}  // namespace board::detail
