// CCeSerial over a pty pair: open results, line settings on the tty, sending, copies.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <fstream>
#include <numeric>
#include <thread>

#include "PtyPair.h"
#include "temp_device_dir.h"
#include "tvoSerial.h"

namespace {

constexpr const char* kMissingDevice = "/dev/kx-no-such-tty";

class SerialPortTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string plainFile = m_Device.Path() + "plain-file";
    std::ofstream(plainFile) << "not a tty";
    WriteSerialIni(m_Device.Path(),
                   "COM1=" + m_Pty.SlavePath() + "\nCOM2=" + kMissingDevice + "\nCOM3=" + plainFile + "\n");
  }
  bool Exclusive() const {
    int exclusive = -1;
    EXPECT_EQ(ioctl(m_Pty.Slave(), TIOCGEXCL, &exclusive), 0);
    return exclusive == 1;
  }
  termios SlaveTermios() const {
    termios tio{};
    EXPECT_EQ(tcgetattr(m_Pty.Slave(), &tio), 0);
    return tio;
  }
  TempDeviceDir m_Device;
  PtyPair m_Pty;
  CCeSerial m_Serial;
};

TEST_F(SerialPortTest, OpenResults) {
  EXPECT_EQ(m_Serial.tvoSerialOpen(static_cast<EPort>(0), eBaud9600), 41);
  EXPECT_EQ(m_Serial.tvoSerialOpen(static_cast<EPort>(10), eBaud9600), 41);
  EXPECT_EQ(m_Serial.tvoSerialOpen(ePort1, static_cast<EBaudrate>(109)), 41);
  EXPECT_EQ(m_Serial.tvoSerialOpen(ePort1, static_cast<EBaudrate>(115201)), 41);
  EXPECT_EQ(m_Serial.tvoSerialOpen(ePort2, eBaud9600), 44) << "device missing";
  EXPECT_EQ(m_Serial.tvoSerialOpen(ePort3, eBaud9600), 44) << "not a tty";
  EXPECT_EQ(m_Serial.tvoSerialClose(), 0);

  ASSERT_EQ(m_Serial.tvoSerialOpen(ePort1, eBaud9600), 0);
  EXPECT_TRUE(Exclusive()) << "no other open while in use";
  EXPECT_EQ(m_Serial.tvoSerialOpen(ePort1, eBaud9600), 43);
  EXPECT_EQ(m_Serial.tvoSerialOpen(ePort2, eBaud9600), 43);
  CCeSerial other;
  EXPECT_EQ(other.tvoSerialOpen(ePort1, eBaud9600), 44) << "a port is opened once";
  EXPECT_EQ(m_Serial.tvoSerialClose(), 1);
  EXPECT_FALSE(Exclusive()) << "the tty stays open elsewhere but is free again";
  EXPECT_EQ(m_Serial.tvoSerialClose(), 0);
  EXPECT_EQ(other.tvoSerialOpen(ePort1, eBaud9600), 0) << "free again after close";
}

struct LineCase {
  uint32_t baud, dataBits, stopBits, parity, dtr, rts;
  int result;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.baud << "_" << c.dataBits << "_stop" << c.stopBits << "_parity" << c.parity << "_dtr" << c.dtr << "_rts"
      << c.rts;
}

class SerialLineTest : public SerialPortTest, public testing::WithParamInterface<LineCase> {};

// A pty keeps speed, stop bits, flow control and input flags (byte size and parity enable it
// forces to 8 bits, none); the full mapping is checked on the termios record itself.
TEST_P(SerialLineTest, AppliesOrRefusesLineSettings) {
  const LineCase& c = GetParam();
  const int result = m_Serial.tvoSerialOpen(ePort1, static_cast<EBaudrate>(c.baud), static_cast<EDataBits>(c.dataBits),
                                            static_cast<EStopBits>(c.stopBits), static_cast<EParity>(c.parity),
                                            static_cast<EDtrCon>(c.dtr), static_cast<ERtsCon>(c.rts));
  ASSERT_EQ(result, c.result);
  if (result != 0) {
    EXPECT_EQ(m_Serial.tvoSerialClose(), 0) << "a refused port is closed again";
    EXPECT_EQ(m_Serial.tvoSerialOpen(ePort1, eBaud9600), 0);
    return;
  }
  const termios tio = SlaveTermios();
  EXPECT_EQ(TtySpeed(m_Pty.Slave()), c.baud);
  EXPECT_EQ((tio.c_iflag & INPCK) != 0, c.parity != 0);
  EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.stopBits != 0);
  EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.rts != 0);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY | ICRNL | ISTRIP), 0u);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SerialLineTest,
                         testing::Values(LineCase{9600, 8, 0, 0, 0, 0, 0}, LineCase{110, 7, 2, 1, 1, 1, 0},
                                         LineCase{56000, 6, 2, 2, 2, 2, 0}, LineCase{14400, 5, 1, 3, 0, 3, 0},
                                         LineCase{115200, 8, 0, 4, 0, 0, 0}, LineCase{12345, 8, 0, 0, 0, 0, 0},
                                         // refused by the settings step
                                         LineCase{9600, 4, 0, 0, 0, 0, 41}, LineCase{9600, 9, 0, 0, 0, 0, 41},
                                         LineCase{9600, 8, 1, 0, 0, 0, 41}, LineCase{9600, 5, 2, 0, 0, 0, 41},
                                         LineCase{9600, 8, 3, 0, 0, 0, 41}, LineCase{9600, 8, 0, 5, 0, 0, 41},
                                         LineCase{9600, 8, 0, 0, 3, 0, 41}, LineCase{9600, 8, 0, 0, 0, 4, 41}));

TEST_F(SerialPortTest, SendsBytes) {
  const unsigned char byte = 0;
  EXPECT_EQ(m_Serial.tvoSerialSendData(&byte, 1), 0) << "closed";
  ASSERT_EQ(m_Serial.tvoSerialOpen(ePort1, eBaud115200), 0);
  EXPECT_EQ(m_Serial.tvoSerialSendData(nullptr, 1), 0);
  EXPECT_EQ(m_Serial.tvoSerialSendData(&byte, 0), 0);

  const std::string text = "$PKX,1\r\n\n\x11\x13";  // passes untranslated, flow-control bytes included
  EXPECT_EQ(m_Serial.tvoSerialSendData(reinterpret_cast<const unsigned char*>(text.data()), text.size()), 1);
  EXPECT_EQ(m_Pty.PeerRead(text.size()), std::vector<unsigned char>(text.begin(), text.end()));
}

TEST_F(SerialPortTest, SendsMoreThanTheLineBuffersWhileThePeerReads) {
  ASSERT_EQ(m_Serial.tvoSerialOpen(ePort1, eBaud115200), 0);
  std::vector<unsigned char> data(100000);
  std::iota(data.begin(), data.end(), 0);
  std::vector<unsigned char> received;
  std::thread peer([&] { received = m_Pty.PeerRead(data.size(), 20000); });
  EXPECT_EQ(m_Serial.tvoSerialSendData(data.data(), data.size()), 1);
  peer.join();
  EXPECT_EQ(received, data);
}

TEST_F(SerialPortTest, CloseKeepsBytesAlreadySent) {
  ASSERT_EQ(m_Serial.tvoSerialOpen(ePort1, eBaud9600), 0);
  const unsigned char data[] = {1, 2, 3, 4};
  EXPECT_EQ(m_Serial.tvoSerialSendData(data, sizeof data), 1);
  EXPECT_EQ(m_Serial.tvoSerialClose(), 1);
  EXPECT_EQ(m_Pty.PeerRead(sizeof data), std::vector<unsigned char>(data, data + sizeof data));
}

TEST_F(SerialPortTest, CopySharesThePort) {
  CCeSerial copiedWhileClosed(m_Serial);
  ASSERT_EQ(m_Serial.tvoSerialOpen(ePort1, eBaud9600), 0);
  EXPECT_EQ(copiedWhileClosed.tvoSerialClose(), 0) << "shares only what was open when copied";
  {
    CCeSerial copy(m_Serial);
    const unsigned char data[] = {'x'};
    EXPECT_EQ(copy.tvoSerialSendData(data, 1), 1);
    EXPECT_EQ(m_Pty.PeerRead(1), std::vector<unsigned char>{'x'});
    CCeSerial assigned;
    assigned = copy;
    EXPECT_EQ(assigned.tvoSerialClose(), 1);
    EXPECT_EQ(copy.tvoSerialSendData(data, 1), 0) << "closed for every copy";
  }
  EXPECT_EQ(m_Serial.tvoSerialClose(), 0);
  EXPECT_EQ(m_Serial.tvoSerialOpen(ePort1, eBaud9600), 0);
}

}  // namespace
