// Two ports of this library talking through socat's linked pty pair, a peer outside the library.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <numeric>

#include "ChunkCollector.h"
#include "PtyPair.h"
#include "temp_device_dir.h"
#include "tvoSerial.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

class SerialSocatTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string a = m_Device.Path() + "socat-a", b = m_Device.Path() + "socat-b";
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    const std::string endA = "pty,raw,echo=0,link=" + a, endB = "pty,raw,echo=0,link=" + b;
    const char* argv[] = {"socat", "-d", "-d", endA.c_str(), endB.c_str(), nullptr};
    const int spawned = posix_spawnp(&m_Socat, "socat", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    if (spawned != 0) m_Socat = -1;
    ASSERT_EQ(spawned, 0) << "socat is needed (scripts/install-deps.sh installs it)";
    // socat says when both ends exist and it relays
    std::string said;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (said.find("starting data transfer loop") == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd pfd{err[0], POLLIN, 0};
      if (poll(&pfd, 1, 100) <= 0) continue;
      char buf[256];
      const ssize_t n = read(err[0], buf, sizeof buf);
      if (n <= 0) break;
      said.append(buf, static_cast<size_t>(n));
    }
    close(err[0]);
    ASSERT_NE(said.find("starting data transfer loop"), std::string::npos) << said;
    WriteSerialIni(m_Device.Path(), "COM5=" + a + "\nCOM6=" + b + "\n");
  }
  void TearDown() override {
    if (m_Socat <= 0) return;
    kill(m_Socat, SIGTERM);
    waitpid(m_Socat, nullptr, 0);
  }
  TempDeviceDir m_Device;
  pid_t m_Socat = -1;
};

TEST_F(SerialSocatTest, PortsExchangeBothWays) {
  CCeSerial a, b;
  ASSERT_EQ(a.tvoSerialOpen(ePort5, eBaud56000, eDataBits8, eStopBits1, eParityEven), 0);
  ASSERT_EQ(b.tvoSerialOpen(ePort6, eBaud56000, eDataBits8, eStopBits1, eParityEven), 0);

  ChunkCollector collector;
  ASSERT_EQ(b.tvoSerialRcvDataTread(100, 20, &ChunkCollector::Callback, &collector), 1);
  std::vector<unsigned char> data(20000);
  std::iota(data.begin(), data.end(), 0);
  EXPECT_EQ(a.tvoSerialSendData(data.data(), data.size()), 1);
  EXPECT_TRUE(collector.WaitFor(data.size()));
  EXPECT_EQ(collector.bytes, data);

  const std::string reply = "$GPRMC,ok*00\r\n";
  EXPECT_EQ(b.tvoSerialSendData(reinterpret_cast<const unsigned char*>(reply.data()), reply.size()), 1);
  unsigned char buffer[64] = {};
  const uint32_t n = a.tvoSerialRcvData(buffer, sizeof buffer, 500, false);
  EXPECT_EQ(std::string(buffer, buffer + n), reply);
  EXPECT_EQ(b.tvoSerialClose(), 1);
  EXPECT_EQ(a.tvoSerialClose(), 1);
}

}  // namespace
