// The slot interface: its result codes as a table, slot lifetime, and a receive over a slot.
#include <gtest/gtest.h>
#include <termios.h>

#include <functional>

#include "ChunkCollector.h"
#include "PtyPair.h"
#include "temp_device_dir.h"
#include "tvoSerial.h"

namespace {

class SerialSlotsTest : public testing::Test {
 protected:
  void SetUp() override {
    // index 0 is the pty, index 1 a device that does not exist
    WriteSerialIni(m_Device.Path(), "COM1=" + m_Pty.SlavePath() + "\nCOM2=/dev/kx-no-such-tty\n");
  }
  void TearDown() override {
    for (unsigned i = 0; i < 9; ++i) tvoSerialClose(i);
  }
  TempDeviceDir m_Device;
  PtyPair m_Pty;
};

struct OpenCase {
  const char* name;
  unsigned index;
  std::function<int(unsigned index)> open;
  int result;
  int closeResult;  // tvoSerialClose(index) afterwards
};

TEST_F(SerialSlotsTest, OpenResultsAndSlotState) {
  const OpenCase cases[] = {
      {"index 9", 9, [](unsigned i) { return tvoSerialOpen(i, 0); }, 44, 0},
      {"open2 index 9", 9, [](unsigned i) { return tvoSerialOpen2(i, 0, 0, 0, 0, 0, 0); }, 44, 0},
      {"baud index 13", 0, [](unsigned i) { return tvoSerialOpen(i, 13); }, 41, 1},
      {"data-bits index 4", 0, [](unsigned i) { return tvoSerialOpen1(i, 6, 4, 0, 0); }, 41, 1},
      {"stop-bits index 3", 0, [](unsigned i) { return tvoSerialOpen1(i, 6, 3, 3, 0); }, 41, 1},
      {"parity index 5", 0, [](unsigned i) { return tvoSerialOpen1(i, 6, 3, 0, 5); }, 41, 1},
      {"DTR index 3", 0, [](unsigned i) { return tvoSerialOpen2(i, 6, 3, 0, 0, 3, 0); }, 41, 1},
      {"RTS index 4", 0, [](unsigned i) { return tvoSerialOpen2(i, 6, 3, 0, 0, 0, 4); }, 41, 1},
      {"device missing", 1, [](unsigned i) { return tvoSerialOpen(i, 6); }, 44, 0},
      {"1.5 stop bits on 8 data bits", 0, [](unsigned i) { return tvoSerialOpen1(i, 6, 3, 1, 0); }, 41, 0},
      {"9600 8N1", 0, [](unsigned i) { return tvoSerialOpen(i, 6); }, 0, 1},
      {"56000 5 bits 1.5 stop mark", 0, [](unsigned i) { return tvoSerialOpen1(i, 10, 0, 1, 3); }, 0, 1},
      {"115200 8E2 DTR on RTS handshake", 0, [](unsigned i) { return tvoSerialOpen2(i, 12, 3, 2, 2, 1, 2); }, 0, 1},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.open(c.index), c.result);
    EXPECT_EQ(tvoSerialClose(c.index), c.closeResult);
  }
}

TEST_F(SerialSlotsTest, FailedOpenKeepsTheSlotUntilClose) {
  EXPECT_EQ(tvoSerialOpen(1, 6), 44);
  EXPECT_EQ(tvoSerialOpen(1, 6), 43);
  EXPECT_EQ(tvoSerialClose(1), 0) << "no port was open";
  EXPECT_EQ(tvoSerialClose(1), 1) << "empty slot";
  EXPECT_EQ(tvoSerialOpen(1, 6), 44) << "a new attempt";

  ASSERT_EQ(tvoSerialOpen(0, 6), 0);
  EXPECT_EQ(tvoSerialOpen(0, 6), 43);
  EXPECT_EQ(tvoSerialClose(0), 1);
  EXPECT_EQ(tvoSerialClose(9), 0);
}

TEST_F(SerialSlotsTest, BaudFromTheIndexTable) {
  ASSERT_EQ(tvoSerialOpen1(0, 10, 0, 1, 1), 0);
  termios tio{};
  ASSERT_EQ(tcgetattr(m_Pty.Slave(), &tio), 0);
  EXPECT_EQ(TtySpeed(m_Pty.Slave()), 56000u);
  EXPECT_NE(tio.c_cflag & CSTOPB, 0u) << "1.5 stop bits";
  EXPECT_NE(tio.c_iflag & INPCK, 0u) << "parity checked";
  EXPECT_EQ(tvoSerialClose(0), 1);
  ASSERT_EQ(tvoSerialOpen(0, 0), 0);
  EXPECT_EQ(TtySpeed(m_Pty.Slave()), 110u);
}

TEST_F(SerialSlotsTest, OperationsOnBadIndexOrEmptySlot) {
  unsigned char buffer[8] = {};
  auto callback = [](void*, unsigned char*, unsigned long) {};
  for (unsigned port : {0u, 9u}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(tvoSerialSendData(port, buffer, 1), 0);
    EXPECT_EQ(tvoSerialRcvData(port, buffer, 1, 10, false), 0u);
    EXPECT_EQ(tvoSerialRcvDataTread(port, 1, 10, callback, nullptr), 0);
    EXPECT_EQ(tvoSerialRxClear(port), 0);
  }
  ASSERT_EQ(tvoSerialOpen(0, 6), 0);
  EXPECT_EQ(tvoSerialSendData(0, nullptr, 1), 0);
  EXPECT_EQ(tvoSerialSendData(0, buffer, 0), 0);
  EXPECT_EQ(tvoSerialRcvData(0, nullptr, 1, 10, false), 0u);
  EXPECT_EQ(tvoSerialRcvDataTread(0, 0, 10, callback, nullptr), 0);
  EXPECT_EQ(tvoSerialRcvDataTread(0, 1, 10, nullptr, nullptr), 0);
  EXPECT_EQ(tvoSerialRxClear(0), 1);
}

TEST_F(SerialSlotsTest, GpsStyleExchange) {
  ASSERT_EQ(tvoSerialOpen(0, 6), 0);
  const std::string sentence = "$GPRMC,021500.00,A,3113.1,N,12128.4,E,0.0,0.0,171226,,,A*6C\r\n";
  m_Pty.PeerWrite(sentence);
  unsigned char buffer[500] = {};
  const uint32_t n = tvoSerialRcvData(0, buffer, sizeof buffer, 100, false);
  EXPECT_EQ(std::string(buffer, buffer + n), sentence);

  const unsigned char reply[] = {'o', 'k'};
  EXPECT_EQ(tvoSerialSendData(0, reply, 2), 1);
  EXPECT_EQ(m_Pty.PeerRead(2), std::vector<unsigned char>({'o', 'k'}));

  ChunkCollector collector;
  ASSERT_EQ(tvoSerialRcvDataTread(0, 64, 10, &ChunkCollector::Callback, &collector), 1);
  m_Pty.PeerWrite("$GP");
  ASSERT_TRUE(collector.WaitFor(3));
  EXPECT_EQ(collector.bytes, std::vector<unsigned char>({'$', 'G', 'P'}));
  EXPECT_EQ(tvoSerialClose(0), 1);
}

TEST(SerialVersion, Is0101) { EXPECT_EQ(tvoSerialGetVersion(), 257u); }

}  // namespace
