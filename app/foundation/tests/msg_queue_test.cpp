#include "foundation/msg_queue.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ce/sync.h"
#include "device_queues.h"
#include "temp_device_dir.h"
#include "test_process.h"

namespace {

const char kQueue[] = "MsgQueueTest";
const unsigned char kHeartbeatBytes[22] = {'H', 0,   'e', 0,   'l', 0,   'l', 0,   'o', 0,   ' ',
                                           0,   'W', 0,   'o', 0,   'r', 0,   'd', 0,   '!', 0};

// Runs the peer program writing the heartbeat `writes` times, its output in the device
// folder; its exit status is the number of writes that succeeded (-1 when it did not run or
// end within 10 s).
int RunPeer(int writes) {
  setenv("KX_PEER_WRITES", std::to_string(writes).c_str(), 1);
  TestProcess peer;
  int status = 0;
  if (!peer.Start({KX_MSG_QUEUE_PEER}, std::string(std::getenv("KX_DEVICE_DIR")) + "peer.txt") ||
      !peer.WaitEnd(10000, &status) || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

class MsgQueueTest : public ::testing::Test {
 protected:
  void TearDown() override { ce::MessageQueue::RemoveStale(kQueue); }

  // Installs a receiver that records each message and counts it on `received_`.
  void Listen(CMsgQueue& q) {
    ASSERT_EQ(q.SetReceiver([this](const void* data, uint32_t length) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        auto* p = static_cast<const unsigned char*>(data);
        messages_.emplace_back(p, p + length);
      }
      received_.Release();
    }),
              1);
  }

  TempDeviceDir dev_;
  ce::Semaphore received_{0, 100};
  std::mutex mutex_;
  std::vector<std::vector<unsigned char>> messages_;
};

TEST_F(MsgQueueTest, HeartbeatCrossesFromAnotherProcess) {
  CMsgQueue reader;
  ASSERT_EQ(reader.Open(kQueue, 1024, 0), 1);
  Listen(reader);
  EXPECT_EQ(RunPeer(1), 1);
  ASSERT_EQ(received_.Wait(10000), ce::WaitResult::Signaled);
  std::lock_guard<std::mutex> lock(mutex_);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], std::vector<unsigned char>(std::begin(kHeartbeatBytes), std::end(kHeartbeatBytes)));
}

// The writer alone holds the queue: it goes when the writer closes it.
TEST_F(MsgQueueTest, WithNobodyReadingTheThirdWriteFails) {
  EXPECT_EQ(RunPeer(3), 2);  // another process: two succeed, the third is refused
  EXPECT_FALSE(QueueExists(kQueue, dev_.Path()));

  CMsgQueue writer;
  writer.Open(kQueue, 1024, 1);
  EXPECT_EQ(writer.Write(kHeartbeatBytes, 22), 1);
  EXPECT_EQ(writer.Write(kHeartbeatBytes, 22), 1);
  EXPECT_EQ(writer.Write(kHeartbeatBytes, 22), 0);
  EXPECT_EQ(writer.Write(nullptr, 22), 0);
  std::vector<unsigned char> tooLong(1025);
  EXPECT_EQ(writer.Write(tooLong.data(), 1025), 0);
}

TEST_F(MsgQueueTest, ReadsWithTimeOut) {
  CMsgQueue reader, writer;
  reader.Open(kQueue, 1024, 0);
  writer.Open(kQueue, 1024, 1);
  unsigned char buf[1024];
  uint32_t n = 99;
  EXPECT_EQ(reader.Read(buf, sizeof(buf), &n, 20), 0);
  EXPECT_EQ(n, 0u);
  ASSERT_EQ(writer.Write(kHeartbeatBytes, 22), 1);
  EXPECT_EQ(reader.Read(nullptr, sizeof(buf), &n, 20), 0);
  ASSERT_EQ(reader.Read(buf, sizeof(buf), &n, 5000), 1);
  EXPECT_EQ(n, 22u);
  EXPECT_EQ(std::memcmp(buf, kHeartbeatBytes, 22), 0);
}

TEST_F(MsgQueueTest, CloseEndsABlockedReaderWithoutCallingTheReceiver) {
  CMsgQueue reader;
  reader.Open(kQueue, 1024, 0);
  Listen(reader);
  EXPECT_EQ(reader.Close(), 1);  // returns once the reader thread ended
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(reader.Write(kHeartbeatBytes, 22), 0);
  EXPECT_EQ(reader.Close(), 1);
}

TEST_F(MsgQueueTest, NullReceiverStopsTheReaderWhileTheQueueStaysOpen) {
  CMsgQueue reader, writer;
  reader.Open(kQueue, 1024, 0);
  writer.Open(kQueue, 1024, 1);
  Listen(reader);
  ASSERT_EQ(writer.Write(kHeartbeatBytes, 22), 1);
  ASSERT_EQ(received_.Wait(10000), ce::WaitResult::Signaled);
  EXPECT_EQ(reader.SetReceiver(nullptr), 1);  // ends at once, no message needed
  EXPECT_TRUE(reader.IsOpen());
  // Nobody reads now: the queue fills.
  EXPECT_EQ(writer.Write(kHeartbeatBytes, 22), 1);
  EXPECT_EQ(writer.Write(kHeartbeatBytes, 22), 1);
  EXPECT_EQ(writer.Write(kHeartbeatBytes, 22), 0);
  // A new receiver picks the queued messages up.
  Listen(reader);
  ASSERT_EQ(received_.Wait(10000), ce::WaitResult::Signaled);
  ASSERT_EQ(received_.Wait(10000), ce::WaitResult::Signaled);
  std::lock_guard<std::mutex> lock(mutex_);
  EXPECT_EQ(messages_.size(), 3u);
}

TEST_F(MsgQueueTest, OpenIsIgnoredWhenAlreadyOpen) {
  CMsgQueue q;
  EXPECT_EQ(q.Open(kQueue, 1024, 1), 1);
  EXPECT_EQ(q.Open(kQueue, 16, 0), 1);  // still the writer end with 1024-byte messages
  EXPECT_EQ(q.Write(kHeartbeatBytes, 22), 1);
}

}  // namespace
