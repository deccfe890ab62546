// The running instrument's local ports under clients that misbehave, headless at fast pace: the
// panel port under a thousand connections and beside a client that never reads; the station
// port with several stations, one that never reads, an idle one and values that do not convert.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "line_client.h"

namespace {

namespace fs = std::filesystem;
using lineport::test::CLineClient;

constexpr const char* kStarted = "WARN: KX420 Started";
constexpr const char* kRefusal = "error too many connections";
constexpr int kWaitMs = 120000;
constexpr int kAnswerMs = 20000;

// The descriptors the process holds.
size_t Descriptors(pid_t pid) {
  std::error_code ec;
  size_t count = 0;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end; it.increment(ec))
    ++count;
  return count;
}

class PortsRun : public e2e::E2eTest {
 protected:
  PortsRun() : E2eTest({e2e::BuiltFile("Tarvane"), e2e::BuiltFile("Velkor.so")}) {}
  void Start() {
    ASSERT_TRUE(m_Run.Start("Tarvane"));
    ASSERT_TRUE(m_Run.WaitForSystemLog(kStarted, kWaitMs)) << m_Run.Output();
  }
  std::string PanelPath() const { return m_Folders.DeviceFile("run/panel"); }
  std::string StationPath() const { return m_Folders.DeviceFile("run/iec61850"); }
};

// A thousand connections at once: eight are served, the others refused with a line and closed,
// so the program's descriptors stay where they were; the stations are served meanwhile, and a
// normal client once the crowd left.
TEST_F(PortsRun, PanelPortRefusesAThousandConnectionsPastItsBound) {
  ASSERT_NO_FATAL_FAILURE(Start());
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 2048));
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);  // this process holds the thousand ends
  const size_t before = Descriptors(m_Run.Pid());
  std::vector<std::unique_ptr<CLineClient>> crowd;
  for (int i = 0; i < 1000; ++i) {
    crowd.push_back(std::make_unique<CLineClient>(PanelPath()));
    ASSERT_TRUE(crowd.back()->Connected()) << "connection " << i;
  }
  size_t served = 0, refused = 0;
  for (auto& client : crowd) {
    client->Send("lamps\n");  // a refused one may be closed already; its line is there to read
    const std::string answer = client->ReadLine(kAnswerMs);
    served += answer.rfind("ok ", 0) == 0;
    refused += answer == kRefusal;
  }
  EXPECT_EQ(served, 8u);
  EXPECT_EQ(refused, 992u);
  const size_t during = Descriptors(m_Run.Pid());
  EXPECT_LT(during, before + 50) << "before " << before;
  CLineClient station(StationPath());
  EXPECT_EQ(station.Ask("read PQM LLN0.Beh.stVal", kAnswerMs), "1");
  crowd.clear();
  EXPECT_TRUE(m_Run.WaitForOutput("panel port: 992 connections refused", kWaitMs)) << m_Run.Output();
  EXPECT_EQ(m_Run.Panel("lamps").rfind("ok ", 0), 0u);
  const size_t after = Descriptors(m_Run.Pid());
  RecordProperty("panel_refused", std::to_string(refused));
  RecordProperty("tarvane_fds_before", std::to_string(before));
  RecordProperty("tarvane_fds_during", std::to_string(during));
  RecordProperty("tarvane_fds_after", std::to_string(after));
  EXPECT_EQ(m_Run.Stop(SIGTERM), 0);
}

// A client that sends commands and never reads holds up only itself: another one is answered
// while its answers wait, and it is dropped.
TEST_F(PortsRun, PanelPortDropsAClientThatNeverReads) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CLineClient silent(PanelPath());
  ASSERT_TRUE(silent.SendUntilRefused("lamps"));
  EXPECT_EQ(m_Run.Panel("lamps").rfind("ok ", 0), 0u);
  EXPECT_EQ(m_Run.Output().find("dropped a client"), std::string::npos) << "answered only after the drop";
  EXPECT_TRUE(m_Run.WaitForOutput("panel port: dropped a client that took none of its answers for 10 s", kWaitMs));
  EXPECT_TRUE(silent.ReadToEnd(kAnswerMs));
  EXPECT_EQ(m_Run.Panel("key press 13"), "ok");
  EXPECT_EQ(m_Run.Stop(SIGTERM), 0);
}

// Eight stations at once, the ninth refused; one that never reads is dropped while the others
// are answered; one that stays silent is closed after a minute; the socket is owner-only whatever
// the umask; a value that does not convert is refused.
TEST_F(PortsRun, StationPortServesSeveralStationsAndDropsIdleAndSilentOnes) {
  const mode_t mask = ::umask(0);
  Start();
  ::umask(mask);
  if (HasFatalFailure()) return;
  struct stat st {};
  ASSERT_EQ(::lstat(StationPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  CLineClient idle(StationPath());
  std::vector<std::unique_ptr<CLineClient>> stations;
  for (int i = 0; i < 7; ++i) {
    stations.push_back(std::make_unique<CLineClient>(StationPath()));
    EXPECT_EQ(stations.back()->Ask("read PQM LLN0.Beh.stVal", kAnswerMs), "1") << "station " << i;
  }
  {
    CLineClient ninth(StationPath());
    EXPECT_EQ(ninth.ReadLine(kAnswerMs), kRefusal);
  }
  CLineClient& silent = *stations[0];
  ASSERT_TRUE(silent.SendUntilRefused("read PQM LLN0.Beh.stVal"));
  EXPECT_EQ(stations[1]->Ask("operate PQM RDRE1.RcdTrg BOOLEAN maybe", kAnswerMs),
            "error value does not convert to BOOLEAN");
  EXPECT_EQ(m_Run.Output().find("dropped a client"), std::string::npos) << "answered only after the drop";
  EXPECT_TRUE(
      m_Run.WaitForOutput("[Velkor] station port: dropped a client that took none of its answers for 10 s", kWaitMs));
  EXPECT_TRUE(silent.ReadToEnd(kAnswerMs));
  EXPECT_EQ(stations[1]->Ask("read PQM LLN0.Beh.stVal", kAnswerMs), "1");

  EXPECT_TRUE(m_Run.WaitForOutput("[Velkor] station port: closed a client idle for 60 s", kWaitMs));
  EXPECT_TRUE(idle.ReadToEnd(kAnswerMs));
  CLineClient late(StationPath());
  EXPECT_EQ(late.Ask("read PQM LLN0.Beh.stVal", kAnswerMs), "1");
  EXPECT_EQ(m_Run.Stop(SIGTERM), 0);
}

}  // namespace
