// Objects shared between processes of one device. Names are scoped to the device folder
// (ScopedName in paths.h), so parallel tests and a running instrument never meet.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ce {

// Single-instance lock: an exclusive lock on a file in the device's runtime folder (which,
// like its lock files, no other account may open).
class NamedMutex {
 public:
  NamedMutex() = default;
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;
  enum class Result { Created, AlreadyExists, Failed };
  // Created: this process holds the name until Close or exit. AlreadyExists: another holder.
  Result Create(const std::string& name);
  void Close();

 private:
  int fd_ = -1;
};

// One end of a named point-to-point message queue (POSIX message queue). Messages are
// delivered whole; a full queue refuses a write at once. The reading side removes a stale queue
// of its name and creates its own when it opens, and removes the name when it closes. A writer
// opens the queue it finds or creates it (the creator's Options fix its size), and removes the
// name when it closes the last end open, so no queue outlives the ends that used it; it never
// removes a queue a reader holds. A queue of another account, or one that other accounts may
// open, is refused. Read, Write, Interrupt and Close may be called from different threads.
class MessageQueue {
 public:
  MessageQueue();
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  struct Options {
    uint32_t maxMessages = 2;
    uint32_t maxMessageSize = 1024;
    bool reader = false;
  };
  bool Open(const std::string& name, const Options& options);
  // Also ends a Read blocked in this object (from another thread; that Read returns Closed).
  void Close();
  bool IsOpen() const;

  // Never waits; false when not open, the message is too long or the queue is full.
  bool Write(const void* data, size_t size);
  enum class ReadResult { Ok, Timeout, Closed, Failed };
  // Waits at most `timeoutMs` (0xFFFFFFFF for ever) for a message. Closed when the end is not
  // open; Failed when the message does not fit `size` (it is consumed, never truncated).
  ReadResult Read(void* buffer, size_t size, size_t* received, uint32_t timeoutMs);
  // Wakes a Read blocked in this object without closing; that Read returns Closed. With no
  // Read blocked, the next Read returns Closed at once (the wake-up is never lost).
  void Interrupt();

  static void RemoveStale(const std::string& name);
  // The queue `name` of another device folder (tests clearing up after a program they ran).
  static void RemoveStale(const std::string& name, const std::string& deviceDir);
  // Every queue named for `deviceDir`, a device folder that goes away: a queue whose ends
  // never closed (a process that was killed or exited at once) outlives its processes, and the
  // system holds only a few hundred. Lists the queue file system (/dev/mqueue); where it is not
  // mounted nothing is removed.
  static void RemoveDeviceQueues(const std::string& deviceDir);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ce
