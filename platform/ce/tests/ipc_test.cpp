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

#include "ce/sync.h"
#include "temp_device_dir.h"

namespace {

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
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ce::NamedMutex b;
    _exit(b.Create("Tarvane") == ce::NamedMutex::Result::AlreadyExists ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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

// A writer's queue outlives it; the device folder's queues go when the folder does, another
// folder's stay.
TEST_F(MessageQueueTest, TheQueuesOfADeviceFolderAreRemovedWithIt) {
  const std::string other = dev_.Path() + "other/";
  auto exists = [](const std::string& name, const std::string& dir) {
    return std::filesystem::exists("/dev/mqueue/" + ce::ScopedName(name, dir));
  };
  {
    ce::MessageQueue a, b;
    ASSERT_TRUE(a.Open("q", Opts(false)));
    ASSERT_TRUE(b.Open("r", Opts(false)));
  }
  setenv("KX_DEVICE_DIR", other.c_str(), 1);
  {
    ce::MessageQueue c;
    ASSERT_TRUE(c.Open("q", Opts(false)));
  }
  setenv("KX_DEVICE_DIR", dev_.Path().c_str(), 1);
  if (!std::filesystem::exists("/dev/mqueue")) GTEST_SKIP() << "no queue file system to list";
  ASSERT_TRUE(exists("q", dev_.Path()) && exists("r", dev_.Path()) && exists("q", other));
  ce::MessageQueue::RemoveDeviceQueues(dev_.Path());
  EXPECT_FALSE(exists("q", dev_.Path()));
  EXPECT_FALSE(exists("r", dev_.Path()));
  EXPECT_TRUE(exists("q", other));
  ce::MessageQueue::RemoveDeviceQueues(other);
  EXPECT_FALSE(exists("q", other));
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

TEST_F(MessageQueueTest, ReaderRemovesStaleQueueButWriterKeepsMessages) {
  {
    ce::MessageQueue writer;
    ASSERT_TRUE(writer.Open("q", Opts(false)));
    ASSERT_TRUE(writer.Write("old", 3));
  }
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
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ce::MessageQueue writer;
    bool ok = writer.Open("q", Opts(false)) && writer.Write("ping", 4);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  char buf[64];
  size_t got;
  ASSERT_EQ(reader.Read(buf, sizeof(buf), &got, 5000), ce::MessageQueue::ReadResult::Ok);
  EXPECT_EQ(std::string(buf, got), "ping");
}

}  // namespace
