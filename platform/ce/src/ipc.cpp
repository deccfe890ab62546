#include "ce/ipc.h"

#include <fcntl.h>
#include <mqueue.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "ce/paths.h"
#include "lock_file.h"

namespace ce {

// ---- NamedMutex ----

NamedMutex::~NamedMutex() { Close(); }

NamedMutex::Result NamedMutex::Create(const std::string& name) {
  Close();
  const int fd = detail::OpenLockFile(RuntimeDir() + ScopedName(name) + ".lock", true);
  if (fd < 0) return Result::Failed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? Result::AlreadyExists : Result::Failed;
  }
  fd_ = fd;
  return Result::Created;
}

void NamedMutex::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

// ---- MessageQueue ----

namespace {

constexpr uint32_t kInfiniteWait = 0xFFFFFFFFu;
// A name taken by someone else between its removal and our creation is tried again this often.
constexpr int kOpenAttempts = 5;

std::string QueuePath(const std::string& name) { return "/" + ScopedName(name); }

// The reader's queue is always one it creates: a stale queue of the name is removed, never
// taken over. A writer opens the queue it finds, or creates one when there is none.
mqd_t OpenQueue(const std::string& path, int flags, mq_attr* attr, bool reader) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (reader) {
      mq_unlink(path.c_str());
    } else {
      const mqd_t mq = mq_open(path.c_str(), flags);
      if (mq != static_cast<mqd_t>(-1) || errno != ENOENT) return mq;
    }
    const mqd_t mq = mq_open(path.c_str(), flags | O_CREAT | O_EXCL, 0600, attr);
    if (mq != static_cast<mqd_t>(-1) || errno != EEXIST) return mq;
  }
  return static_cast<mqd_t>(-1);
}

// Only a queue of this user that no other account may open is used: another account could
// read the messages away or write them in place of a program that hangs.
bool OwnQueue(mqd_t mq) {
  struct stat st {};
  return ::fstat(mq, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Every open end holds the lock file of the queue's users shared. The lock is free once the
// last end has closed: then the name goes, under the lock, so an end opening meanwhile waits
// and creates a new queue.
void RemoveUnused(const std::string& path, const std::string& usersPath) {
  const int fd = detail::OpenLockFile(usersPath, false);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) mq_unlink(path.c_str());
  ::close(fd);
}

}  // namespace

// The Impl lives as long as the object, so a Read racing with Close always finds it; Close
// waits for the Reads inside before it releases the descriptors.
struct MessageQueue::Impl {
  std::mutex mutex;
  std::condition_variable idle;
  bool open = false;
  bool closing = false;
  int activeReads = 0;

  mqd_t mq = static_cast<mqd_t>(-1);
  int wakeFd = -1;   // eventfd: a token per Interrupt/Close wakes one Read
  int usersFd = -1;  // this end's share of the users' lock
  bool reader = false;
  std::string path;
  std::string usersPath;
  size_t messageSize = 0;

  void Wake() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof(one));
  }
  void Release() {
    if (mq != static_cast<mqd_t>(-1)) mq_close(mq);
    if (wakeFd >= 0) ::close(wakeFd);
    if (usersFd >= 0) ::close(usersFd);
    mq = static_cast<mqd_t>(-1);
    wakeFd = -1;
    usersFd = -1;
  }
};

MessageQueue::MessageQueue() : impl_(std::make_unique<Impl>()) {}

MessageQueue::~MessageQueue() { Close(); }

bool MessageQueue::Open(const std::string& name, const Options& options) {
  Close();
  if (options.maxMessages == 0 || options.maxMessageSize == 0) return false;
  Impl& q = *impl_;
  std::lock_guard<std::mutex> lock(q.mutex);
  q.reader = options.reader;
  q.path = QueuePath(name);
  q.usersPath = RuntimeDir() + ScopedName(name) + ".queue";

  mq_attr attr{};
  attr.mq_maxmsg = options.maxMessages;
  attr.mq_msgsize = options.maxMessageSize;
  const int flags = O_NONBLOCK | O_CLOEXEC | (options.reader ? O_RDONLY : O_WRONLY);
  q.usersFd = detail::OpenLockFile(q.usersPath, true);
  bool ok = q.usersFd >= 0 && ::flock(q.usersFd, LOCK_SH) == 0;
  if (ok) q.mq = OpenQueue(q.path, flags, &attr, options.reader);
  mq_attr actual{};
  ok = ok && q.mq != static_cast<mqd_t>(-1) && OwnQueue(q.mq) && mq_getattr(q.mq, &actual) == 0;
  if (ok && options.reader) {
    q.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ok = q.wakeFd >= 0;
  }
  if (!ok) {
    const bool created = options.reader && q.mq != static_cast<mqd_t>(-1);
    q.Release();
    if (created) mq_unlink(q.path.c_str());
    return false;
  }
  q.messageSize = static_cast<size_t>(actual.mq_msgsize);
  q.open = true;
  return true;
}

void MessageQueue::Close() {
  Impl& q = *impl_;
  std::unique_lock<std::mutex> lock(q.mutex);
  if (!q.open || q.closing) return;
  q.closing = true;
  if (q.wakeFd >= 0) q.Wake();
  q.idle.wait(lock, [&q] { return q.activeReads == 0; });
  q.Release();
  // The reader owns the name: once it is gone nobody reads, and writers see a queue that fills.
  // A writer removes it only as the last end open, never under a reader.
  if (q.reader) mq_unlink(q.path.c_str());
  else RemoveUnused(q.path, q.usersPath);
  q.open = false;
  q.closing = false;
}

bool MessageQueue::IsOpen() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->open && !impl_->closing;
}

bool MessageQueue::Write(const void* data, size_t size) {
  Impl& q = *impl_;
  std::lock_guard<std::mutex> lock(q.mutex);
  if (!q.open || q.closing || q.reader || (!data && size > 0) || size > q.messageSize) return false;
  return mq_send(q.mq, static_cast<const char*>(data), size, 0) == 0;
}

void MessageQueue::Interrupt() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->open && impl_->wakeFd >= 0) impl_->Wake();
}

MessageQueue::ReadResult MessageQueue::Read(void* buffer, size_t size, size_t* received, uint32_t timeoutMs) {
  if (received) *received = 0;
  Impl& q = *impl_;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    if (!q.open || q.closing) return ReadResult::Closed;
    if (!q.reader || (!buffer && size > 0)) return ReadResult::Failed;
    ++q.activeReads;
  }
  ReadResult result = ReadResult::Failed;
  std::vector<char> message(q.messageSize);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    ssize_t n = mq_receive(q.mq, message.data(), message.size(), nullptr);
    if (n >= 0) {
      if (static_cast<size_t>(n) > size) break;  // does not fit: Failed, never truncated
      if (n > 0) std::memcpy(buffer, message.data(), static_cast<size_t>(n));
      if (received) *received = static_cast<size_t>(n);
      result = ReadResult::Ok;
      break;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) break;

    int waitMs = -1;
    if (timeoutMs != kInfiniteWait) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) {
        result = ReadResult::Timeout;
        break;
      }
      waitMs = static_cast<int>(left);
    }
    pollfd fds[2] = {{static_cast<int>(q.mq), POLLIN, 0}, {q.wakeFd, POLLIN, 0}};
    int r = ::poll(fds, 2, waitMs);
    if (r < 0 && errno != EINTR) break;
    if (r > 0 && (fds[1].revents & POLLIN)) {
      uint64_t tokens;
      [[maybe_unused]] ssize_t got = ::read(q.wakeFd, &tokens, sizeof(tokens));
      result = ReadResult::Closed;
      break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    --q.activeReads;
  }
  q.idle.notify_all();
  return result;
}

void MessageQueue::RemoveStale(const std::string& name) { mq_unlink(QueuePath(name).c_str()); }

void MessageQueue::RemoveStale(const std::string& name, const std::string& deviceDir) {
  mq_unlink(("/" + ScopedName(name, deviceDir)).c_str());
}

void MessageQueue::RemoveDeviceQueues(const std::string& deviceDir) {
  const std::string prefix = ScopedName("", deviceDir);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/mqueue", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) mq_unlink(("/" + name).c_str());
  }
}

}  // namespace ce
