// "KIC1:": versions, texts, processor information and the 8-byte system identity. The
// identity lives in identity.bin of the device folder; it is generated on first use with a
// Dallas/Maxim CRC-8 in its last byte, so the CRC over all eight bytes is 0.
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <ce/paths.h>

#include "board/ioctl.h"
#include "devices.h"

namespace board::detail {
namespace {

constexpr uint32_t kDefaultOsVersion = 0x600;
constexpr uint32_t kDefaultHardwareVersion = 0x102;
const char* const kDefaultTexts[3] = {"KX420 simulated board", "BSP 1.0.0", "2026-01-01"};

// Bitwise form of the Dallas/Maxim CRC-8 (reflected polynomial 0x8C).
uint8_t DallasCrc8(const uint8_t* bytes, size_t length) {
  uint8_t crc = 0;
  for (size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    // The lowest bit goes first: shift right, and XOR with 0x8C when the bit shifted out was 1.
    // The single byte 0x01 runs through 8C, 46, 23, 9D, C2, 61, BC and ends as 5E.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x8C : crc >> 1;
  }
  return crc;
}

void PutUtf16(uint8_t* out, const char* ascii, size_t maxChars) {
  // Widens ASCII to UTF-16 with the low byte first and stops after maxChars - 1 characters. No
  // terminator is written, so the caller must have zeroed the field beforehand.
  for (size_t i = 0; i < maxChars - 1 && ascii[i] != '\0'; ++i) {
    out[2 * i] = static_cast<uint8_t>(ascii[i]);
    out[2 * i + 1] = 0;
  }
}

std::string IdentityPath() { return ce::DeviceDir() + "identity.bin"; }

class IdentityDevice final : public Device, public IdentityPanel {
 public:
  // Takes the defaults from OnReset, so a new device and a reset one start in the same state.
  IdentityDevice() : Device("KIC1:") { OnReset(); }

  bool SetIdentity(const std::array<uint8_t, 8>& id) override {
    std::lock_guard lock(mutex_);
    // The bytes are stored as given; the CRC in the last one is neither checked nor recomputed, so
    // a test can store an identity with a wrong CRC.
    return ce::WriteFileAtomic(IdentityPath(), id.data(), id.size());
  }
  bool GetIdentity(std::array<uint8_t, 8>* id) override {
    std::lock_guard lock(mutex_);
    return LoadIdentity(id);
  }
  void SetVersions(uint32_t osVersion, uint32_t hardwareVersion) override {
    std::lock_guard lock(mutex_);
    osVersion_ = osVersion;
    hardwareVersion_ = hardwareVersion;
  }
  void SetText(int index, const std::string& gbkText) override {
    std::lock_guard lock(mutex_);
    // An index outside 0 to 2 is ignored.
    if (index >= 0 && index < 3) texts_[index] = gbkText;
  }
  void SetIdentityReplyLength(uint32_t bytes) override {
    std::lock_guard lock(mutex_);
    identityReplyLength_ = bytes;
  }

 protected:
  Error OnIoControl(OpenFile&, uint32_t code, const void*, uint32_t, void* out, uint32_t outSize,
                    uint32_t* returned) override {
    std::lock_guard lock(mutex_);
    switch (code) {
      case kic::kOsVersion: return OutputU32(out, outSize, returned, osVersion_);
      case kic::kHardwareVersion: return OutputU32(out, outSize, returned, hardwareVersion_);
      case kic::kText1: return OutputText(texts_[0], out, outSize, returned);
      case kic::kText2: return OutputText(texts_[1], out, outSize, returned);
      case kic::kText3: return OutputText(texts_[2], out, outSize, returned);
      case kic::kProcessorInfo: {
        if (out == nullptr || outSize < kic::kProcessorInfoBytes) return Error::InvalidParameter;
        auto* bytes = static_cast<uint8_t*>(out);
        // Clearing the whole record supplies the terminators that PutUtf16 leaves out. The three
        // fields do not overlap and fit the 576 bytes: they cover 2-81, 84-163 and 366-565.
        std::memset(bytes, 0, kic::kProcessorInfoBytes);
        PutUtf16(bytes + kic::kCoreNameOffset, "ARMv7", 40);
        PutUtf16(bytes + kic::kProcessorNameOffset, "Cortex-A8", 40);
        PutUtf16(bytes + kic::kVendorOffset, "Simulated board", 100);
        if (returned != nullptr) *returned = kic::kProcessorInfoBytes;
        return Error::None;
      }
      case kic::kSystemId: {
        std::array<uint8_t, 8> id;
        if (!LoadIdentity(&id)) return Error::DeviceFault;
        // The override changes only the length of the answer. With 4 the caller gets the first
        // four identity bytes, with 12 all eight followed by four zeros; the output buffer must
        // hold the overridden length.
        uint32_t length = identityReplyLength_ != 0 ? identityReplyLength_ : 8;
        if (out == nullptr || outSize < length) return Error::InvalidParameter;
        std::memset(out, 0, length);
        std::memcpy(out, id.data(), std::min<uint32_t>(length, 8));
        if (returned != nullptr) *returned = length;
        return Error::None;
      }
      default: return Error::NotSupported;
    }
  }

  // Restores the values kept in memory. identity.bin is not touched, so the board keeps its
  // identity across a reset.
  void OnReset() override {
    std::lock_guard lock(mutex_);
    osVersion_ = kDefaultOsVersion;
    hardwareVersion_ = kDefaultHardwareVersion;
    for (int i = 0; i < 3; ++i) texts_[i] = kDefaultTexts[i];
    identityReplyLength_ = 0;
  }

 private:
  static Error OutputText(const std::string& text, void* out, uint32_t outSize, uint32_t* returned) {
    // Longer texts are cut: 300 bytes become 256. No terminator is added, so the caller has to go
    // by *returned.
    uint32_t length = static_cast<uint32_t>(std::min<size_t>(text.size(), kic::kMaxTextBytes));
    if (out == nullptr || outSize < length) return Error::InvalidParameter;
    std::memcpy(out, text.data(), length);
    if (returned != nullptr) *returned = length;
    return Error::None;
  }

  // Must be called with mutex_ held. Otherwise two threads could both find no file and each
  // generate an identity of its own.
  bool LoadIdentity(std::array<uint8_t, 8>* id) {
    std::vector<unsigned char> bytes;
    if (ce::ReadFile(IdentityPath(), &bytes)) {
      // A file of the wrong length is reported and left as it is, not replaced by a new identity.
      if (bytes.size() != id->size()) {
        ReportFault(Name(), IdentityPath() + " is not 8 bytes long");
        return false;
      }
      std::memcpy(id->data(), bytes.data(), id->size());
      return true;
    }
    // First use: family code 0x01, six random serial bytes, then the CRC.
    std::random_device random;
    (*id)[0] = 0x01;
    // Only the low eight bits of each random value are used.
    for (int i = 1; i < 7; ++i) (*id)[i] = static_cast<uint8_t>(random());
    (*id)[7] = DallasCrc8(id->data(), 7);
    // A new identity counts only once it is stored; if an unsaved one were handed out, the next
    // call would generate a different one.
    if (!ce::WriteFileAtomic(IdentityPath(), id->data(), id->size())) {
      ReportFault(Name(), "cannot write " + IdentityPath());
      return false;
    }
    return true;
  }

  // Guards the fields below and the access to identity.bin. It is separate from the base class's
  // fault lock, which is not held while OnIoControl or OnReset runs.
  std::mutex mutex_;
  uint32_t osVersion_ = 0;
  uint32_t hardwareVersion_ = 0;
  std::string texts_[3];
  uint32_t identityReplyLength_ = 0;
};

}  // namespace

std::unique_ptr<Device> MakeIdentityDevice() { return std::make_unique<IdentityDevice>(); }

}  // namespace board::detail
