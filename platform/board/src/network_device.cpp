// "NDS0:": the network driver's adapter rebind request.
#include <mutex>
#include <string>
#include <vector>

#include "board/ioctl.h"
#include "devices.h"

namespace board::detail {
namespace {

// Turns each valid rebind request into a plain string and appends it to a list that the panel side
// reads back with Rebinds. Repeated names are kept, in order of arrival.
class NetworkDevice final : public Device, public NetworkPanel {
 public:
  NetworkDevice() : Device("NDS0:") {}

  // Returns a copy, so the caller can walk it while new requests arrive.
  std::vector<std::string> Rebinds() const override {
    std::lock_guard lock(mutex_);
    return rebinds_;
  }

 protected:
  Error OnIoControl(OpenFile&, uint32_t code, const void* in, uint32_t inSize, void*, uint32_t, uint32_t*) override {
    if (code != nds::kRebindAdapter) return Error::NotSupported;
    if (in == nullptr || inSize != nds::kRebindInputBytes) return Error::InvalidParameter;
    // Adapter names are ASCII; the first NUL character ends the name.
    const auto* bytes = static_cast<const uint8_t*>(in);
    std::string name;
    // Each character is two bytes, low byte first: 0x4E 0x00 gives 0x004E, 'N'. Without a NUL the
    // name fills the whole buffer.
    for (uint32_t i = 0; i + 1 < inSize; i += 2) {
      uint16_t ch = static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8);
      if (ch == 0) break;
      if (ch > 0x7F) return Error::InvalidParameter;
      name.push_back(static_cast<char>(ch));
    }
    // A buffer that starts with NUL ends up here, so no empty name is recorded.
    if (name.empty()) return Error::InvalidParameter;
    std::lock_guard lock(mutex_);
    rebinds_.push_back(name);
    return Error::None;
  }

  void OnReset() override {
    std::lock_guard lock(mutex_);
    rebinds_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> rebinds_;
};

}  // namespace

std::unique_ptr<Device> MakeNetworkDevice() { return std::make_unique<NetworkDevice>(); }

}  // namespace board::detail
