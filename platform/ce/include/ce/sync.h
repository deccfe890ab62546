// Synchronisation objects with the semantics of the original platform:
// - Event: manual-reset events stay set until Reset; auto-reset events release exactly one
//   waiter and clear themselves.
// - Semaphore: counting, never above its maximum; a Release that would exceed it fails and
//   changes nothing.
// - CriticalSection: recursive; the owner may enter again, each Enter needs its Leave.
// Time-outs are milliseconds of real time; kInfinite waits for ever.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>

namespace ce {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

enum class WaitResult { Signaled, Timeout, Failed };

class Waitable;
struct WaitState;

// Base of every object a thread can wait on.
class Waitable {
 public:
  virtual ~Waitable();
  Waitable(const Waitable&) = delete;
  Waitable& operator=(const Waitable&) = delete;
  WaitResult Wait(uint32_t timeoutMs = kInfinite);

 protected:
  Waitable();
  friend int WaitForAny(std::initializer_list<Waitable*>, uint32_t);
  friend int WaitForAny(Waitable* const*, int, uint32_t);
  std::shared_ptr<WaitState> state_;
};

class Event : public Waitable {
 public:
  Event(bool manualReset, bool initialState);
  void Set();
  void Reset();
  // Releases the waiters present now (all for manual reset, one for auto reset) and leaves
  // the event non-signalled.
  void Pulse();
  bool IsSet() const;
};

class Semaphore : public Waitable {
 public:
  // A maximum below 1 becomes 1; the initial count is clamped to 0..maximum.
  Semaphore(int32_t initialCount, int32_t maximumCount);
  // Adds `count`; false (nothing changed) when the result would exceed the maximum or count < 1.
  bool Release(int32_t count = 1, int32_t* previousCount = nullptr);
  int32_t Count() const;
};

// Index (0-based) of the first signalled object, consuming it as a successful single wait
// would; -1 on time-out; -2 on bad arguments.
int WaitForAny(std::initializer_list<Waitable*> objects, uint32_t timeoutMs);
int WaitForAny(Waitable* const* objects, int count, uint32_t timeoutMs);

class CriticalSection {
 public:
  CriticalSection();
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  void Enter();
  void Leave();
  bool TryEnter();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ce
