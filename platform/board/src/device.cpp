/*
 * Puts fault injection and call counting in front of the device-specific code. Open, Read, Write
 * and IoControl first use up a pending fault and fail with DeviceFault, otherwise they hand over
 * to the virtual On... hook of the derived device; Close goes straight to its hook. The fault and
 * call counters share faultMutex_, which is released before a hook runs, so a hook that waits does
 * not hold up the panel methods.
 */
#include "device.h"

#include <cstring>

#include <ce/debug.h>

namespace board::detail {

// Uses up one pending failure, if there is one. After FailReads(2) the next two reads fail and the
// third reaches the device; a count of zero or below injects nothing.
bool Device::TakeFault(int* counter) {
  std::lock_guard lock(faultMutex_);
  if (*counter <= 0) return false;
  --*counter;
  return true;
}

Error Device::Open(OpenFile& file) {
  if (TakeFault(&failOpens_)) return Error::DeviceFault;
  return OnOpen(file);
}

Error Device::Read(OpenFile& file, void* buffer, uint32_t size, uint32_t* transferred) {
  if (TakeFault(&failReads_)) return Error::DeviceFault;
  return OnRead(file, buffer, size, transferred);
}

Error Device::Write(OpenFile& file, const void* buffer, uint32_t size, uint32_t* transferred) {
  if (TakeFault(&failWrites_)) return Error::DeviceFault;
  return OnWrite(file, buffer, size, transferred);
}

Error Device::IoControl(OpenFile& file, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                        uint32_t* returned) {
  {
    std::lock_guard lock(faultMutex_);
    // The entry for this code is tried before the one for code 0, and a call spends at most one of
    // them. With one failure set on each, the first call uses the specific one and the second the
    // general one.
    for (uint32_t key : {code, 0u}) {
      auto it = failIoControls_.find(key);
      if (it != failIoControls_.end() && it->second > 0) {
        --it->second;
        return Error::DeviceFault;
      }
    }
  }
  Error result = OnIoControl(file, code, in, inSize, out, outSize, returned);
  // Only calls the device accepted are counted; injected failures have already returned above.
  if (result == Error::None) {
    std::lock_guard lock(faultMutex_);
    ++ioControlCounts_[code];
    ++ioControlTotal_;
  }
  return result;
}

void Device::Close(OpenFile& file) { OnClose(file); }

void Device::Reset() {
  {
    std::lock_guard lock(faultMutex_);
    failOpens_ = failReads_ = failWrites_ = 0;
    failIoControls_.clear();
    ioControlCounts_.clear();
    ioControlTotal_ = 0;
  }
  OnReset();
}

void Device::FailOpens(int count) {
  std::lock_guard lock(faultMutex_);
  failOpens_ = count;
}

void Device::FailReads(int count) {
  std::lock_guard lock(faultMutex_);
  failReads_ = count;
}

void Device::FailWrites(int count) {
  std::lock_guard lock(faultMutex_);
  failWrites_ = count;
}

void Device::FailIoControls(uint32_t code, int count) {
  std::lock_guard lock(faultMutex_);
  // Replaces the failures still pending for this code instead of adding to them.
  failIoControls_[code] = count;
}

uint64_t Device::IoControlCount(uint32_t code) const {
  std::lock_guard lock(faultMutex_);
  if (code == 0) return ioControlTotal_;
  auto it = ioControlCounts_.find(code);
  return it == ioControlCounts_.end() ? 0 : it->second;
}

bool InputU32(const void* in, uint32_t inSize, uint32_t* value) {
  // The size must match exactly, and on failure *value is left unset. The copy by memcpy works for
  // an unaligned input pointer too.
  if (in == nullptr || inSize != sizeof(uint32_t)) return false;
  std::memcpy(value, in, sizeof(uint32_t));
  return true;
}

Error OutputU32(void* out, uint32_t outSize, uint32_t* returned, uint32_t value) {
  // A larger output buffer is accepted, but only its first four bytes are written.
  if (out == nullptr || outSize < sizeof(uint32_t)) return Error::InvalidParameter;
  std::memcpy(out, &value, sizeof(uint32_t));
  if (returned != nullptr) *returned = sizeof(uint32_t);
  return Error::None;
}

void ReportFault(const std::string& device, const std::string& text) {
  ce::DebugOutput("[board] " + device + " " + text + "\n");
}

}  // namespace board::detail
