// The RTU engine on a pty: framing by the t3.5 silence on a test clock, CRC and address checks,
// replies on the wire.
#include <gtest/gtest.h>

#include <string>

#include "FakeDataSource.h"
#include "MbDataSourceHolder.h"
#include "MbPort.h"
#include "MbRequestHandler.h"
#include "MbRtu.h"
#include "MbTranslate.h"
#include "PtyPair.h"
#include "temp_device_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The engine's clock: moves only when a test moves it.
uint32_t g_Now = 1000;
uint32_t TestTick() { return g_Now; }

Bytes WithCrc(Bytes frame) {
  const uint16_t crc = MbCrc16(frame.data(), static_cast<uint16_t>(frame.size()));
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  return frame;
}

TEST(PellanCrc, MatchesTheModbusCheckValue) {
  const Bytes request = {0x01, 0x04, 0x20, 0x00, 0x00, 0x02};
  EXPECT_EQ(MbCrc16(request.data(), 6), 0x0B7A);
  EXPECT_EQ(WithCrc(request), (Bytes{0x01, 0x04, 0x20, 0x00, 0x00, 0x02, 0x7A, 0x0B}));
  const Bytes framed = WithCrc(request);
  EXPECT_EQ(MbCrc16(framed.data(), 8), 0);
  EXPECT_EQ(MbCrc16(nullptr, 0), 0xFFFF);
}

TEST(PellanT35, UnitsAndTimeoutPerBaudRate) {
  struct Row {
    uint32_t baud;
    uint16_t units;
    uint32_t ms;
  };
  for (const Row& row :
       {Row{115200, 35, 1}, Row{57600, 35, 1}, Row{19200, 40, 2}, Row{9600, 80, 4}, Row{1200, 641, 32}}) {
    EXPECT_EQ(MbRtuT35Units(row.baud), row.units) << row.baud;
    EXPECT_EQ(MbPortT35Milliseconds(MbRtuT35Units(row.baud)), row.ms) << row.baud;
  }
}

class PellanPort : public testing::Test {
 protected:
  void SetUp() override {
    WriteSerialIni(m_Device.Path(), "COM3=" + m_Pty.SlavePath() + "\nCOM4=" + m_Device.Path() +
                                        "no-such-tty\nCOM5=" + m_Device.Path() + "serial.ini\n");
  }
  TempDeviceDir m_Device;
  PtyPair m_Pty;
};

TEST_F(PellanPort, InitChecksAddressModeAndPort) {
  struct Row {
    uint8_t mode, address, port;
    MbErrorCode result;
  };
  for (const Row& row :
       {Row{0, 0, 3, eMbInvalidArgument}, Row{0, 248, 3, eMbInvalidArgument}, Row{1, 1, 3, eMbInvalidArgument},
        Row{0, 1, 4, eMbPortError}, Row{0, 1, 3, eMbNoError}, Row{0, 247, 3, eMbNoError}}) {
    EXPECT_EQ(eMBInit(row.mode, row.address, row.port, 57600, 0), row.result)
        << int(row.mode) << " " << int(row.address) << " " << int(row.port);
    if (row.result == eMbNoError) {
      EXPECT_EQ(MbEnable(), eMbNoError);
      EXPECT_EQ(MbEnable(), eMbIllegalState);
      CMbTranslate().Exit();
    }
  }
}

TEST_F(PellanPort, BadLineSettingsFailWithoutALogLine) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(MbPortSerialInit(3, 57600, 8, 3));
  EXPECT_FALSE(MbPortSerialInit(3, 57600, 6, 0));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(PellanPort, DeviceThatIsNoTtyIsRefusedWithALogLine) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(eMBInit(kMbModeRtu, 1, 5, 57600, 0), eMbPortError);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR: SER-INIT: Can't set settings for serial device COM5:: Inappropriate ioctl for device\n");
}

TEST_F(PellanPort, PortIsNotShared) {
  CMbTranslate first, second;
  ASSERT_EQ(first.Init(1, 3, 57600, 0), 1);
  EXPECT_EQ(second.Init(2, 3, 57600, 0), 0);
  first.Exit();
  EXPECT_EQ(second.Init(2, 3, 57600, 0), 1);
  second.Exit();
}

// A slave (address 1, COM3 at 57600 baud) on the test clock, idle and ready for frames.
class PellanLine : public PellanPort {
 protected:
  void SetUp() override {
    PellanPort::SetUp();
    MbPortSetTickSource(&TestTick);
    CMbDataSourceHolder::Instance().Set(&m_Source);
    ASSERT_EQ(m_Translate.Init(1, 3, 57600, 0), 1);
    // The first t3.5 of silence makes the receiver idle.
    EXPECT_FALSE(TakeFrame());
  }
  void TearDown() override {
    m_Translate.Exit();
    CMbDataSourceHolder::Instance().Set(nullptr);
    MbPortSetTickSource(nullptr);
  }

  int ReceiveOnce() { return m_Translate.Receive(&m_Pdu, &m_Length); }

  // Polls until a frame for this slave is taken, letting 2 ms (more than t3.5) pass after each
  // poll; false when none comes.
  bool TakeFrame() {
    for (int i = 0; i < 4; ++i) {
      if (ReceiveOnce()) return true;
      g_Now += 2;
    }
    return false;
  }
  Bytes Pdu() const { return Bytes(m_Pdu, m_Pdu + m_Length); }

  // Answers the request in hand and returns what went out on the line.
  Bytes Answer(size_t expectedBytes) {
    uint8_t* reply;
    uint16_t length;
    MbProcessRequest(&m_Handler, m_Pdu, m_Length, &reply, &length);
    EXPECT_EQ(m_Translate.Send(reply, length), 1);
    EXPECT_EQ(ReceiveOnce(), 0);  // the reply leaves during this poll
    return m_Pty.PeerRead(expectedBytes);
  }

  FakeDataSource m_Source;
  CMbTranslate m_Translate;
  CMbRequestHandler m_Handler;
  uint8_t* m_Pdu = nullptr;
  uint16_t m_Length = 0;
};

const Bytes kReadValue0 = {0x01, 0x04, 0x20, 0x00, 0x00, 0x02, 0x7A, 0x0B};

TEST_F(PellanLine, RequestIsAnsweredOnTheWire) {
  m_Pty.PeerWrite(kReadValue0);
  ASSERT_TRUE(TakeFrame());
  EXPECT_EQ(Pdu(), (Bytes{0x04, 0x20, 0x00, 0x00, 0x02}));
  Bytes expected = {0x01, 0x04, 0x04};
  const Bytes value = ValueBytes(0, 1);
  expected.insert(expected.end(), value.begin(), value.end());
  EXPECT_EQ(Answer(9), WithCrc(expected));
}

TEST_F(PellanLine, BadFramesAreDroppedSilently) {
  struct Row {
    const char* name;
    Bytes frame;
  };
  const Row rows[] = {
      {"crc swapped", {0x01, 0x04, 0x20, 0x00, 0x00, 0x02, 0x0B, 0x7A}},
      {"crc wrong", {0x01, 0x04, 0x20, 0x00, 0x00, 0x02, 0x7A, 0x0C}},
      {"three bytes", {0x01, 0x04, 0x20}},
      {"crc only", WithCrc({0x01})},
      {"other slave", WithCrc({0x02, 0x04, 0x20, 0x00, 0x00, 0x02})},
      {"broadcast", WithCrc({0x00, 0x04, 0x20, 0x00, 0x00, 0x02})},
      {"overlong", Bytes(300, 0x01)},
  };
  for (const Row& row : rows) {
    m_Pty.PeerWrite(row.frame);
    EXPECT_FALSE(TakeFrame()) << row.name;
    // The next good frame is taken normally, and nothing was sent for the bad one.
    m_Pty.PeerWrite(kReadValue0);
    ASSERT_TRUE(TakeFrame()) << row.name;
    EXPECT_EQ(Answer(9).size(), 9u) << row.name;
  }
}

TEST_F(PellanLine, FrameEndsOnlyAfterMoreThanTheT35Time) {
  // Pieces with no time between them form one frame.
  m_Pty.PeerWrite(Bytes(kReadValue0.begin(), kReadValue0.begin() + 3));
  EXPECT_EQ(ReceiveOnce(), 0);
  m_Pty.PeerWrite(Bytes(kReadValue0.begin() + 3, kReadValue0.end()));
  ASSERT_TRUE(TakeFrame());
  EXPECT_EQ(Pdu(), (Bytes{0x04, 0x20, 0x00, 0x00, 0x02}));

  // 1 ms of silence is not more than t3.5 at 57600 baud: two requests run together and are
  // dropped as one bad frame.
  m_Pty.PeerWrite(kReadValue0);
  EXPECT_EQ(ReceiveOnce(), 0);
  g_Now += 1;
  m_Pty.PeerWrite(kReadValue0);
  EXPECT_FALSE(TakeFrame());

  // 2 ms separate them: both are taken, one after the other.
  const Bytes second = WithCrc({0x01, 0x01, 0x00, 0x00, 0x00, 0x08});
  m_Pty.PeerWrite(kReadValue0);
  EXPECT_EQ(ReceiveOnce(), 0);
  g_Now += 2;
  m_Pty.PeerWrite(second);
  ASSERT_TRUE(TakeFrame());
  EXPECT_EQ(Pdu(), (Bytes{0x04, 0x20, 0x00, 0x00, 0x02}));
  ASSERT_TRUE(TakeFrame());
  EXPECT_EQ(Pdu(), (Bytes{0x01, 0x00, 0x00, 0x00, 0x08}));
}

TEST_F(PellanLine, NoReplyWhileAFrameArrives) {
  m_Pty.PeerWrite(kReadValue0);
  ASSERT_TRUE(TakeFrame());
  m_Pty.PeerWrite(Bytes(kReadValue0.begin(), kReadValue0.begin() + 4));
  EXPECT_EQ(ReceiveOnce(), 0);  // receiving the next frame
  EXPECT_EQ(m_Translate.Send(m_Pdu, m_Length), 0);
  EXPECT_TRUE(m_Pty.PeerRead(1, 200).empty());
}

TEST_F(PellanLine, LineErrorIsLoggedAndPollingGoesOn) {
  m_Pty.HangUp();
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReceiveOnce(), 0);
  EXPECT_EQ(ReceiveOnce(), 0);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("ERROR: SER-POLL: I/O error on serial device: Input/output error\n"), std::string::npos) << log;
}

TEST_F(PellanLine, ServerCanBeStartedAgainAfterExit) {
  m_Translate.Exit();
  ASSERT_EQ(m_Translate.Init(1, 3, 57600, 0), 1);
  EXPECT_FALSE(TakeFrame());
  m_Pty.PeerWrite(kReadValue0);
  ASSERT_TRUE(TakeFrame());
  EXPECT_EQ(Answer(9).size(), 9u);
}

}  // namespace
