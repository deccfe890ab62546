// "IIC4:": the calibration EEPROM at device address 160, kept in calib.bin of the device
// folder. A new store holds the two magic-led blocks with neutral values: DC offsets 0 at
// offset 0 (magic 0x12345678), r.m.s. gains 1.0 at offset 64 (magic 0x23456789).
#include <cstring>
#include <mutex>
#include <vector>

#include <ce/paths.h>

#include "board/ioctl.h"
#include "devices.h"

namespace board::detail {
namespace {

constexpr uint32_t kDcMagic = 0x12345678;
constexpr uint32_t kRmsMagic = 0x23456789;
constexpr uint32_t kRmsOffset = 64;
constexpr int kRmsGains = 6;

std::string StorePath() { return ce::DeviceDir() + "calib.bin"; }

// Builds the content of a first-time store in memory. Bytes 0-3 hold the DC magic, 4-19 are zero,
// 64-67 hold the r.m.s. magic and the six gains fill 68-91: gain 5 lands at 64 + 4 + 20 = 88.
// Bytes that are not set here keep the fill value 0xFF.
std::vector<uint8_t> NeutralStore() {
  std::vector<uint8_t> store(iic::kStoreBytes, 0xFF);
  std::memcpy(store.data(), &kDcMagic, 4);
  std::memset(store.data() + 4, 0, 16);
  std::memcpy(store.data() + kRmsOffset, &kRmsMagic, 4);
  const float one = 1.0f;
  for (int i = 0; i < kRmsGains; ++i) std::memcpy(store.data() + kRmsOffset + 4 + 4 * i, &one, 4);
  return store;
}

class CalibrationDevice final : public Device, public CalibrationPanel {
 public:
  CalibrationDevice() : Device("IIC4:") {}

  std::vector<uint8_t> Contents() override {
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> store;
    return Load(&store) ? store : std::vector<uint8_t>{};
  }
  // Stores the bytes as given, without a length check. With a length other than 256 the next Load
  // reports a fault, so reads and writes then fail with DeviceFault.
  bool SetContents(const std::vector<uint8_t>& bytes) override {
    std::lock_guard lock(mutex_);
    return ce::WriteFileAtomic(StorePath(), bytes.data(), bytes.size());
  }

 protected:
  Error OnRead(OpenFile& file, void* buffer, uint32_t size, uint32_t* transferred) override {
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> store;
    Error error = Check(file, size, &store);
    if (error != Error::None) return error;
    std::memcpy(buffer, store.data() + file.position, size);
    // Consecutive reads continue where the last one ended. After a transfer that ends at 256, a
    // new offset must be selected before more bytes can be moved.
    file.position += size;
    *transferred = size;
    return Error::None;
  }

  Error OnWrite(OpenFile& file, const void* buffer, uint32_t size, uint32_t* transferred) override {
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> store;
    Error error = Check(file, size, &store);
    if (error != Error::None) return error;
    // The change is made in a full copy of the store, which then replaces the file. Holding mutex_
    // from load to replacement keeps two concurrent writes from losing each other's bytes.
    std::memcpy(store.data() + file.position, buffer, size);
    if (!ce::WriteFileAtomic(StorePath(), store.data(), store.size())) {
      ReportFault(Name(), "cannot write " + StorePath());
      return Error::DeviceFault;
    }
    // The cursor moves only after the file was written, so a failed write can be repeated at the
    // same offset.
    file.position += size;
    *transferred = size;
    return Error::None;
  }

  Error OnIoControl(OpenFile& file, uint32_t code, const void* in, uint32_t inSize, void*, uint32_t,
                    uint32_t*) override {
    if (code != iic::kSetAddress && code != iic::kSetOffset) return Error::NotSupported;
    uint32_t value;
    if (!InputU32(in, inSize, &value)) return Error::InvalidParameter;
    if (code == iic::kSetAddress) {
      if (value != iic::kCalibAddress) return Error::InvalidParameter;  // nothing answers
      file.address = value;
      return Error::None;
    }
    if (value >= iic::kStoreBytes) return Error::InvalidParameter;
    file.position = value;
    return Error::None;
  }

  // calib.bin outlives a reset, and the selected address and offset belong to the handle, so there
  // is no device state to restore.
  void OnReset() override {}

 private:
  Error Check(const OpenFile& file, uint32_t size, std::vector<uint8_t>* store) {
    // A new handle has address 0 and is refused until kSetAddress succeeds. Transfers are all or
    // nothing: 64 bytes at offset 192 end at 256 and pass, at offset 200 they would end at 264 and
    // are refused.
    if (file.address != iic::kCalibAddress || size > iic::kMaxTransfer || file.position + size > iic::kStoreBytes) {
      return Error::InvalidParameter;
    }
    return Load(store) ? Error::None : Error::DeviceFault;
  }

  bool Load(std::vector<uint8_t>* store) {
    std::vector<unsigned char> bytes;
    // When the file cannot be read, the neutral store is written at once, so later loads find the
    // same content.
    if (!ce::ReadFile(StorePath(), &bytes)) {
      *store = NeutralStore();
      if (ce::WriteFileAtomic(StorePath(), store->data(), store->size())) return true;
      ReportFault(Name(), "cannot write " + StorePath());
      return false;
    }
    if (bytes.size() != iic::kStoreBytes) {
      ReportFault(Name(), StorePath() + " is not " + std::to_string(iic::kStoreBytes) + " bytes long");
      return false;
    }
    store->assign(bytes.begin(), bytes.end());
    return true;
  }

  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Device> MakeCalibrationDevice() { return std::make_unique<CalibrationDevice>(); }

}  // namespace board::detail
