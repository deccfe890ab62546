// Two ports of this library talking through socat's linked pty pair, a peer outside the library.
#include <gtest/gtest.h>

#include <numeric>

#include "ChunkCollector.h"
#include "PtyPair.h"
#include "socat_pair.h"
#include "temp_device_dir.h"
#include "tvoSerial.h"

namespace {

class SerialSocatTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string a = m_Device.Path() + "socat-a", b = m_Device.Path() + "socat-b";
    ASSERT_TRUE(m_Socat.Start(a, b)) << "socat is needed (scripts/install-deps.sh installs it)\n" << m_Socat.Log();
    WriteSerialIni(m_Device.Path(), "COM5=" + a + "\nCOM6=" + b + "\n");
  }
  TempDeviceDir m_Device;
  SocatPair m_Socat;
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
