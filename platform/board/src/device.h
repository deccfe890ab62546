// Base of the simulated devices: the driver operations with their fault injection, and
// small helpers for control-code parameters.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "board/driver.h"
#include "board/panel.h"

namespace board::detail {

class Device;

// One open handle.
struct OpenFile {
  Device* device = nullptr;
  std::atomic<bool> closed{false};
  // Cursor of devices that address their contents (IIC4: selected address and offset).
  uint32_t address = 0;
  uint32_t position = 0;
};

class Device : public virtual DevicePanel {
 public:
  explicit Device(const char* name) : name_(name) {}
  const std::string& Name() const { return name_; }

  Error Open(OpenFile& file);
  Error Read(OpenFile& file, void* buffer, uint32_t size, uint32_t* transferred);
  Error Write(OpenFile& file, const void* buffer, uint32_t size, uint32_t* transferred);
  Error IoControl(OpenFile& file, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                  uint32_t* returned);
  void Close(OpenFile& file);
  // Power-on state: faults and counters cleared, then the device's own state.
  void Reset();

  void FailOpens(int count) override;
  void FailReads(int count) override;
  void FailWrites(int count) override;
  void FailIoControls(uint32_t code, int count) override;
  uint64_t IoControlCount(uint32_t code) const override;

 protected:
  virtual Error OnOpen(OpenFile&) { return Error::None; }
  virtual Error OnRead(OpenFile&, void*, uint32_t, uint32_t*) { return Error::NotSupported; }
  virtual Error OnWrite(OpenFile&, const void*, uint32_t, uint32_t*) { return Error::NotSupported; }
  virtual Error OnIoControl(OpenFile& file, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                            uint32_t* returned) = 0;
  virtual void OnClose(OpenFile&) {}
  virtual void OnReset() = 0;

 private:
  bool TakeFault(int* counter);

  const std::string name_;
  mutable std::mutex faultMutex_;
  int failOpens_ = 0;
  int failReads_ = 0;
  int failWrites_ = 0;
  std::map<uint32_t, int> failIoControls_;  // code (0 = any) -> remaining failures
  std::map<uint32_t, uint64_t> ioControlCounts_;
  uint64_t ioControlTotal_ = 0;
};

// Control-code parameter helpers: a u32 input of exactly four bytes, a u32 output.
bool InputU32(const void* in, uint32_t inSize, uint32_t* value);
Error OutputU32(void* out, uint32_t outSize, uint32_t* returned, uint32_t value);

// Writes the debug line of a device fault.
void ReportFault(const std::string& device, const std::string& text);

}  // namespace board::detail
