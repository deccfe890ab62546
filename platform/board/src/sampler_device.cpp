// "GPM1:": the simulated sampling converter. Each read delivers the next 64 frames of the
// scenario's signal and the trailer, paced in real time or as fast as the reader asks.
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <ce/paths.h>
#include <ce/time.h>

#include "board/ioctl.h"
#include "devices.h"
#include "signal_synth.h"

namespace board::detail {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kReadPeriod = std::chrono::microseconds(2500);
// The same period as kReadPeriod, as a plain number for the simulated clock; change both together.
// 64 frames every 2500 microseconds make 25600 frames a second.
constexpr uint64_t kReadPeriodUs = 2500;
// Reads the converter's FIFO holds; a reader further behind loses the oldest reads.
constexpr int64_t kFifoReads = 32;
constexpr uint32_t kFifoOverflowBit = 0x2;

// Frame position of each ScenarioChannel: V1 I1 V2 I2 V3 I3 VN IN.
constexpr int kFramePosition[kScenarioChannels] = {0, 2, 4, 6, 1, 3, 5, 7};

// Only the exact text "fast" selects the fast pace; an unset variable or other text gives real
// time. OnReset asks again, so a pace chosen with SetPace lasts until the next reset.
SamplerPanel::Pace PaceFromEnvironment() {
  const char* pace = std::getenv("KX_SAMPLE_PACE");
  return pace != nullptr && std::strcmp(pace, "fast") == 0 ? SamplerPanel::Pace::Fast : SamplerPanel::Pace::RealTime;
}

// The first open builds the signal generator, and each read then waits for its slot, takes the
// next frames from it, reorders the channels and adds the trailer. Reads are due at fixed times
// counted from slotStart_, and slot_ counts those delivered or lost since. Control codes enable
// sampling and restart the slots. All handles share one generator, so a read on one handle moves
// the signal on for the others. mutex_ guards the state, and WaitForSlot gives it up while
// waiting.
class SamplerDevice final : public Device, public SamplerPanel {
 public:
  SamplerDevice() : Device("GPM1:") { OnReset(); }

  void SetPace(Pace pace) override {
    std::lock_guard lock(mutex_);
    pace_ = pace;
    // Slots start over, so time spent at the fast pace does not count as a backlog in real time.
    RestartSlots();
  }
  Pace GetPace() const override {
    std::lock_guard lock(mutex_);
    return pace_;
  }
  void SetScenario(const Scenario& scenario) override {
    std::lock_guard lock(mutex_);
    // Kept for later opens too, where it takes the place of the scenario file. An open device
    // switches to a new generator at once.
    override_ = scenario;
    if (synth_) synth_ = std::make_unique<SignalSynth>(scenario);
  }
  void SetScale(const SampleScale& scale) override {
    std::lock_guard lock(mutex_);
    scale_ = scale;
    if (synth_) synth_->SetScale(scale);
  }
  uint32_t ControlWord() const override {
    std::lock_guard lock(mutex_);
    return control_;
  }
  uint32_t Multiplier() const override {
    std::lock_guard lock(mutex_);
    return multiplier_;
  }
  bool Enabled() const override {
    std::lock_guard lock(mutex_);
    return (control_ & gpm::kEnableBit) != 0;
  }
  uint64_t SamplesDelivered() const override {
    std::lock_guard lock(mutex_);
    return synth_ ? synth_->SampleIndex() : 0;
  }
  void DropReads(int count) override {
    std::lock_guard lock(mutex_);
    // Counts add up until the next read takes them: calls with 2 and 3 lose five reads together.
    dropReads_ += count;
  }
  void SetInterruptCount(uint16_t value) override {
    std::lock_guard lock(mutex_);
    // OnRead increments before it stores, so one less makes the next trailer carry exactly this
    // value. For 0 this wraps to 65535, and the increment brings it back to 0.
    interruptCount_ = static_cast<uint16_t>(value - 1);
  }

 protected:
  Error OnOpen(OpenFile&) override {
    std::lock_guard lock(mutex_);
    // Later opens join the running signal. If loading fails, the count stays 0 and the next open
    // tries the file again.
    if (openCount_ == 0) {
      Scenario scenario;
      if (override_) {
        scenario = *override_;
      } else {
        std::string error;
        if (!LoadScenarioFile(ce::DeviceDir() + "scenario.ini", &scenario, &error)) {
          ReportFault(Name(), error);
          return Error::DeviceFault;
        }
      }
      // Applied last, so a scale set by SetScale wins over the scenario's own.
      if (scale_) scenario.scale = *scale_;
      synth_ = std::make_unique<SignalSynth>(scenario);
    }
    ++openCount_;
    return Error::None;
  }

  void OnClose(OpenFile&) override {
    std::lock_guard lock(mutex_);
    // The last close ends the signal; the next open builds a new generator.
    if (--openCount_ == 0) synth_.reset();
    // Wakes readers blocked in WaitForSlot so that they notice a closed handle or a missing
    // generator.
    wake_.notify_all();
  }

  Error OnRead(OpenFile& file, void* buffer, uint32_t size, uint32_t* transferred) override {
    if (size < gpm::kReadBytes) return Error::InvalidParameter;
    std::unique_lock lock(mutex_);
    if (!WaitForSlot(file, lock)) return Error::Closed;
    // Done after the wait and before generating, so the loss appears as a gap just ahead of this
    // read.
    if (dropReads_ > 0) {
      LoseReads(dropReads_);
      dropReads_ = 0;
    }
    int16_t samples[gpm::kFramesPerRead * kScenarioChannels];
    synth_->Generate(samples, gpm::kFramesPerRead);
    auto* out = static_cast<uint8_t*>(buffer);
    int16_t frame[gpm::kChannels];
    for (int n = 0; n < gpm::kFramesPerRead; ++n) {
      for (int c = 0; c < kScenarioChannels; ++c) {
        // The generator groups voltages before currents, the frame interleaves them: V2 moves from
        // 1 to 2, I1 from 4 to 1.
        frame[kFramePosition[c]] = samples[n * kScenarioChannels + c];
      }
      std::memcpy(out + n * sizeof(frame), frame, sizeof(frame));
    }
    uint8_t* trailer = out + gpm::kFramesPerRead * sizeof(frame);
    std::memset(trailer, 0, gpm::kTrailerBytes);
    // Clock ticks in one signal cycle, rounded, less one: a quotient of 500.4 is stored as 499.
    uint32_t period = static_cast<uint32_t>(std::lround(gpm::kPeriodClock / synth_->Frequency())) - 1;
    ++interruptCount_;
    std::memcpy(trailer + gpm::kTrailerWordOffset, &period, sizeof(period));
    std::memcpy(trailer + gpm::kTrailerIntCountOffset, &interruptCount_, sizeof(interruptCount_));
    ++slot_;
    // Copied while locked, as SetPace may change it once the lock is released.
    bool fast = pace_ == Pace::Fast;
    lock.unlock();
    // No real time passes at the fast pace, so the simulated clock is moved on by the length of
    // one read.
    if (fast) AdvanceClock(kReadPeriodUs);
    *transferred = gpm::kReadBytes;
    return Error::None;
  }

  Error OnIoControl(OpenFile&, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                    uint32_t* returned) override {
    uint32_t value;
    if (!InputU32(in, inSize, &value)) {
      // With no usable input, known codes report the bad parameter and unknown ones stay
      // NotSupported.
      return code == gpm::kSetControl || code == gpm::kClearFifo || code == gpm::kReadRegister ||
                     code == gpm::kSetMultiplier
                 ? Error::InvalidParameter
                 : Error::NotSupported;
    }
    std::lock_guard lock(mutex_);
    switch (code) {
      case gpm::kSetControl: {
        bool wasEnabled = control_ & gpm::kEnableBit;
        control_ = value;
        // Only switching from disabled to enabled restarts the slots; writing the word again with
        // the bit still set keeps the timing.
        if (!wasEnabled && (control_ & gpm::kEnableBit)) RestartSlots();
        wake_.notify_all();
        return Error::None;
      }
      // Drops the backlog by counting from now. The generator is not moved, so the signal
      // continues without a gap.
      case gpm::kClearFifo: RestartSlots(); return Error::None;
      case gpm::kSetMultiplier: multiplier_ = value; return Error::None;
      case gpm::kReadRegister: {
        uint32_t reg;
        switch (value) {
          case 0: reg = control_; break;
          case 1: reg = multiplier_; break;
          case 2: reg = interruptCount_; break;
          case gpm::kStatusRegister:
            reg = (control_ & gpm::kEnableBit) | (overflowed_ ? kFifoOverflowBit : 0);
            // Reading the status clears the overflow, so a second read shows it only if reads were
            // lost again.
            overflowed_ = false;
            break;
          default: return Error::InvalidParameter;
        }
        return OutputU32(out, outSize, returned, reg);
      }
      default: return Error::NotSupported;
    }
  }

  void OnReset() override {
    // synth_ and openCount_ are left alone, as they follow the open handles.
    std::lock_guard lock(mutex_);
    pace_ = PaceFromEnvironment();
    override_.reset();
    scale_.reset();
    control_ = 0;
    multiplier_ = 0;
    dropReads_ = 0;
    interruptCount_ = 0;
    overflowed_ = false;
    RestartSlots();
  }

 private:
  // The caller holds mutex_.
  void RestartSlots() {
    slotStart_ = Clock::now();
    slot_ = 0;
  }

  // Waits until the next read is due; false when the handle was closed meanwhile.
  bool WaitForSlot(OpenFile& file, std::unique_lock<std::mutex>& lock) {
    // Everything is checked again after each wake: the handle may have closed, or sampling or pace
    // may have changed.
    for (;;) {
      if (file.closed || !synth_) return false;
      if (!(control_ & gpm::kEnableBit)) {
        wake_.wait(lock);
        continue;
      }
      if (pace_ == Pace::Fast) return true;
      // A read is due when its last frame would have been sampled: slot 0 after 2500 microseconds,
      // slot 3 after 10000.
      auto due = slotStart_ + kReadPeriod * (slot_ + 1);
      auto now = Clock::now();
      if (now >= due) {
        // Example: 100 ms after the start with slot_ 0, 40 periods have passed and 40 - 0 - 1 = 39
        // reads wait behind this one. 39 - 32 = 7 are lost, slot_ becomes 7, and 32 remain to be
        // read without waiting.
        int64_t behind = (now - slotStart_) / kReadPeriod - slot_ - 1;
        if (behind > kFifoReads) {
          LoseReads(static_cast<int>(behind - kFifoReads));
          overflowed_ = true;
        }
        return true;
      }
      wake_.wait_until(lock, due);
    }
  }

  // Signal, interrupt count and slot must move together, so that the reader can see the gap: after
  // a trailer with count 10 and 7 lost reads, the next one carries 18. The caller holds mutex_ and
  // synth_ must exist.
  void LoseReads(int count) {
    synth_->Skip(static_cast<uint64_t>(count) * gpm::kFramesPerRead);
    interruptCount_ = static_cast<uint16_t>(interruptCount_ + count);
    slot_ += count;
    if (pace_ == Pace::Fast) AdvanceClock(kReadPeriodUs * count);
  }

  static void AdvanceClock(uint64_t microseconds) {
    // The simulated clock takes over from the current time, so the time does not jump at the first
    // read.
    if (!ce::IsSimulatedClock()) ce::EnableSimulatedClock(ce::NowFileTime());
    ce::AdvanceSimulatedClock(microseconds);
  }

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  Pace pace_ = Pace::RealTime;
  std::optional<Scenario> override_;
  std::optional<SampleScale> scale_;
  std::unique_ptr<SignalSynth> synth_;
  int openCount_ = 0;
  uint32_t control_ = 0;
  uint32_t multiplier_ = 0;
  int dropReads_ = 0;
  uint16_t interruptCount_ = 0;
  bool overflowed_ = false;
  Clock::time_point slotStart_;
  int64_t slot_ = 0;
};

}  // namespace

std::unique_ptr<Device> MakeSamplerDevice() { return std::make_unique<SamplerDevice>(); }

}  // namespace board::detail
