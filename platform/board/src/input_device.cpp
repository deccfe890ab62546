// "GIN1:": the two digital inputs; a change sets the event registered for that input.
#include <cstring>
#include <mutex>

#include <ce/sync.h>

#include "board/ioctl.h"
#include "devices.h"

namespace board::detail {
namespace {

// Keeps the level of both inputs and, for each, the event to set and the handle that registered
// it. The panel side feeds levels through SetInput and SetInputs, which go through Change; the
// driver side registers, unregisters and reads through OnIoControl. Both sides meet under mutex_.
class InputDevice final : public Device, public InputPanel {
 public:
  InputDevice() : Device("GIN1:") {}

  // An index out of range reads as false; the test must come first, as it guards the array access.
  bool Input(uint32_t index) const override {
    std::lock_guard lock(mutex_);
    return index < gin::kInputs && states_[index];
  }
  void SetInput(uint32_t index, bool state) override {
    std::lock_guard lock(mutex_);
    Change(index, state);
  }
  // One lock covers both changes, so a reader cannot see the first input updated and the second
  // still old.
  void SetInputs(bool input0, bool input1) override {
    std::lock_guard lock(mutex_);
    Change(0, input0);
    Change(1, input1);
  }
  bool Registered(uint32_t index) const override {
    std::lock_guard lock(mutex_);
    return index < gin::kInputs && events_[index] != nullptr;
  }

 protected:
  Error OnIoControl(OpenFile& file, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                    uint32_t* returned) override {
    if (code == gin::kRegister) {
      gin::Registration registration;
      if (in == nullptr || inSize != sizeof(registration)) return Error::InvalidParameter;
      std::memcpy(&registration, in, sizeof(registration));
      if (registration.input >= gin::kInputs || registration.event == nullptr) {
        return Error::InvalidParameter;
      }
      std::lock_guard lock(mutex_);
      // A later registration replaces event and owner, so closing the earlier handle then leaves
      // the input registered. The event is not set for the level the input already has.
      events_[registration.input] = registration.event;
      owners_[registration.input] = &file;
      return Error::None;
    }
    if (code != gin::kUnregister && code != gin::kRead) return Error::NotSupported;
    uint32_t index;
    if (!InputU32(in, inSize, &index) || index >= gin::kInputs) return Error::InvalidParameter;
    std::lock_guard lock(mutex_);
    if (code == gin::kUnregister) {
      events_[index] = nullptr;
      return Error::None;
    }
    // The line is active low: 0 reads as input state 1.
    return OutputU32(out, outSize, returned, states_[index] ? 0 : 1);
  }

  // A registration ends with the handle that made it: its event may go with its owner.
  void OnClose(OpenFile& file) override {
    std::lock_guard lock(mutex_);
    // One handle may have registered both inputs, so the search does not stop at the first match.
    for (uint32_t i = 0; i < gin::kInputs; ++i) {
      if (owners_[i] == &file) events_[i] = nullptr;
    }
  }

  void OnReset() override {
    std::lock_guard lock(mutex_);
    // Levels are written directly rather than through Change, so a reset sets no event.
    states_[0] = states_[1] = false;
    events_[0] = events_[1] = nullptr;
  }

 private:
  // The caller holds mutex_, which is not recursive. Setting the same level twice sets the event
  // once.
  void Change(uint32_t index, bool state) {
    if (index >= gin::kInputs || states_[index] == state) return;
    states_[index] = state;
    if (events_[index] != nullptr) events_[index]->Set();
  }

  mutable std::mutex mutex_;
  bool states_[gin::kInputs] = {false, false};
  // Not owned: only the pointer is kept, so it must be cleared before the event goes away.
  ce::Event* events_[gin::kInputs] = {nullptr, nullptr};
  // Compared by address in OnClose and not dereferenced.
  const OpenFile* owners_[gin::kInputs] = {nullptr, nullptr};
};

}  // namespace

std::unique_ptr<Device> MakeInputDevice() { return std::make_unique<InputDevice>(); }

}  // namespace board::detail
