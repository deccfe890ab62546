// Both protocol channels stopped while their workers are busy: a Modbus master and an IEC 61850
// station ask without a pause while the program is stopped (by SIGTERM, by the exit key). The
// program ends through its exit path within the bound. Short: it also runs under
// ThreadSanitizer, which ends the program on a race.
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include "e2e_harness.h"
#include "gui/panel_client.h"
#include "modbus_master.h"
#include "socat_pair.h"
#include "temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::CInstrumentFolders;

constexpr int kStartMs = 180000;  // a start under ThreadSanitizer is slow
constexpr int kStopBoundMs = 30000;

// A client that asks without a pause until told to stop or nobody answers any more.
class CBusyClient {
 public:
  explicit CBusyClient(std::function<bool()> ask)
      : m_Thread([this, ask = std::move(ask)] {
          for (;;) {
            const auto asked = Clock::now();
            if (m_Stop || !ask()) return;
            m_AnswerUs += std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - asked).count();
            ++m_Answers;
          }
        }) {}
  ~CBusyClient() {
    m_Stop = true;
    m_Thread.join();
  }
  long Answers() const { return m_Answers; }
  // The mean time to an answer.
  double MeanMs() const { return m_Answers ? m_AnswerUs / 1000.0 / double(m_Answers) : 0; }

 private:
  std::atomic<bool> m_Stop{false};
  std::atomic<long> m_Answers{0};
  std::atomic<long long> m_AnswerUs{0};
  std::thread m_Thread;
};

// The change codes Velkor's queue dropped, from its line at the stop (none without it).
std::string DroppedCodes(const std::string& output) {
  const size_t at = output.find(" change codes dropped");
  if (at == std::string::npos) return "0";
  const size_t from = output.rfind(' ', at - 1);
  return output.substr(from + 1, at - from - 1);
}

class ChannelsStop : public ::testing::Test {
 protected:
  // One run with both channels: Modbus on COM2 at one end of a pty pair.
  void RunAndStop(const std::function<void(e2e::CProgramRun&)>& stop) {
    CInstrumentFolders folders({e2e::BuiltFile("Tarvane"), e2e::BuiltFile("Velkor.so"), e2e::BuiltFile("Pellan.so")});
    ASSERT_TRUE(folders.Ok());
    const TempFolder pty("kx-e2e-modbus-");
    SocatPair pair;
    ASSERT_TRUE(pair.Start(pty / "slave", pty / "master")) << pair.Log();
    ASSERT_TRUE(CInstrumentFolders::WriteFile(folders.DeviceFile("serial.ini"), "COM2=" + pty / "slave" + "\n"));
    ASSERT_TRUE(folders.EditConfig("[ModbusConfig]\r\nEnable=0", "[ModbusConfig]\r\nEnable=1"));
    e2e::CProgramRun run(folders);
    // The default time zone named: with TZ unset glibc's mktime frees and copies the zone name on
    // every call under a lock of its own, which ThreadSanitizer does not see.
    ASSERT_TRUE(run.Start("Tarvane", {}, {"TZ=:/etc/localtime"}));
    ASSERT_TRUE(run.WaitForSystemLog("WARN: KX420 Started", kStartMs)) << run.Output();

    ModbusMaster master(pty / "master");
    ASSERT_TRUE(master.Reached(40));
    gui::CPanelClient station;
    ASSERT_TRUE(station.Connect(folders.DeviceFile("run/iec61850")));
    {
      CBusyClient modbus([&] { return !std::isnan(master.Value(38)); });
      CBusyClient iec61850([&] { return !station.Command("read PQM MMXU1.Hz.mag.f", 10000).empty(); });
      // Both served before the stop.
      ASSERT_TRUE(run.WaitUntil([&] { return modbus.Answers() >= 5 && iec61850.Answers() >= 5; }, kStartMs, 100));
      RecordProperty("modbus_reply_ms", std::to_string(modbus.MeanMs()));
      RecordProperty("station_reply_ms", std::to_string(iec61850.MeanMs()));
      const auto stopped = Clock::now();
      stop(run);
      EXPECT_EQ(run.WaitForExit(kStopBoundMs), 0) << run.Output();
      RecordProperty(
          "stop_ms",
          std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopped).count()));
    }
    const std::string output = run.Output();
    size_t at = output.find("[DataCenter] DataManager Release Ok!");
    EXPECT_NE(at, std::string::npos) << output;
    EXPECT_NE(output.find("[DataCenter] Communication Release Ok!", at), std::string::npos) << output;
    EXPECT_EQ(output.find("ThreadSanitizer"), std::string::npos) << output;
    RecordProperty("velkor_dropped_codes", DroppedCodes(output));
    EXPECT_TRUE(std::isnan(master.Value(38)));  // nobody answers any more
    pair.Stop();
  }
};

TEST_F(ChannelsStop, SigtermWhileBothStationsAsk) {
  RunAndStop([](e2e::CProgramRun& run) { EXPECT_TRUE(run.Signal(SIGTERM)); });
}

TEST_F(ChannelsStop, TheExitKeyWhileBothStationsAsk) {
  RunAndStop([](e2e::CProgramRun& run) { EXPECT_EQ(run.Panel("key press 115"), "ok"); });
}

}  // namespace
