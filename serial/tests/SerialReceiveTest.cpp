// Receiving on CCeSerial over a pty pair: blocking receive with its time-outs, discards, and the
// receive thread with its callback, stop and abandonment.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <numeric>

#include "ChunkCollector.h"
#include "PtyPair.h"
#include "temp_device_dir.h"
#include "tvoSerial.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string Text(const unsigned char* data, uint32_t length) { return std::string(data, data + length); }

class SerialReceiveTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteSerialIni(m_Device.Path(), "COM4=" + m_Pty.SlavePath() + "\n");
    ASSERT_EQ(m_Serial.tvoSerialOpen(ePort4, eBaud9600), 0);
  }
  TempDeviceDir m_Device;
  PtyPair m_Pty;
  CCeSerial m_Serial;
  unsigned char m_Buffer[5000] = {};
};

TEST_F(SerialReceiveTest, ReceivesWhatArrivedWithinTheTimeout) {
  m_Pty.PeerWrite("$GPRMC,1");
  const uint32_t n = m_Serial.tvoSerialRcvData(m_Buffer, 500, 200, false);
  EXPECT_EQ(Text(m_Buffer, n), "$GPRMC,1");
}

TEST_F(SerialReceiveTest, ReadsAtMost1024BytesPerCall) {
  std::vector<unsigned char> data(3000);
  std::iota(data.begin(), data.end(), 0);
  m_Pty.PeerWrite(data);
  ASSERT_TRUE(m_Pty.SlaveReadable());
  ASSERT_EQ(m_Serial.tvoSerialRcvData(m_Buffer, 5000, 500, false), 1024u);
  EXPECT_TRUE(std::equal(m_Buffer, m_Buffer + 1024, data.begin()));
  ASSERT_EQ(m_Serial.tvoSerialRcvData(m_Buffer, 1024, 500, false), 1024u);
  EXPECT_TRUE(std::equal(m_Buffer, m_Buffer + 1024, data.begin() + 1024)) << "nothing lost between calls";
}

TEST_F(SerialReceiveTest, SilentLineTimesOutWithNothing) {
  for (uint32_t timeoutMs : {0u, 30u}) {
    const auto start = Clock::now();
    EXPECT_EQ(m_Serial.tvoSerialRcvData(m_Buffer, 1, timeoutMs, false), 0u);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(std::max(timeoutMs, 10u))) << "time-out " << timeoutMs;
  }
}

TEST_F(SerialReceiveTest, HungUpLineReadsAsSilent) {
  m_Pty.HangUp();
  const auto start = Clock::now();
  EXPECT_EQ(m_Serial.tvoSerialRcvData(m_Buffer, 10, 30, false), 0u);
  EXPECT_GE(Clock::now() - start, 30ms) << "waits out the time-out instead of failing at once";
}

TEST_F(SerialReceiveTest, RejectsBadArgumentsAndClosedPort) {
  EXPECT_EQ(m_Serial.tvoSerialRcvData(nullptr, 10, 10, false), 0u);
  EXPECT_EQ(m_Serial.tvoSerialRcvData(m_Buffer, 0, 10, false), 0u);
  ASSERT_EQ(m_Serial.tvoSerialClose(), 1);
  EXPECT_EQ(m_Serial.tvoSerialRcvData(m_Buffer, 10, 10, false), 0u);
  EXPECT_EQ(m_Serial.tvoSerialRxClear(), 0);
}

TEST_F(SerialReceiveTest, FlushFlagAndRxClearDiscardPendingInput) {
  m_Pty.PeerWrite("stale");
  ASSERT_TRUE(m_Pty.SlaveReadable());
  EXPECT_EQ(m_Serial.tvoSerialRcvData(m_Buffer, 10, 20, true), 0u);

  m_Pty.PeerWrite("stale again");
  ASSERT_TRUE(m_Pty.SlaveReadable());
  EXPECT_EQ(m_Serial.tvoSerialRxClear(), 1);
  EXPECT_EQ(m_Serial.tvoSerialRcvData(m_Buffer, 10, 20, false), 0u);

  m_Pty.PeerWrite("fresh");
  EXPECT_EQ(Text(m_Buffer, m_Serial.tvoSerialRcvData(m_Buffer, 10, 200, false)), "fresh");
}

TEST_F(SerialReceiveTest, ThreadHandsOnEveryByteInChunks) {
  for (uint32_t chunk : {4u, 5000u}) {
    ChunkCollector collector;
    ASSERT_EQ(m_Serial.tvoSerialRcvDataTread(chunk, 20, &ChunkCollector::Callback, &collector), 1);
    std::vector<unsigned char> data(3000);
    std::iota(data.begin(), data.end(), static_cast<unsigned char>(chunk));
    m_Pty.PeerWrite(data);
    ASSERT_TRUE(collector.WaitFor(data.size())) << "chunk " << chunk;
    EXPECT_EQ(m_Serial.tvoSerialClose(), 1);
    EXPECT_EQ(collector.bytes, data);
    for (unsigned long n : collector.chunks) EXPECT_LE(n, std::min(chunk, 1024u));
    ASSERT_EQ(m_Serial.tvoSerialOpen(ePort4, eBaud9600), 0);
  }
}

TEST_F(SerialReceiveTest, ThreadRefusals) {
  ChunkCollector collector;
  EXPECT_EQ(m_Serial.tvoSerialRcvDataTread(0, 10, &ChunkCollector::Callback, &collector), 0);
  EXPECT_EQ(m_Serial.tvoSerialRcvDataTread(10, 10, nullptr, &collector), 0);
  ASSERT_EQ(m_Serial.tvoSerialRcvDataTread(10, 10, &ChunkCollector::Callback, &collector), 1);
  EXPECT_EQ(m_Serial.tvoSerialRcvDataTread(10, 10, &ChunkCollector::Callback, &collector), 0) << "already running";
  EXPECT_EQ(m_Serial.tvoSerialClose(), 1);
  EXPECT_EQ(m_Serial.tvoSerialRcvDataTread(10, 10, &ChunkCollector::Callback, &collector), 0) << "closed";
}

TEST_F(SerialReceiveTest, BlockingReceiveStopsTheThread) {
  ChunkCollector collector;
  ASSERT_EQ(m_Serial.tvoSerialRcvDataTread(16, 10, &ChunkCollector::Callback, &collector), 1);
  EXPECT_EQ(m_Serial.tvoSerialRcvData(m_Buffer, 10, 10, false), 0u);
  m_Pty.PeerWrite("mine");
  EXPECT_EQ(Text(m_Buffer, m_Serial.tvoSerialRcvData(m_Buffer, 10, 200, false)), "mine");
  EXPECT_EQ(collector.Count(), 0u);
  EXPECT_EQ(m_Serial.tvoSerialRcvDataTread(16, 10, &ChunkCollector::Callback, &collector), 1) << "can start again";
}

TEST_F(SerialReceiveTest, CloseStopsAWaitingThreadPromptly) {
  ChunkCollector collector;
  // two-byte chunks: after the first byte the read waits 600 s for the second
  ASSERT_EQ(m_Serial.tvoSerialRcvDataTread(2, 600000, &ChunkCollector::Callback, &collector), 1);
  m_Pty.PeerWrite("x");
  ASSERT_TRUE(m_Pty.SlaveDrained()) << "the thread took the byte and waits in its read";
  const auto start = Clock::now();
  EXPECT_EQ(m_Serial.tvoSerialClose(), 1);
  EXPECT_LT(Clock::now() - start, 400ms) << "the read was cut short, not abandoned";
  EXPECT_EQ(collector.Count(), 0u) << "nothing handed on after close";
  m_Pty.PeerWrite("after");
  EXPECT_TRUE(m_Pty.SlaveReadable()) << "nobody reads the port after close";
  EXPECT_EQ(collector.Count(), 0u);
}

// A callback that does not return within 500 ms: close abandons the thread, the object goes, and
// the thread ends on its own without touching it.
TEST_F(SerialReceiveTest, CloseAbandonsAStuckCallback) {
  struct Stuck {
    std::promise<void> entered, release, left;
    std::shared_future<void> releaseFuture = release.get_future().share();
    std::atomic<int> calls{0};
  } stuck;
  auto callback = [](void* context, unsigned char*, unsigned long) {
    auto* s = static_cast<Stuck*>(context);
    if (s->calls++ != 0) return;
    s->entered.set_value();
    s->releaseFuture.wait();
    s->left.set_value();
  };
  auto serial = std::make_unique<CCeSerial>(m_Serial);
  m_Serial = CCeSerial();  // the copy alone holds the port now
  ASSERT_EQ(serial->tvoSerialRcvDataTread(8, 10, callback, &stuck), 1);
  m_Pty.PeerWrite("a");
  ASSERT_EQ(stuck.entered.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(serial->tvoSerialClose(), 1);
  serial.reset();
  stuck.release.set_value();
  EXPECT_EQ(stuck.left.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(stuck.calls.load(), 1);
}

TEST_F(SerialReceiveTest, CallbackMayCloseItsOwnPort) {
  struct Context {
    CCeSerial* serial;
    std::promise<int> closed;
  } context{&m_Serial, {}};
  auto callback = [](void* c, unsigned char*, unsigned long) {
    auto* ctx = static_cast<Context*>(c);
    ctx->closed.set_value(ctx->serial->tvoSerialClose());
  };
  ASSERT_EQ(m_Serial.tvoSerialRcvDataTread(8, 10, callback, &context), 1);
  m_Pty.PeerWrite("z");
  auto result = context.closed.get_future();
  ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(result.get(), 1);
  EXPECT_EQ(m_Serial.tvoSerialClose(), 0) << "already closed";
}

}  // namespace
