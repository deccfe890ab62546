// Velkor.so under a protocol channel: the lifecycle with each failure switch, change codes while
// the worker is held, and what the channel pushes as the station sees it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "ce/debug.h"
#include "comm/communication_manager.h"
#include "comm/protocol_library.h"
#include "records/qvvr_report.h"
#include "records/soe_record.h"
#include "station_client.h"

namespace {

int32_t Accept(const RemoteRequest*) { return 1; }

class VelkorChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_OldSink = ce::SetDebugSink([this](std::string_view line) {
      std::lock_guard g(m_LinesLock);
      m_Lines.emplace_back(line);
    });
  }
  void TearDown() override {
    unsetenv("VELKOR_FAIL");
    ce::SetDebugSink(m_OldSink);
  }
  // Loads the library with the switches set (they are read when the object is created).
  void Load(const char* switches) {
    setenv("VELKOR_FAIL", switches, 1);
    ASSERT_EQ(1, m_Library.Load(VELKOR_PATH)) << m_Library.Error();
  }
  bool Logged(const std::string& text) {
    std::lock_guard g(m_LinesLock);
    return std::any_of(m_Lines.begin(), m_Lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }

  CProtocolLibrary m_Library;
  std::mutex m_LinesLock;
  std::vector<std::string> m_Lines;
  ce::DebugSink m_OldSink;
};

struct LifecycleCase {
  const char* switches;
  int32_t attach, start, detach;
  bool soeTimeLine;
};

TEST_F(VelkorChannelTest, LifecycleAndFailureSwitches) {
  const LifecycleCase cases[] = {
      {"", 1, 1, 1, false},       {"create", 0, 0, 0, false},
      {"attach", 0, 0, 0, false},  // no image: the server does not start either
      {"start", 1, 0, 1, false},  {"soetime", 1, 0, 1, true},
      {"detach", 1, 1, 0, false},
  };
  for (const LifecycleCase& c : cases) {
    SCOPED_TRACE(c.switches);
    Load(c.switches);
    {
      std::lock_guard g(m_LinesLock);
      m_Lines.clear();
    }
    auto* channel = new CommunicationManager(m_Library.Exports());
    EXPECT_EQ(c.attach, channel->AttachProtocol(&Accept));
    EXPECT_EQ(c.start, channel->Start());
    if (c.start) {
      StationClient station;  // the port serves while the server runs
      ASSERT_TRUE(station.Connected());
      EXPECT_EQ("1", station.Ask("read PQM LLN0.Beh.stVal"));
    }
    EXPECT_EQ(c.soeTimeLine, Logged("[InitSoeTime] failed!\r\n"));
    channel->Stop();
    EXPECT_EQ(c.detach, channel->DetachProtocol());
    delete channel;
    EXPECT_FALSE(StationClient().Connected());
    m_Library.Unload();
  }
}

TEST_F(VelkorChannelTest, NotificationsReturnWhileTheWorkerIsHeldAndDropsAreCounted) {
  Load("hold");
  CommunicationManager channel(m_Library.Exports());
  ASSERT_EQ(1, channel.AttachProtocol(&Accept));
  ASSERT_EQ(1, channel.Start());
  int accepted = 0, dropped = 0;
  for (int i = 0; i < 1000; ++i) (channel.NotifyProtocol(kChangeRealTime) ? accepted : dropped)++;
  EXPECT_GT(accepted, 0);
  EXPECT_GT(dropped, 0);

  void* module = dlopen(VELKOR_PATH, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(nullptr, module);
  auto release = reinterpret_cast<void (*)()>(dlsym(module, "VelkorReleaseWorker"));
  ASSERT_NE(nullptr, release);
  release();
  dlclose(module);
  StationClient station;
  EXPECT_EQ(std::to_string(dropped) + " 0", station.Ask("dropped"));
  EXPECT_EQ(1, channel.Stop());
  EXPECT_TRUE(Logged(std::to_string(dropped) + " change codes dropped"));
  EXPECT_EQ(1, channel.DetachProtocol());
}

TEST_F(VelkorChannelTest, WhatTheChannelPushesReachesTheStation) {
  Load("");
  CommunicationManager channel(m_Library.Exports());
  ASSERT_EQ(1, channel.AttachProtocol(&Accept));
  ASSERT_EQ(1, channel.Start());
  StationClient station;
  ASSERT_TRUE(station.Connected());

  SoeRecord dip;
  dip.type = 1;
  dip.begin = 1;
  channel.PushEvent(&dip);
  QvvrReport begin;
  begin.kind = 2;
  begin.beginEnd = 0;
  channel.PushQvvrReport(&begin);
  EXPECT_EQ(1, channel.PushRecordState(12, 1));
  EXPECT_EQ((std::vector<std::string>{"PQM GGIO1.Ind1.stVal true", "PQM QVVR1.VarStr.stVal true",
                                      "PQM RDRE1.RcdStr.stVal true"}),
            station.Reports());
  EXPECT_EQ("12", station.Ask("read PQM RDRE1.FltNum.stVal"));
  EXPECT_EQ(1, channel.Stop());
  EXPECT_EQ(1, channel.DetachProtocol());
}

}  // namespace
