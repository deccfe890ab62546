// CTimeSync: "$GPRMC" sentences (built by pynmea2, make_gprmc_sentences.py) parsed directly and
// read from a GPS stream through a socat pty pair and the serial library; SNTP synchronisation
// against chronyd on 127.0.0.1; the typed-in local time. The clock is the device folder's.
#include "core/time_sync.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ce/debug.h"
#include "chrony_server.h"
#include "foundation/param_mgr.h"
#include "gps_receiver.h"
#include "core/ntp_time.h"
#include "loopback_port.h"
#include "program_dir.h"
#include "temp_device_dir.h"
#include "tvoSerial.h"

namespace {

#include "gprmc_sentences.inc"

// The sentence with its checksum digits changed.
std::string Corrupted(const std::string& sentence) {
  std::string s = sentence;
  const size_t star = s.rfind('*');
  s[star + 2] = s[star + 2] == '0' ? '1' : '0';
  return s;
}

double Seconds(const SYSTEMTIME& t) {
  const CNtpTime n = CNtpTime::FromSystemTime(t);
  return static_cast<double>(n.Seconds()) + n.Fraction() / 4294967296.0;
}

double DeviceNow() {
  SYSTEMTIME now{};
  ce::GetSystemTime(&now);
  return Seconds(now);
}

double MachineNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() + 2208988800.0;
}

[[maybe_unused]] const auto* const kProgramDir = kxtest::AddProgramDir("kx-timesync-program", [](const auto& dir) {
  dir.Copy(KX_CONFIG_DIR, {"TKPQCfg.ini", "settingroup.ini", "device.icd", "protocol.ini"});
});

// The program folder with the shipped configuration, and a device folder of its own. The
// receiver's settings a test changes are given back after it.
class TimeSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "CST-8", 1);  // local time 8 hours ahead of UTC
    tzset();
    m_Params = CParamMgr::GetInstance();
    ASSERT_NE(nullptr, m_Params);
    m_Band = m_Params->GetSerialBand();
    m_Band2 = m_Params->GetSerialBand2();
    ASSERT_EQ(1, m_Params->GetLong("GPSTiming", "GPSSerialPort", &m_GpsSlot));
  }
  void TearDown() override {
    if (!m_Params) return;
    m_Params->SetSerialBand(m_Band);
    m_Params->SetSerialBand2(m_Band2);
    m_Params->SetLong("GPSTiming", "GPSSerialPort", m_GpsSlot);
  }

  TempDeviceDir m_Device;
  CParamMgr* m_Params = nullptr;
  int m_Band = 0;
  int m_Band2 = 0;
  long m_GpsSlot = 0;
};

TEST_F(TimeSyncTest, ParsesTheFirstGprmcSentence) {
  struct Case {
    const char* name;
    std::string text;
    int result;
    SYSTEMTIME utc;
  };
  const SYSTEMTIME fix{2010, 3, 0, 5, 9, 27, 51, 0};
  const Case cases[] = {
      {"fix", kFixA, 1, fix},
      {"no fix (V) still sets", kNoFixV, 1, {2024, 12, 0, 31, 23, 59, 59, 999}},
      {"behind noise and before another", std::string("\r\n,,7*00\r\n$GPGGA,1,2\r\n") + kFixA + kNoFixV, 1, fix},
      {"bad checksum", Corrupted(kFixA), 0, {}},
      {"no checksum", std::string(kFixA).substr(0, std::string(kFixA).rfind('*')) + "\r\n", 0, {}},
      {"time without fraction", kNoFraction, 0, {}},
      {"date of five digits", kShortDate, 0, {}},
      {"no CR LF", std::string(kFixA).substr(0, std::string(kFixA).size() - 2), 0, {}},
      {"cut after the time", "$GPRMC,092751.000\r\n", 0, {}},
      {"twelve characters", "$GPRMC,0*00\r", 0, {}},
      {"no sentence", "$GPGGA,092751.000,5321.6802,N\r\n", 0, {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ce::SetSystemTime({2001, 1, 0, 1, 0, 0, 0, 0}));
    CTimeSync sync(1);
    const double before = DeviceNow();
    EXPECT_EQ(c.result, sync.ParseGprmcTime(c.text)) << c.name;
    const double expected = c.result == 1 ? Seconds(c.utc) : before;
    EXPECT_NEAR(expected, DeviceNow(), 0.5) << c.name;
  }
}

TEST_F(TimeSyncTest, SetsTheTypedInLocalTime) {
  CTimeSync sync(1);
  sync.SetSyncType(kSyncSetLocalTime);
  const SYSTEMTIME local{2020, 1, 0, 1, 8, 30, 0, 0};
  ASSERT_EQ(1, sync.Synchronize(&local));
  EXPECT_NEAR(Seconds({2020, 1, 0, 1, 0, 30, 0, 0}), DeviceNow(), 0.5);
  EXPECT_EQ(0, sync.Synchronize(nullptr));
  sync.SetSyncType(7);
  EXPECT_EQ(0, sync.Synchronize(&local));
}

TEST_F(TimeSyncTest, SynchronisesFromChrony) {
  CChronyServer chrony;
  ASSERT_TRUE(chrony.Start()) << chrony.Log();
  for (uint8_t useUtc : {1, 0}) {
    ASSERT_TRUE(ce::SetSystemTime({2001, 1, 0, 1, 0, 0, 0, 0}));
    CTimeSync sync(useUtc);
    sync.SetSyncType(kSyncFromServer);
    const SntpServerAddress server{"127.0.0.1", chrony.Port()};
    ASSERT_EQ(1, sync.Synchronize(&server)) << "use UTC " << int(useUtc);
    EXPECT_NEAR(MachineNow(), DeviceNow(), 0.25) << "use UTC " << int(useUtc);
  }

  // No answer: the clock stays as it was.
  ASSERT_TRUE(ce::SetSystemTime({2001, 1, 0, 1, 0, 0, 0, 0}));
  CTimeSync sync(1);
  sync.SetSyncType(kSyncFromServer);
  const SntpServerAddress silent{"127.0.0.1", FreeLoopbackPort(SOCK_DGRAM)};
  EXPECT_EQ(0, sync.Synchronize(&silent));
  EXPECT_NEAR(Seconds({2001, 1, 0, 1, 0, 0, 0, 0}), DeviceNow(), 1.5);
}

TEST_F(TimeSyncTest, SynchronisesFromAGpsStream) {
  // The shipped configuration puts the receiver on slot 1 (COM2) at SerialBand2.
  long slot = -1;
  ASSERT_EQ(1, m_Params->GetLong("GPSTiming", "GPSSerialPort", &slot));
  ASSERT_EQ(1, slot);
  ASSERT_EQ(1, m_Params->SetSerialBand2(4800));
  GpsReceiver gps;
  ASSERT_TRUE(gps.Start(m_Device.Path(), 2, kFixA));

  std::vector<std::string> debug;
  ce::DebugSink previous = ce::SetDebugSink([&](std::string_view text) { debug.emplace_back(text); });
  ASSERT_TRUE(ce::SetSystemTime({2001, 1, 0, 1, 0, 0, 0, 0}));
  CTimeSync sync(1);
  sync.SetSyncType(kSyncFromGps);
  EXPECT_EQ(1, sync.Synchronize(nullptr));
  ce::SetDebugSink(previous);
  EXPECT_NEAR(Seconds({2010, 3, 0, 5, 9, 27, 51, 0}), DeviceNow(), 0.5);
  ASSERT_FALSE(debug.empty());
  EXPECT_NE(std::string::npos, debug.back().find("$GPRMC,092751.000")) << debug.back();

  EXPECT_EQ(4800u, gps.PortSpeed());  // baud index 5

  // The port stays open for the next synchronisation; the slot is taken.
  EXPECT_EQ(1, sync.Synchronize(nullptr));
  EXPECT_NE(0, tvoSerialOpen(1, 6));

  // A server synchronisation closes it.
  sync.SetSyncType(kSyncFromServer);
  const SntpServerAddress silent{"127.0.0.1", FreeLoopbackPort(SOCK_DGRAM)};
  EXPECT_EQ(0, sync.Synchronize(&silent));
  ASSERT_EQ(0, tvoSerialOpen(1, 5));
  tvoSerialClose(1);
}

TEST_F(TimeSyncTest, IgnoresCorruptedGpsSentences) {
  GpsReceiver gps;
  ASSERT_TRUE(gps.Start(m_Device.Path(), 2, Corrupted(kFixA)));
  ASSERT_TRUE(ce::SetSystemTime({2001, 1, 0, 1, 0, 0, 0, 0}));
  CTimeSync sync(1);
  sync.SetSyncType(kSyncFromGps);
  EXPECT_EQ(0, sync.Synchronize(nullptr));
  EXPECT_NEAR(Seconds({2001, 1, 0, 1, 0, 0, 0, 0}), DeviceNow(), 1.5);
}

TEST_F(TimeSyncTest, ABaudRateOutsideTheTableFailsUntilTheSettingsAreReadAgain) {
  GpsReceiver gps;
  ASSERT_TRUE(gps.Start(m_Device.Path(), 2, kFixA));
  ASSERT_EQ(1, m_Params->SetSerialBand2(128000));
  CTimeSync sync(1);
  sync.SetSyncType(kSyncFromGps);
  EXPECT_EQ(0, sync.Synchronize(nullptr));
  EXPECT_EQ(0, sync.Synchronize(nullptr));

  // The rate is read again at every attempt until one was found.
  ASSERT_EQ(1, m_Params->SetSerialBand2(9600));
  EXPECT_EQ(1, sync.Synchronize(nullptr));

  // Settings found once are kept until Abort.
  ASSERT_EQ(1, m_Params->SetSerialBand2(128000));
  EXPECT_EQ(1, sync.Synchronize(nullptr));
  sync.Abort();
  EXPECT_EQ(0, sync.Synchronize(nullptr));
  EXPECT_EQ(0, tvoSerialOpen(1, 6));  // Abort closed the port
  tvoSerialClose(1);
}

TEST_F(TimeSyncTest, AbortReadsTheReceiverPortAgain) {
  ASSERT_EQ(1, m_Params->SetSerialBand(9600));
  ASSERT_EQ(1, m_Params->SetSerialBand2(9600));
  GpsReceiver first, second;
  ASSERT_TRUE(first.Start(m_Device.Path(), 2, kFixA));
  ASSERT_TRUE(second.Start(m_Device.Path(), 1, kNoFixV));
  CTimeSync sync(1);
  sync.SetSyncType(kSyncFromGps);
  ASSERT_EQ(1, sync.Synchronize(nullptr));
  EXPECT_NEAR(Seconds({2010, 3, 0, 5, 9, 27, 51, 0}), DeviceNow(), 0.5);

  ASSERT_EQ(1, m_Params->SetLong("GPSTiming", "GPSSerialPort", 0));
  ASSERT_EQ(1, sync.Synchronize(nullptr));  // still slot 1 until Abort
  EXPECT_NEAR(Seconds({2010, 3, 0, 5, 9, 27, 51, 0}), DeviceNow(), 0.5);
  sync.Abort();
  ASSERT_EQ(1, sync.Synchronize(nullptr));
  EXPECT_NEAR(Seconds({2024, 12, 0, 31, 23, 59, 59, 999}), DeviceNow(), 0.5);
}

}  // namespace
