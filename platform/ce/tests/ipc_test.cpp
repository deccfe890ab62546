#include "ce/ipc.h"
#include "ce/paths.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ce/sync.h"
#include "device_queues.h"
#include "temp_device_dir.h"

namespace {

// Runs `body` in a child process, which must end itself with _exit (a process that ends so
// closes nothing, as a killed program or a reboot request does); true when it exits with 0.
template <typename Body>
bool InChild(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(2);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(NamedMutex, SecondHolderSeesAlreadyExistsUntilClose) {
  TempDeviceDir dev;
  ce::NamedMutex a, b;
  EXPECT_EQ(a.Create("Tarvane"), ce::NamedMutex::Result::Created);
  EXPECT_EQ(b.Create("Tarvane"), ce::NamedMutex::Result::AlreadyExists);
  a.Close();
  EXPECT_EQ(b.Create("Tarvane"), ce::NamedMutex::Result::Created);
}

TEST(NamedMutex, NamesAreScopedToTheDeviceFolder) {
  TempDeviceDir dev1;
  ce::NamedMutex a;
  ASSERT_EQ(a.Create("Single"), ce::NamedMutex::Result::Created);
  TempDeviceDir dev2;
  ce::NamedMutex b;
  EXPECT_EQ(b.Create("Single"), ce::NamedMutex::Result::Created);
}

TEST(NamedMutex, HeldAcrossProcesses) {
  TempDeviceDir dev;
  ce::NamedMutex a;
  ASSERT_EQ(a.Create("Tarvane"), ce::NamedMutex::Result::Created);
  EXPECT_TRUE(InChild([] {
    ce::NamedMutex b;
    _exit(b.Create("Tarvane") == ce::NamedMutex::Result::AlreadyExists ? 0 : 1);
  }));
}

class MessageQueueTest : public ::testing::Test {
 protected:
  void TearDown() override { ce::MessageQueue::RemoveStale("q"); }
  static ce::MessageQueue::Options Opts(bool reader, uint32_t max = 2, uint32_t size = 64) {
    ce::MessageQueue::Options o;
    o.maxMessages = max;
    o.maxMessageSize = size;
    o.reader = reader;
    return o;
  }
  TempDeviceDir dev_;
};

// The queues of a process that ended without closing them outlive it; the device folder's go
// when the folder does, another folder's stay.
TEST_F(MessageQueueTest, TheQueuesOfADeviceFolderAreRemovedWithIt) {
  const std::string other = dev_.Path() + "other/";
  ASSERT_TRUE(InChild([&] {
    ce::MessageQueue a, b, c;
    bool ok = a.Open("q", Opts(false)) && b.Open("r", Opts(false));
    setenv("KX_DEVICE_DIR", other.c_str(), 1);
    ok = ok && c.Open("q", Opts(false));
    _exit(ok ? 0 : 1);
  }));
  if (!std::filesystem::exists("/dev/mqueue")) GTEST_SKIP() << "no queue file system to list";
  ASSERT_TRUE(QueueExists("q", dev_.Path()) && QueueExists("r", dev_.Path()) && QueueExists("q", other));
  ce::MessageQueue::RemoveDeviceQueues(dev_.Path());
  EXPECT_FALSE(QueueExists("q", dev_.Path()));
  EXPECT_FALSE(QueueExists("r", dev_.Path()));
  EXPECT_TRUE(QueueExists("q", other));
  ce::MessageQueue::RemoveDeviceQueues(other);
  EXPECT_FALSE(QueueExists("q", other));
}

// Whichever end closes last removes the queue. A writer never removes it under another end,
// nor the queue of a reader that came after the one it wrote to.
TEST_F(MessageQueueTest, TheLastEndToCloseRemovesTheQueue) {
  struct Step {
    char action;  // 'r' opens the end as the reader, 'w' as a writer, 'c' closes it
    int end;
    bool exists;  // the queue's name afterwards
  };
  const std::vector<std::vector<Step>> cases = {
      {{'w', 0, true}, {'c', 0, false}},
      {{'r', 0, true}, {'w', 1, true}, {'c', 1, true}, {'c', 0, false}},
      {{'w', 0, true}, {'w', 1, true}, {'c', 0, true}, {'c', 1, false}},
      {{'r', 0, true}, {'w', 1, true}, {'c', 0, false}, {'r', 2, true}, {'c', 1, true}, {'c', 2, false}},
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    ce::MessageQueue ends[3];
    for (const Step& step : cases[n]) {
      if (step.action == 'c') ends[step.end].Close();
      else ASSERT_TRUE(ends[step.end].Open("q", Opts(step.action == 'r'))) << "case " << n;
      EXPECT_EQ(QueueExists("q", dev_.Path()), step.exists) << "case " << n << ", " << step.action << step.end;
    }
  }
}

// An end open in another process keeps the queue; when that one closes too, it is gone.
TEST_F(MessageQueueTest, AnEndOfAnotherProcessKeepsTheQueue) {
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ce::MessageQueue writer;
    char c = writer.Open("q", Opts(false)) ? 'o' : 'f';
    if (write(fromChild[1], &c, 1) != 1 || read(toChild[0], &c, 1) != 1) _exit(1);
    writer.Close();
    _exit(0);
  }
  char c = 0;
  EXPECT_EQ(read(fromChild[0], &c, 1), 1);
  EXPECT_EQ(c, 'o');
  {
    ce::MessageQueue writer;
    EXPECT_TRUE(writer.Open("q", Opts(false)));
  }
  EXPECT_TRUE(QueueExists("q", dev_.Path()));
  EXPECT_EQ(write(toChild[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(QueueExists("q", dev_.Path()));
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
}

TEST_F(MessageQueueTest, DeliversWholeMessagesInOrderAndRefusesWhenFull) {
  ce::MessageQueue reader, writer;
  ASSERT_TRUE(reader.Open("q", Opts(true)));
  ASSERT_TRUE(writer.Open("q", Opts(false)));
  EXPECT_TRUE(writer.Write("first", 5));
  EXPECT_TRUE(writer.Write("second!", 7));
  EXPECT_FALSE(writer.Write("third", 5));  // full: refused at once
  std::string big(65, 'x');
  EXPECT_FALSE(writer.Write(big.data(), big.size()));

  char buf[64];
  size_t got = 0;
  ASSERT_EQ(reader.Read(buf, sizeof(buf), &got, 1000), ce::MessageQueue::ReadResult::Ok);
  EXPECT_EQ(std::string(buf, got), "first");
  ASSERT_EQ(reader.Read(buf, sizeof(buf), &got, 1000), ce::MessageQueue::ReadResult::Ok);
  EXPECT_EQ(std::string(buf, got), "second!");
  EXPECT_EQ(reader.Read(buf, sizeof(buf), &got, 20), ce::MessageQueue::ReadResult::Timeout);
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(writer.Write("again", 5));
}

TEST_F(MessageQueueTest, TooSmallBufferFailsInsteadOfTruncating) {
  ce::MessageQueue reader, writer;
  ASSERT_TRUE(reader.Open("q", Opts(true)));
  ASSERT_TRUE(writer.Open("q", Opts(false)));
  ASSERT_TRUE(writer.Write("0123456789", 10));
  char buf[4];
  size_t got = 99;
  EXPECT_EQ(reader.Read(buf, sizeof(buf), &got, 1000), ce::MessageQueue::ReadResult::Failed);
  EXPECT_EQ(got, 0u);
}

TEST_F(MessageQueueTest, CloseAndInterruptEndABlockedRead) {
  for (bool useClose : {false, true}) {
    ce::MessageQueue reader;
    ASSERT_TRUE(reader.Open("q", Opts(true)));
    ce::Semaphore started(0, 1);
    std::atomic<int> result{-1};
    std::thread t([&] {
      started.Release();
      char buf[64];
      size_t got;
      result = static_cast<int>(reader.Read(buf, sizeof(buf), &got, ce::kInfinite));
    });
    ASSERT_EQ(started.Wait(10000), ce::WaitResult::Signaled);
    if (useClose) reader.Close();
    else reader.Interrupt();
    t.join();
    EXPECT_EQ(result.load(), static_cast<int>(ce::MessageQueue::ReadResult::Closed));
    EXPECT_EQ(reader.IsOpen(), !useClose);
  }
}

TEST_F(MessageQueueTest, InterruptBeforeReadIsNotLost) {
  ce::MessageQueue reader;
  ASSERT_TRUE(reader.Open("q", Opts(true)));
  reader.Interrupt();
  char buf[64];
  size_t got;
  EXPECT_EQ(reader.Read(buf, sizeof(buf), &got, 5000), ce::MessageQueue::ReadResult::Closed);
  EXPECT_EQ(reader.Read(buf, sizeof(buf), &got, 10), ce::MessageQueue::ReadResult::Timeout);
}

// A stale queue: its writer ended without closing it.
TEST_F(MessageQueueTest, ReaderRemovesStaleQueueButWriterKeepsMessages) {
  ASSERT_TRUE(InChild([] {
    ce::MessageQueue writer;
    _exit(writer.Open("q", Opts(false)) && writer.Write("old", 3) ? 0 : 1);
  }));
  ce::MessageQueue writer2;
  ASSERT_TRUE(writer2.Open("q", Opts(false)));  // writer never removes: "old" still queued
  EXPECT_TRUE(writer2.Write("new", 3));
  EXPECT_FALSE(writer2.Write("x", 1));
  ce::MessageQueue reader;
  ASSERT_TRUE(reader.Open("q", Opts(true)));  // stale queue gone
  char buf[64];
  size_t got;
  EXPECT_EQ(reader.Read(buf, sizeof(buf), &got, 10), ce::MessageQueue::ReadResult::Timeout);
}

TEST_F(MessageQueueTest, WritesFromAnotherProcess) {
  ce::MessageQueue reader;
  ASSERT_TRUE(reader.Open("q", Opts(true)));
  ASSERT_TRUE(InChild([] {
    ce::MessageQueue writer;
    _exit(writer.Open("q", Opts(false)) && writer.Write("ping", 4) ? 0 : 1);
  }));
  char buf[64];
  size_t got;
  ASSERT_EQ(reader.Read(buf, sizeof(buf), &got, 5000), ce::MessageQueue::ReadResult::Ok);
  EXPECT_EQ(std::string(buf, got), "ping");
}

}  // namespace
