#include "ce/thread.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ce/debug.h"
#include "ce/paths.h"
#include "text_file.h"

namespace ce {
namespace {

constexpr int kFirstNormalPriority = 248;

// "realtime" of the device's platform.ini: 1/true/yes/on switches SCHED_FIFO on.
bool RealTimeEnabled() {
  std::vector<std::string> lines;
  if (!detail::ReadTextLines(DeviceDir() + "platform.ini", &lines)) return false;
  for (std::string line : lines) {
    line.erase(std::remove_if(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c); }), line.end());
    std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
    if (line.rfind("realtime=", 0) == 0) {
      std::string v = line.substr(9);
      return v == "1" || v == "true" || v == "yes" || v == "on";
    }
  }
  return false;
}

// Real-time priorities keep their order: more urgent (lower number) = higher SCHED_FIFO value.
int FifoPriority(int cePriority) { return std::clamp(148 - cePriority, 1, 99); }

void LogOnce(std::atomic<bool>& said, const std::string& text) {
  if (!said.exchange(true)) DebugOutput(text);
}

bool ApplyPriority(pthread_t handle, int cePriority) {
  static std::atomic<bool> saidOff{false};
  static std::atomic<bool> saidFailed{false};
  if (cePriority < 0 || cePriority > 255) return false;
  if (cePriority >= kFirstNormalPriority) {
    sched_param sp{};
    pthread_setschedparam(handle, SCHED_OTHER, &sp);
    return true;
  }
  if (!RealTimeEnabled()) {
    LogOnce(saidOff, "ce: real-time scheduling is off; thread priorities are recorded only\n");
    return true;
  }
  sched_param sp{};
  sp.sched_priority = FifoPriority(cePriority);
  int err = pthread_setschedparam(handle, SCHED_FIFO, &sp);
  if (err != 0) LogOnce(saidFailed, std::string("ce: real-time priority not applied: ") + std::strerror(err) + "\n");
  return true;
}

}  // namespace

struct Thread::Impl {
  std::mutex mutex;
  std::condition_variable cv;
  bool finished = false;
  int priority = kThreadPriorityNormal;
  std::thread thread;
};

Thread::Thread() = default;

Thread::~Thread() { Join(); }

bool Thread::Start(std::function<void()> body, const std::string& name) {
  if (!body || Running()) return false;
  if (impl_ && impl_->thread.joinable()) impl_->thread.join();
  auto impl = std::make_shared<Impl>();
  try {
    // The body holds its Impl, so a detached thread can still signal its end.
    impl->thread = std::thread([impl, body = std::move(body)]() {
      body();
      std::lock_guard<std::mutex> lock(impl->mutex);
      impl->finished = true;
      impl->cv.notify_all();
    });
  } catch (const std::system_error&) {
    return false;
  }
  if (!name.empty()) pthread_setname_np(impl->thread.native_handle(), name.substr(0, 15).c_str());
  impl_ = std::move(impl);
  return true;
}

bool Thread::SetPriority(int cePriority) {
  if (!Running()) return false;
  if (!ApplyPriority(impl_->thread.native_handle(), cePriority)) return false;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->priority = cePriority;
  return true;
}

int Thread::Priority() const {
  if (!impl_) return kThreadPriorityNormal;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->priority;
}

bool Thread::Join(uint32_t timeoutMs) {
  if (!impl_ || !impl_->thread.joinable()) return true;
  if (impl_->thread.get_id() == std::this_thread::get_id()) return false;
  {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    auto done = [this] { return impl_->finished; };
    if (timeoutMs == 0xFFFFFFFFu) {
      impl_->cv.wait(lock, done);
    } else if (!impl_->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), done)) {
      return false;
    }
  }
  impl_->thread.join();
  return true;
}

void Thread::Detach() {
  if (!impl_ || !impl_->thread.joinable()) return;
  impl_->thread.detach();
  impl_.reset();
}

bool Thread::Running() const {
  if (!impl_ || !impl_->thread.joinable()) return false;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return !impl_->finished;
}

bool SetCurrentThreadPriority(int cePriority) { return ApplyPriority(pthread_self(), cePriority); }

uint32_t CurrentThreadId() { return static_cast<uint32_t>(::gettid()); }

void Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace ce
