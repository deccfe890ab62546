// Who may use a device's queues and locks: its own account alone. The runtime folder and its
// lock files are closed to other accounts, also where an older start left them open; a queue
// of another account, or one open to others, is never used.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <mqueue.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ce/ipc.h"
#include "ce/paths.h"
#include "ce/registry.h"
#include "temp_device_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr ce::MessageQueue::Options kReader{.maxMessages = 2, .maxMessageSize = 64, .reader = true};
constexpr ce::MessageQueue::Options kWriter{.maxMessages = 2, .maxMessageSize = 64, .reader = false};

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The owner and mode of the device's queue `name`, asked through the queue itself.
std::pair<uid_t, mode_t> QueueOwnerAndMode(const std::string& name) {
  const mqd_t queue = mq_open(("/" + ce::ScopedName(name)).c_str(), O_RDONLY | O_NONBLOCK);
  struct stat st {};
  if (queue == static_cast<mqd_t>(-1) || ::fstat(queue, &st) != 0) st.st_uid = static_cast<uid_t>(-1);
  if (queue != static_cast<mqd_t>(-1)) mq_close(queue);
  return {st.st_uid, st.st_mode & 07777};
}

TEST(IpcAccess, TheRunFolderAndItsLockFilesAreTheOwnersAlone) {
  TempDeviceDir dev;
  // As an older start left them: open to all.
  const std::string run = dev.Path() + "run/";
  ASSERT_TRUE(fs::create_directory(run));
  ASSERT_EQ(::chmod(run.c_str(), 0755), 0);
  const std::string instanceLock = run + ce::ScopedName("my app") + ".lock";
  const int fd = ::open(instanceLock.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_EQ(::chmod(instanceLock.c_str(), 0644), 0);

  ce::NamedMutex instance;
  ASSERT_EQ(instance.Create("my app"), ce::NamedMutex::Result::Created);
  ASSERT_TRUE(ce::registry::SetDword("Test", "n", 1));
  ce::MessageQueue reader, writer;
  ASSERT_TRUE(reader.Open("q", kReader));
  ASSERT_TRUE(writer.Open("q", kWriter));

  EXPECT_EQ(ModeOf(run), 0700u);
  size_t files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(run)) {
    EXPECT_EQ(ModeOf(entry.path()), 0600u) << entry.path();
    ++files;
  }
  EXPECT_GE(files, 3u);  // the instance lock, the registry's, the queue's users'
  EXPECT_EQ(QueueOwnerAndMode("q"), std::make_pair(::geteuid(), mode_t(0600)));
}

constexpr uid_t kNobody = 65534;

// Runs each attempt in a child process that has become the account "nobody"; the names of the
// attempts that succeeded, one a line.
std::string AsNobody(const std::vector<std::pair<std::string, std::function<bool()>>>& attempts) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) _exit(1);
    for (const auto& [name, attempt] : attempts) {
      const std::string line = name + "\n";
      if (attempt() && ::write(out[1], line.data(), line.size()) != ssize_t(line.size())) _exit(1);
    }
    _exit(0);
  }
  ::close(out[1]);
  std::string succeeded;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) succeeded.append(buffer, size_t(n));
  ::close(out[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    succeeded += "(the child did not run to its end)\n";
  return succeeded;
}

// Another local account can neither take the device's queue over nor hold one of its locks:
// a queue it made before the reader started is replaced (and refused by a writer), and the
// device's own queue and lock files do not open for it.
TEST(IpcAccess, AnotherAccountCanNeitherTakeTheQueueNorHoldALock) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another account needs root";
  TempDeviceDir dev;
  // A device folder as the run command lays it out, open to all for reading. The other account
  // reaches it through a descriptor opened before it changed: the test's own folders above it
  // are closed to others.
  ASSERT_EQ(::chmod(dev.Path().c_str(), 0755), 0);
  std::ofstream(dev.Path() + "probe") << "x";
  ASSERT_EQ(::chmod((dev.Path() + "probe").c_str(), 0644), 0);
  const int device = ::open(dev.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(device, 0);
  auto opens = [device](const std::string& path) {
    const int fd = ::openat(device, path.c_str(), O_RDONLY);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  };
  const std::string queue = "/" + ce::ScopedName("q");

  ASSERT_EQ(AsNobody({{"made the queue",
                       [&] {
                         mq_attr attr{};
                         attr.mq_maxmsg = 2;
                         attr.mq_msgsize = 64;
                         return mq_open(queue.c_str(), O_CREAT | O_EXCL | O_RDWR, 0666, &attr) != mqd_t(-1);
                       }}}),
            "made the queue\n");
  ce::MessageQueue reader, writer;
  EXPECT_FALSE(writer.Open("q", kWriter));  // another account's queue
  ASSERT_TRUE(reader.Open("q", kReader));   // the stale queue replaced by its own
  EXPECT_EQ(QueueOwnerAndMode("q"), std::make_pair(uid_t(0), mode_t(0600)));
  ASSERT_TRUE(writer.Open("q", kWriter));
  ce::NamedMutex instance;
  ASSERT_EQ(instance.Create("my app"), ce::NamedMutex::Result::Created);
  ASSERT_TRUE(ce::registry::SetDword("Test", "n", 1));

  EXPECT_EQ(AsNobody({
                {"read the device folder", [&] { return opens("probe"); }},
                {"opened the queue to read", [&] { return mq_open(queue.c_str(), O_RDONLY) != mqd_t(-1); }},
                {"opened the queue to write", [&] { return mq_open(queue.c_str(), O_WRONLY) != mqd_t(-1); }},
                {"removed the queue", [&] { return mq_unlink(queue.c_str()) == 0; }},
                {"opened the instance lock", [&] { return opens("run/" + ce::ScopedName("my app") + ".lock"); }},
                {"opened the registry lock", [&] { return opens("run/registry.lock"); }},
            }),
            "read the device folder\n");
  ::close(device);

  // The device's own ends still work.
  ASSERT_TRUE(writer.Write("beat", 4));
  char buffer[64];
  size_t got = 0;
  ASSERT_EQ(reader.Read(buffer, sizeof buffer, &got, 5000), ce::MessageQueue::ReadResult::Ok);
  EXPECT_EQ(std::string(buffer, got), "beat");
}

}  // namespace
