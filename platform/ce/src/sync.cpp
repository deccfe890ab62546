// Every synchronisation object shares one process-wide lock. A waiter registers itself with
// each object it waits on; the signalling side hands the object over to the first eligible
// waiter directly (consuming the signal for it), so a wake-up can never be stolen or lost.
// The woken threads are notified after the lock is released, so that they do not wake only to
// block on it; each thread's waiter is shared with the registrations, so a late notification
// never reaches a waiter that is gone.
#include "ce/sync.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace ce {

namespace {

std::mutex& KernelLock() {
  static std::mutex m;
  return m;
}

struct Waiter {
  std::condition_variable cv;
  int signaledIndex = -1;
};

struct Registration {
  std::shared_ptr<Waiter> waiter;
  int index;
};

using Registrations = std::list<Registration>;

// Takes the kernel lock; on leaving, releases it and then notifies the waiters moved to woken.
class Signalling {
 public:
  Signalling() : lock_(KernelLock()) {}
  ~Signalling() {
    lock_.unlock();
    for (auto& r : woken) r.waiter->cv.notify_one();
  }
  Signalling(const Signalling&) = delete;
  Signalling& operator=(const Signalling&) = delete;

  Registrations woken;

 private:
  std::unique_lock<std::mutex> lock_;
};

// The calling thread's waiter, reused by each of its waits.
const std::shared_ptr<Waiter>& ThisThreadWaiter() {
  thread_local const auto waiter = std::make_shared<Waiter>();
  return waiter;
}

}  // namespace

struct WaitState {
  enum class Kind { ManualEvent, AutoEvent, Semaphore };
  Kind kind = Kind::AutoEvent;
  bool signaled = false;
  int32_t count = 0;
  int32_t maximum = 0;
  Registrations waiters;

  // Takes the signal for a waiter that found it available; false when not available.
  bool TryConsume() {
    switch (kind) {
      case Kind::ManualEvent: return signaled;
      case Kind::AutoEvent:
        if (!signaled) return false;
        signaled = false;
        return true;
      case Kind::Semaphore:
        if (count <= 0) return false;
        --count;
        return true;
    }
    return false;
  }

  // Hands the signal to registered waiters while it lasts (all of them for a manual event),
  // moving their registrations to woken.
  void Deliver(Registrations& woken) {
    for (auto it = waiters.begin(); it != waiters.end();) {
      auto next = std::next(it);
      if (it->waiter->signaledIndex < 0) {
        if (!TryConsume()) return;
        Wake(it, woken);
      }
      it = next;
    }
  }

  // Releases the waiters present now without leaving the object signalled.
  void PulseWaiters(Registrations& woken) {
    for (auto it = waiters.begin(); it != waiters.end();) {
      auto next = std::next(it);
      if (it->waiter->signaledIndex < 0) {
        Wake(it, woken);
        if (kind == Kind::AutoEvent) break;
      }
      it = next;
    }
    signaled = false;
  }

 private:
  void Wake(Registrations::iterator it, Registrations& woken) {
    it->waiter->signaledIndex = it->index;
    woken.splice(woken.end(), waiters, it);
  }
};

Waitable::Waitable() : state_(std::make_shared<WaitState>()) {}
Waitable::~Waitable() = default;

WaitResult Waitable::Wait(uint32_t timeoutMs) {
  Waitable* self = this;
  int r = WaitForAny(&self, 1, timeoutMs);
  if (r == 0) return WaitResult::Signaled;
  if (r == -1) return WaitResult::Timeout;
  return WaitResult::Failed;
}

Event::Event(bool manualReset, bool initialState) {
  state_->kind = manualReset ? WaitState::Kind::ManualEvent : WaitState::Kind::AutoEvent;
  state_->signaled = initialState;
}

void Event::Set() {
  Signalling signalling;
  state_->signaled = true;
  state_->Deliver(signalling.woken);
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(KernelLock());
  state_->signaled = false;
}

void Event::Pulse() {
  Signalling signalling;
  state_->PulseWaiters(signalling.woken);
}

bool Event::IsSet() const {
  std::lock_guard<std::mutex> lock(KernelLock());
  return state_->signaled;
}

Semaphore::Semaphore(int32_t initialCount, int32_t maximumCount) {
  state_->kind = WaitState::Kind::Semaphore;
  state_->maximum = maximumCount > 0 ? maximumCount : 1;
  state_->count = initialCount < 0 ? 0 : (initialCount > state_->maximum ? state_->maximum : initialCount);
}

bool Semaphore::Release(int32_t count, int32_t* previousCount) {
  Signalling signalling;
  if (count < 1 || count > state_->maximum - state_->count) return false;
  if (previousCount) *previousCount = state_->count;
  state_->count += count;
  state_->Deliver(signalling.woken);
  return true;
}

int32_t Semaphore::Count() const {
  std::lock_guard<std::mutex> lock(KernelLock());
  return state_->count;
}

int WaitForAny(std::initializer_list<Waitable*> objects, uint32_t timeoutMs) {
  return WaitForAny(objects.begin(), static_cast<int>(objects.size()), timeoutMs);
}

int WaitForAny(Waitable* const* objects, int count, uint32_t timeoutMs) {
  if (!objects || count < 1) return -2;
  for (int i = 0; i < count; ++i)
    if (!objects[i]) return -2;

  std::unique_lock<std::mutex> lock(KernelLock());
  for (int i = 0; i < count; ++i)
    if (objects[i]->state_->TryConsume()) return i;
  if (timeoutMs == 0) return -1;

  const auto& shared = ThisThreadWaiter();
  Waiter& waiter = *shared;
  waiter.signaledIndex = -1;
  std::vector<Registrations::iterator> regs;
  regs.reserve(count);
  for (int i = 0; i < count; ++i) {
    auto& list = objects[i]->state_->waiters;
    regs.push_back(list.insert(list.end(), Registration{shared, i}));
  }

  // A notification left over from an earlier wait of this thread only wakes it spuriously.
  auto done = [&] { return waiter.signaledIndex >= 0; };
  if (timeoutMs == kInfinite) {
    waiter.cv.wait(lock, done);
  } else {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    waiter.cv.wait_until(lock, deadline, done);
  }

  // The object that woke us already removed our registration from its list.
  for (int i = 0; i < count; ++i)
    if (i != waiter.signaledIndex) objects[i]->state_->waiters.erase(regs[i]);
  return waiter.signaledIndex;
}

struct CriticalSection::Impl {
  std::recursive_mutex mutex;
};

CriticalSection::CriticalSection() : impl_(std::make_unique<Impl>()) {}
CriticalSection::~CriticalSection() = default;
void CriticalSection::Enter() { impl_->mutex.lock(); }
void CriticalSection::Leave() { impl_->mutex.unlock(); }
bool CriticalSection::TryEnter() { return impl_->mutex.try_lock(); }

}  // namespace ce
