// Both protocol channels of the running instrument, headless at fast pace: measured events reach
// the Modbus master and the IEC 61850 station, and a station's operate starts a recording; voltage
// events of minutes reach the station and their information text with their whole duration.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "gui/panel_client.h"
#include "modbus_master.h"
#include "socat_pair.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using e2e::CInstrumentFolders;

constexpr const char* kChannelsStarted = "WARN: KX420 Started";
constexpr int kWaitMs = 120000;

// Event types of the SOE records (the Modbus history's type byte).
constexpr uint8_t kFrequencyOver = 1;
constexpr uint8_t kPowerUp = 25;

// The shipped scenario's dip every ten minutes gives way to two dips on L1 and a step of the
// frequency to 51 Hz (above the 50.2 Hz limit) from 5 to 7 minutes; nothing happens after.
constexpr const char* kShippedEvents = "event = dip start=120 duration=0.1 level=70 channels=V1 every=600";
constexpr const char* kEvents =
    "event = dip start=60 duration=0.1 level=70 channels=V1\n"
    "event = dip start=120 duration=0.2 level=60 channels=V1\n"
    "event = freqstep start=300 duration=120 frequency=51.0";

// The COMTRADE sets on the card (their .cfg files).
size_t RecordingSets(const std::string& card) {
  size_t sets = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(card, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".cfg" || it->path().extension() == ".CFG") ++sets;
  return sets;
}

class ChannelsRun : public e2e::E2eTest {
 protected:
  ChannelsRun() : E2eTest({e2e::BuiltFile("Tarvane"), e2e::BuiltFile("Velkor.so"), e2e::BuiltFile("Pellan.so")}) {}

  // Modbus on COM2 (mapped to `port`), the test's events in the scenario.
  void Configure(const std::string& port) {
    ASSERT_TRUE(CInstrumentFolders::WriteFile(m_Folders.DeviceFile("serial.ini"), "COM2=" + port + "\n"));
    ASSERT_TRUE(m_Folders.EditConfig("[ModbusConfig]\r\nEnable=0", "[ModbusConfig]\r\nEnable=1"));
    ASSERT_TRUE(CInstrumentFolders::ReplaceInFile(m_Folders.DeviceFile("scenario.ini"), kShippedEvents, kEvents));
  }
  // One station request through the station port.
  std::string Ask(const std::string& request) {
    if (!m_StationConnected) m_StationConnected = m_Station.Connect(m_Folders.DeviceFile("run/iec61850"));
    return m_Station.Command(request, 10000);
  }
  // The reports the station has been sent since the last look, added to those seen before.
  const std::vector<std::string>& Reports() {
    const int count = std::atoi(Ask("reports").c_str());
    for (int i = 0; i < count; ++i) m_Reports.push_back(m_Station.ReadLine(10000));
    return m_Reports;
  }
  // True when `first` and then `second` were reported.
  bool ReportedInOrder(const std::string& first, const std::string& second) {
    const std::vector<std::string>& seen = Reports();
    for (size_t i = 0; i < seen.size(); ++i)
      if (seen[i] == first)
        for (size_t j = i + 1; j < seen.size(); ++j)
          if (seen[j] == second) return true;
    return false;
  }
  // Runs until `done` holds, looking each `everyMs` (the peers' state shows in no file).
  bool Poll(const std::function<bool()>& done, int everyMs = 200) { return m_Run.WaitUntil(done, kWaitMs, everyMs); }

  gui::CPanelClient m_Station;
  bool m_StationConnected = false;
  std::vector<std::string> m_Reports;
};

// The history's records of one type and begin flag (FC2: ..., begin at byte 10, type at 11).
bool HasRecord(ModbusMaster& master, uint8_t type, uint8_t begin) {
  const int count = master.RecordCount();
  for (int i = 0; i < count; ++i) {
    const ModbusMaster::Bytes r = master.Record(i);
    if (r.size() == 13 && r[11] == type && r[10] == begin) return true;
  }
  return false;
}

TEST_F(ChannelsRun, MeasuredEventsReachBothStationsAndAnOperateRecords) {
  const TempFolder pty("kx-e2e-modbus-");
  SocatPair pair;
  ASSERT_TRUE(pair.Start(pty / "slave", pty / "master")) << pair.Log();
  ASSERT_NO_FATAL_FAILURE(Configure(pty / "slave"));
  ASSERT_TRUE(m_Run.Start("Tarvane"));
  ASSERT_TRUE(m_Run.WaitForSystemLog(kChannelsStarted)) << m_Run.Output();
  ModbusMaster master(pty / "master");
  ASSERT_TRUE(master.Reached(20));
  {
    SCOPED_TRACE("the power-up record, and the frequency alike on both channels");
    EXPECT_TRUE(Poll([&] { return HasRecord(master, kPowerUp, 1); }));
    float modbus = 0;
    ASSERT_TRUE(Poll([&] { return (modbus = master.Value(38)) > 49.0f; }));
    const std::string station = Ask("read PQM MMXU1.Hz.mag.f");
    ASSERT_FALSE(station.empty());
    // Within one update: the device measures a steady 50 Hz before the step.
    EXPECT_NEAR(std::stof(station), modbus, 0.01f) << station;
  }
  {
    SCOPED_TRACE("each dip: QVVR1 reported true, then false");
    EXPECT_TRUE(Poll([&] { return ReportedInOrder("PQM QVVR1.VarStr.stVal true", "PQM QVVR1.VarStr.stVal false"); }))
        << ::testing::PrintToString(m_Reports);
    size_t begins = 0, ends = 0;
    EXPECT_TRUE(Poll([&] {
      const std::vector<std::string>& seen = Reports();
      begins = std::count(seen.begin(), seen.end(), "PQM QVVR1.VarStr.stVal true");
      ends = std::count(seen.begin(), seen.end(), "PQM QVVR1.VarStr.stVal false");
      return begins >= 2 && ends >= 2;
    })) << begins
        << " begins, " << ends << " ends";
  }
  {
    SCOPED_TRACE("the frequency step: coil 0 and point 0 set with a begin record, then cleared with the end record");
    EXPECT_TRUE(Poll([&] {
      const std::vector<uint8_t> coils = master.Coils(1);
      return !coils.empty() && coils[0] == 1;
    }));
    EXPECT_TRUE(HasRecord(master, kFrequencyOver, 1));
    EXPECT_TRUE(Poll([&] {
      const std::vector<uint8_t> coils = master.Coils(1);
      return !coils.empty() && coils[0] == 0;
    }));
    EXPECT_TRUE(HasRecord(master, kFrequencyOver, 0));
    EXPECT_TRUE(Poll([&] { return ReportedInOrder("PQM GGIO1.Ind1.stVal true", "PQM GGIO1.Ind1.stVal false"); }));
  }
  {
    SCOPED_TRACE("an operate of the recording control: the state 1, then 0, one more recording on the card");
    // The step's end is the scenario's last event: the recorder finishes what it records first.
    ASSERT_TRUE(Poll([&] { return Ask("read PQM RDRE1.RcdStr.stVal") == "false"; }));
    const int before = std::stoi(Ask("read PQM RDRE1.FltNum.stVal"));
    const size_t sets = RecordingSets(m_Folders.StorageCard());
    EXPECT_EQ(Ask("operate PQM RDRE1.RcdTrg BOOLEAN true"), "ok");
    EXPECT_TRUE(Poll([&] { return Ask("read PQM RDRE1.RcdStr.stVal") == "true"; }, 50));
    EXPECT_TRUE(Poll([&] { return Ask("read PQM RDRE1.RcdStr.stVal") == "false"; }));
    EXPECT_EQ(std::stoi(Ask("read PQM RDRE1.FltNum.stVal")), before + 1);
    EXPECT_TRUE(m_Run.WaitUntil([&] { return RecordingSets(m_Folders.StorageCard()) == sets + 1; }, kWaitMs));
  }
  EXPECT_EQ(m_Run.Stop(SIGTERM), 0);
  EXPECT_NE(m_Run.Output().find("[DataCenter] Communication Release Ok!"), std::string::npos);
  EXPECT_TRUE(std::isnan(master.Value(38)));  // nobody answers any more
  pair.Stop();
}

// A Modbus port that does not exist: logged and left out; the station channel serves.
TEST_F(ChannelsRun, AMissingModbusPortLeavesTheStationChannelRunning) {
  const TempFolder nowhere("kx-e2e-noport-");
  ASSERT_NO_FATAL_FAILURE(Configure(nowhere / "no-such-port"));
  ASSERT_TRUE(m_Run.Start("Tarvane"));
  ASSERT_TRUE(m_Run.WaitForSystemLog(kChannelsStarted)) << m_Run.Output();
  EXPECT_TRUE(m_Run.WaitForSystemLog("ERROR: Create Modbus channel Error!"));
  EXPECT_TRUE(Poll([&] {
    const std::string hz = Ask("read PQM MMXU1.Hz.mag.f");
    return !hz.empty() && hz.find("error") == std::string::npos && std::stof(hz) > 49.0f;
  }));
  EXPECT_EQ(m_Run.Stop(SIGTERM), 0);
}

// A voltage event longer than the event's long history, alone in the scenario: the station's
// report and the event's information text carry its whole duration.
struct LongEvent {
  const char* name;
  const char* line;  // the scenario's event
  double seconds;
  const char* type;  // EventType of the information text
  float magnitude;   // percent of nominal
};

void PrintTo(const LongEvent& e, std::ostream* os) { *os << e.name; }

class LongVoltageEvents : public ChannelsRun, public ::testing::WithParamInterface<LongEvent> {
 protected:
  // The information text of the event, "" until one is there.
  std::string InfoText() const {
    std::error_code ec;
    const fs::directory_iterator it(m_Folders.StorageCard() + "COMTRADE_INFO", ec);
    return ec || it == fs::directory_iterator() ? "" : CInstrumentFolders::ReadFile(it->path());
  }
};

TEST_P(LongVoltageEvents, CarryTheirWholeDuration) {
  const LongEvent& e = GetParam();
  ASSERT_TRUE(CInstrumentFolders::ReplaceInFile(m_Folders.DeviceFile("scenario.ini"), kShippedEvents, e.line));
  ASSERT_TRUE(m_Run.Start("Tarvane"));
  ASSERT_TRUE(m_Run.WaitForSystemLog(kChannelsStarted)) << m_Run.Output();
  ASSERT_TRUE(Poll([&] { return ReportedInOrder("PQM QVVR1.VarStr.stVal true", "PQM QVVR1.VarStr.stVal false"); }))
      << ::testing::PrintToString(m_Reports);
  EXPECT_NEAR(std::stof(Ask("read PQM QVVR1.VVTm.mag.f")), e.seconds, 0.011);
  EXPECT_NEAR(std::stof(Ask("read PQM QVVR1.VVa.mag.f")), e.magnitude, 1.5);

  // The text is complete with its last line, MWL: the event's half-cycles.
  std::string info;
  size_t mwl = std::string::npos;
  ASSERT_TRUE(m_Run.WaitUntil(
      [&] {
        info = InfoText();
        mwl = info.find("\r\nMWL=");
        return mwl != std::string::npos && info.find("\r\n", mwl + 2) != std::string::npos;
      },
      kWaitMs));
  EXPECT_NE(info.find(std::string("\r\nEventType=") + e.type + "\r\n"), std::string::npos) << info;
  EXPECT_NEAR(std::atol(info.c_str() + mwl + 6) * 0.01, e.seconds, 0.021) << info;
  EXPECT_EQ(m_Run.Stop(SIGTERM), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, LongVoltageEvents,
    ::testing::Values(LongEvent{"Dip70s", "event = dip start=20 duration=70 level=60", 70, "2", 60},
                      LongEvent{"Interruption3min", "event = interruption start=20 duration=180", 180, "3", 0}),
    [](const ::testing::TestParamInfo<LongEvent>& row) { return std::string(row.param.name); });

}  // namespace
