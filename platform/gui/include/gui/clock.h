// The clock that drives the window layer's timers. The desktop runs on the steady clock; tests
// install a CTestClock and advance it, so blink, repeat and heartbeat timers fire without sleeping.
#pragma once
#include <cstdint>

namespace gui {

class IClock {
 public:
  virtual ~IClock() = default;
  // Milliseconds since an arbitrary start; never goes back.
  virtual uint64_t NowMs() const = 0;
  // True when time only moves by Advance (the message loop then never waits for a timer).
  virtual bool IsVirtual() const = 0;
};

class CSteadyClock final : public IClock {
 public:
  uint64_t NowMs() const override;
  bool IsVirtual() const override { return false; }
};

class CTestClock final : public IClock {
 public:
  uint64_t NowMs() const override { return m_Now; }
  bool IsVirtual() const override { return true; }
  void Set(uint64_t ms) { m_Now = ms; }

 private:
  uint64_t m_Now = 0;
};

}  // namespace gui
