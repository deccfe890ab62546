// The line server: lines and answers, the bound on clients, clients that do not take their
// answers, idle clients, clients that end their sending, the socket's mode.
#include "lineport/line_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "line_client.h"
#include "temp_folder.h"

namespace lineport {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWaitMs = test::kDefaultWaitMs;
using test::CLineClient;

std::string Echo(const std::string& line) {
  if (line == "two lines") return "first\nsecond";
  return "got " + line;
}

class LineServerTest : public ::testing::Test {
 protected:
  void Open(const Limits& limits, const CLineServer::Handler& handler = Echo) {
    std::string error;
    ASSERT_TRUE(m_Server.Open(
        Path(), limits, handler, [this](const std::string& text) { Logged(text); }, &error))
        << error;
  }
  std::string Path() const { return m_Folder / "port"; }
  // Waits until a logged text holds `text`; the time it was logged, or max() after the wait.
  Clock::time_point WaitForLog(const std::string& text, int timeoutMs = kWaitMs) {
    std::unique_lock lock(m_LogLock);
    const auto at = [&] {
      for (const auto& [line, when] : m_Log)
        if (line.find(text) != std::string::npos) return when;
      return Clock::time_point::max();
    };
    m_LogChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return at() != Clock::time_point::max(); });
    return at();
  }

  TempFolder m_Folder{"kxlineport-"};
  CLineServer m_Server;

 private:
  void Logged(const std::string& text) {
    std::lock_guard lock(m_LogLock);
    m_Log.emplace_back(text, Clock::now());
    m_LogChanged.notify_all();
  }
  std::mutex m_LogLock;
  std::condition_variable m_LogChanged;
  std::vector<std::pair<std::string, Clock::time_point>> m_Log;
};

// Lines split and joined across sends each get their answer in order; a line past the limit is
// answered with an error as a whole and the connection goes on.
TEST_F(LineServerTest, AnswersEachLineInOrderAndSkipsOverlongLines) {
  Limits limits;
  limits.maxLine = 100;
  Open(limits);
  CLineClient c(Path());
  ASSERT_TRUE(c.Send("one\r\ntwo lines\nthr"));
  ASSERT_TRUE(c.Send("ee\n" + std::string(100, 'a') + "\n" + std::string(250, 'b')));
  ASSERT_TRUE(c.Send(std::string(250, 'b') + "\nfour\n" + std::string(101, 'c') + "\n\n"));
  const std::vector<std::string> answers = {
      "got one",    "first",    "second",     "got three", "got " + std::string(100, 'a'),
      kLineTooLong, "got four", kLineTooLong, "got "};
  for (const std::string& answer : answers) EXPECT_EQ(c.ReadLine(), answer);
}

// Past the bound a connection gets the refusal line and is closed; once a client left, the
// next one is served.
TEST_F(LineServerTest, RefusesConnectionsPastTheBound) {
  Limits limits;
  limits.maxClients = 2;
  Open(limits);
  auto first = std::make_unique<CLineClient>(Path());
  CLineClient second(Path());
  EXPECT_EQ(first->Ask("a"), "got a");
  EXPECT_EQ(second.Ask("b"), "got b");
  for (int i = 0; i < 3; ++i) {
    CLineClient refused(Path());
    EXPECT_EQ(refused.ReadLine(), kRefusal);
    EXPECT_EQ(refused.ReadLine(), "<end>");
  }
  first.reset();
  EXPECT_NE(WaitForLog("3 connections refused"), Clock::time_point::max());
  EXPECT_NE(WaitForLog("refusing connections: 2 clients served"), Clock::time_point::max());
  CLineClient next(Path());
  EXPECT_EQ(next.Ask("c"), "got c");
  EXPECT_EQ(second.Ask("d"), "got d");
}

// A client that sends lines and never reads holds back only itself: another client is answered
// while its answers wait, and it is dropped once it took nothing for the stall time.
TEST_F(LineServerTest, DropsAClientThatTakesNoAnswersWhileOthersAreServed) {
  Limits limits;
  limits.stallMs = 3000;
  Open(limits, [](const std::string& line) { return line == "big" ? std::string(1000, 'x') : "got " + line; });
  CLineClient silent(Path());
  ASSERT_TRUE(silent.SendUntilRefused("big", 200));
  CLineClient other(Path());
  EXPECT_EQ(other.Ask("a"), "got a");
  const Clock::time_point answered = Clock::now();
  const Clock::time_point dropped = WaitForLog("dropped a client that took none of its answers for 3 s");
  ASSERT_NE(dropped, Clock::time_point::max());
  EXPECT_LT(answered, dropped);
  EXPECT_TRUE(silent.ReadToEnd());
  EXPECT_EQ(other.Ask("b"), "got b");
}

// An idle client is closed after the idle time; one that keeps asking stays.
TEST_F(LineServerTest, ClosesIdleClients) {
  Limits limits;
  limits.idleMs = 400;
  Open(limits);
  // Before the connection: the server starts its idle time when it accepts, after this.
  const auto start = Clock::now();
  CLineClient idle(Path());
  CLineClient busy(Path());
  pollfd p{idle.Fd(), POLLIN, 0};
  while (::poll(&p, 1, 100) == 0 && Clock::now() - start < std::chrono::milliseconds(kWaitMs))
    ASSERT_EQ(busy.Ask("a"), "got a");
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(400));
  EXPECT_TRUE(idle.ReadToEnd());
  EXPECT_NE(WaitForLog("closed a client idle for 400 ms"), Clock::time_point::max());
  EXPECT_EQ(busy.Ask("b"), "got b");
}

// A client that ends its sending after its lines still gets every answer, then the end.
TEST_F(LineServerTest, AnswersAClientThatEndedItsSending) {
  Open(Limits{});
  CLineClient c(Path());
  ASSERT_TRUE(c.Send("one\ntwo\nunfinished"));
  ASSERT_EQ(::shutdown(c.Fd(), SHUT_WR), 0);
  EXPECT_EQ(c.ReadLine(), "got one");
  EXPECT_EQ(c.ReadLine(), "got two");
  EXPECT_EQ(c.ReadLine(), "<end>");
}

// Owner-only whatever the umask; removed at Close.
TEST_F(LineServerTest, SocketIsOwnerOnlyAndRemovedAtClose) {
  const mode_t old = ::umask(0);
  Open(Limits{});
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::lstat(Path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  m_Server.Close();
  EXPECT_NE(::lstat(Path().c_str(), &st), 0);
}

}  // namespace
}  // namespace lineport
