// Receive callback for tests: collects every chunk the receive thread hands on.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

struct ChunkCollector {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<unsigned char> bytes;
  std::vector<unsigned long> chunks;

  static void Callback(void* context, unsigned char* data, unsigned long length) {
    auto* self = static_cast<ChunkCollector*>(context);
    std::lock_guard lock(self->mutex);
    self->bytes.insert(self->bytes.end(), data, data + length);
    self->chunks.push_back(length);
    self->cv.notify_all();
  }
  // True when `count` bytes arrived within `timeout`.
  bool WaitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, timeout, [&] { return bytes.size() >= count; });
  }
  size_t Count() {
    std::lock_guard lock(mutex);
    return bytes.size();
  }
};
