// Handle table and dispatch of the driver calls to the simulated devices.
#include <array>
#include <map>
#include <memory>
#include <mutex>

#include "board/driver.h"
#include "board/panel.h"
#include "devices.h"

namespace board {
namespace {

using detail::Device;
using detail::OpenFile;

// Each thread has its own copy, so a failure in one thread does not disturb the reason another
// thread is about to read.
thread_local Error t_lastError = Error::None;

bool Fail(Error error) {
  t_lastError = error;
  return false;
}

// Owns the devices and the table of open handles. The device list is fixed once the constructor
// has run, so Find needs no lock; mutex_ guards only files_ and nextHandle_ and is not held during
// a device call.
class Board {
 public:
  Board() {
    devices_ = {detail::MakeSamplerDevice(), detail::MakeIdentityDevice(), detail::MakeLampDevice(),
                detail::MakePinDevice(),     detail::MakeInputDevice(),    detail::MakeCalibrationDevice(),
                detail::MakeStorageDevice(), detail::MakeNetworkDevice()};
  }

  // The match is exact and includes the colon: "IIC4" does not find "IIC4:".
  Device* Find(std::string_view name) const {
    for (const auto& device : devices_) {
      if (device->Name() == name) return device.get();
    }
    return nullptr;
  }

  template <class Panel>
  Panel& PanelOf(std::string_view name) const {
    // Device and the panel classes are related only through the virtual base DevicePanel, so going
    // from one to the other needs a dynamic_cast. The name must belong to a device that implements
    // Panel: Find's result is dereferenced directly, and a wrong type throws std::bad_cast.
    return dynamic_cast<Panel&>(*Find(name));
  }

  Handle Add(std::shared_ptr<OpenFile> file) {
    std::lock_guard lock(mutex_);
    Handle handle = nextHandle_++;
    files_.emplace(handle, std::move(file));
    return handle;
  }

  // Returns a shared owner, so the OpenFile stays alive for a call in progress even when another
  // thread closes the handle meanwhile.
  std::shared_ptr<OpenFile> Get(Handle handle) const {
    std::lock_guard lock(mutex_);
    auto it = files_.find(handle);
    return it == files_.end() ? nullptr : it->second;
  }

  // Lookup and erase happen under one lock, so of two threads closing the same handle one gets the
  // file and the other gets null.
  std::shared_ptr<OpenFile> Remove(Handle handle) {
    std::lock_guard lock(mutex_);
    auto it = files_.find(handle);
    if (it == files_.end()) return nullptr;
    auto file = it->second;
    files_.erase(it);
    return file;
  }

  void ResetAll() {
    for (const auto& device : devices_) device->Reset();
  }

 private:
  std::array<std::unique_ptr<Device>, 8> devices_;
  mutable std::mutex mutex_;
  std::map<Handle, std::shared_ptr<OpenFile>> files_;
  Handle nextHandle_ = 1;  // handles are never reused
};

// The devices are created on first use; C++ guarantees that this happens once even when several
// threads arrive together.
Board& TheBoard() {
  static Board board;
  return board;
}

// Turns a device result into the public bool. Success also clears the thread's stored error.
bool Done(Error error) {
  if (error != Error::None) return Fail(error);
  t_lastError = Error::None;
  return true;
}

}  // namespace

Handle Open(std::string_view name) {
  Device* device = TheBoard().Find(name);
  if (device == nullptr) {
    Fail(Error::NoDevice);
    return kInvalidHandle;
  }
  auto file = std::make_shared<OpenFile>();
  file->device = device;
  // The file enters the table only after the device accepted it, so a refused open leaves no
  // handle behind.
  Error error = device->Open(*file);
  if (error != Error::None) {
    Fail(error);
    return kInvalidHandle;
  }
  t_lastError = Error::None;
  return TheBoard().Add(std::move(file));
}

bool Close(Handle handle) {
  // The order matters: removing the handle first makes new calls fail with BadHandle, and the
  // closed flag is set before the device's hook runs, so a call that wakes up then already sees
  // it.
  auto file = TheBoard().Remove(handle);
  if (!file) return Fail(Error::BadHandle);
  file->closed = true;
  file->device->Close(*file);
  return Done(Error::None);
}

bool Read(Handle handle, void* buffer, uint32_t size, uint32_t* transferred) {
  // Cleared before the checks, so the count is 0 even when the handle turns out to be bad.
  if (transferred != nullptr) *transferred = 0;
  auto file = TheBoard().Get(handle);
  if (!file) return Fail(Error::BadHandle);
  if (buffer == nullptr || transferred == nullptr) return Fail(Error::InvalidParameter);
  return Done(file->device->Read(*file, buffer, size, transferred));
}

bool Write(Handle handle, const void* buffer, uint32_t size, uint32_t* transferred) {
  if (transferred != nullptr) *transferred = 0;
  auto file = TheBoard().Get(handle);
  if (!file) return Fail(Error::BadHandle);
  if (buffer == nullptr || transferred == nullptr) return Fail(Error::InvalidParameter);
  return Done(file->device->Write(*file, buffer, size, transferred));
}

bool IoControl(Handle handle, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
               uint32_t* returned) {
  if (returned != nullptr) *returned = 0;
  auto file = TheBoard().Get(handle);
  // Null in and out pointers are passed on, because some control codes carry no data; the device
  // checks what its code needs.
  if (!file) return Fail(Error::BadHandle);
  return Done(file->device->IoControl(*file, code, in, inSize, out, outSize, returned));
}

Error LastError() { return t_lastError; }

const char* ErrorText(Error error) {
  switch (error) {
    case Error::None: return "no error";
    case Error::NoDevice: return "no such device";
    case Error::BadHandle: return "not an open handle";
    case Error::NotSupported: return "operation not supported by the device";
    case Error::InvalidParameter: return "invalid parameter";
    case Error::Closed: return "handle closed while waiting";
    case Error::DeviceFault: return "device fault";
  }
  // Reached only for a value outside the enumeration. Without a default label, compilers can warn
  // when a new Error has no text.
  return "unknown error";
}

// These accessors look the device up on each call. The references stay valid until the program
// ends, because the board is a static object.
SamplerPanel& Sampler() { return TheBoard().PanelOf<SamplerPanel>("GPM1:"); }
IdentityPanel& Identity() { return TheBoard().PanelOf<IdentityPanel>("KIC1:"); }
LampPanel& Lamps() { return TheBoard().PanelOf<LampPanel>("KEY1:"); }
PinPanel& Pins() { return TheBoard().PanelOf<PinPanel>("GIO1:"); }
InputPanel& Inputs() { return TheBoard().PanelOf<InputPanel>("GIN1:"); }
CalibrationPanel& Calibration() { return TheBoard().PanelOf<CalibrationPanel>("IIC4:"); }
StoragePanel& Storage() { return TheBoard().PanelOf<StoragePanel>("EPM1:"); }
NetworkPanel& Network() { return TheBoard().PanelOf<NetworkPanel>("NDS0:"); }

void ResetDevices() { TheBoard().ResetAll(); }

}  // namespace board
