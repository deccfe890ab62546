// The board's stream drivers: open a device by name ("GPM1:", "KIC1:", "KEY1:", "GIO1:",
// "GIN1:", "IIC4:", "EPM1:", "NDS0:"), read, write, send control codes, close.
//
// Every call returns true on success. On failure it returns false and the reason is kept
// for the calling thread (LastError). An operation that a device does not offer fails with
// Error::NotSupported, never with a silent success. Reads of "GPM1:" block until data is
// due; Close from another thread wakes a blocked read, which then fails with Error::Closed.
#pragma once
#include <cstdint>
#include <string_view>

namespace board {

using Handle = intptr_t;
constexpr Handle kInvalidHandle = -1;

enum class Error {
  None,
  NoDevice,          // no device of that name
  BadHandle,         // not an open handle
  NotSupported,      // the device does not offer this operation or control code
  InvalidParameter,  // buffer missing or of the wrong size, value out of range
  Closed,            // the handle was closed while the call waited
  DeviceFault,       // an injected or device-side failure (missing file, bad scenario, ...)
};

Handle Open(std::string_view name);
bool Close(Handle handle);
// Reads up to `size` bytes; `*transferred` is the count moved (0 on failure).
bool Read(Handle handle, void* buffer, uint32_t size, uint32_t* transferred);
bool Write(Handle handle, const void* buffer, uint32_t size, uint32_t* transferred);
// Sends a control code with an optional input and output; `*returned` (may be null) is the
// number of output bytes written.
bool IoControl(Handle handle, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
               uint32_t* returned);

// Reason of the calling thread's last failed call.
Error LastError();
const char* ErrorText(Error error);

}  // namespace board
