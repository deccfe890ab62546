// The protocol channel: attach, start, stop and detach against a fake plug-in, loading plug-in
// libraries, and the event, report and recording-state updates of the image.
#include "comm/communication_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "channel_fixture.h"
#include "comm/protocol_library.h"
#include "records/qvvr_report.h"
#include "records/soe_record.h"

namespace {

int32_t NoRequest(const RemoteRequest*) { return 1; }

using ChannelLifecycleTest = ChannelFixture;

TEST_F(ChannelLifecycleTest, AttachStartStopDetach) {
  ASSERT_EQ(1, m_Channel.AttachProtocol(&NoRequest));
  EXPECT_EQ(&NoRequest, m_Plugin.Callback());
  EXPECT_EQ(0, m_Plugin.attachReserved);
  ASSERT_NE(nullptr, m_Plugin.Image());
  EXPECT_EQ(1, m_Channel.Start());
  m_Plugin.stopResult = 5;
  EXPECT_EQ(5, m_Channel.Stop());
  EXPECT_EQ(1, m_Channel.DetachProtocol());
  EXPECT_EQ((std::vector<std::string>{"Attach", "StartServer", "InitSoeTime", "StopServer", "Detach"}), m_Plugin.calls);
  EXPECT_EQ(1, fakeplugin::g_Freed);
  EXPECT_EQ(0, m_Channel.DetachProtocol());  // nothing left
  EXPECT_EQ(0, m_Channel.Stop());
  EXPECT_EQ(1, fakeplugin::g_Freed);
}

TEST_F(ChannelLifecycleTest, FailuresOfAttachAndStart) {
  fakeplugin::g_Create = false;
  EXPECT_EQ(0, m_Channel.AttachProtocol(&NoRequest));
  EXPECT_EQ(0, m_Channel.Start());
  EXPECT_TRUE(m_Plugin.calls.empty());

  fakeplugin::g_Create = true;
  m_Plugin.attachResult = 0;
  EXPECT_EQ(0, m_Channel.AttachProtocol(&NoRequest));
  // The plug-in stays held: the shell still starts and stops it, then releases it.
  EXPECT_EQ(1, m_Channel.Start());
  EXPECT_EQ(0, m_Channel.DetachProtocol());
  EXPECT_EQ((std::vector<std::string>{"Attach", "StartServer", "InitSoeTime"}), m_Plugin.calls);
  EXPECT_EQ(1, fakeplugin::g_Freed);

  m_Plugin.attachResult = 1;
  m_Plugin.startResult = 0;
  ASSERT_EQ(1, m_Channel.AttachProtocol(&NoRequest));
  m_Lines.clear();
  EXPECT_EQ(0, m_Channel.Start());
  EXPECT_TRUE(m_Lines.empty());
  m_Plugin.startResult = 1;
  m_Plugin.soeTimeResult = 0;
  EXPECT_EQ(0, m_Channel.Start());
  EXPECT_EQ(std::vector<std::string>{"[InitSoeTime] failed!\r\n"}, m_Lines);
  m_Plugin.detachResult = 0;
  EXPECT_EQ(0, m_Channel.DetachProtocol());
  EXPECT_EQ(2, fakeplugin::g_Freed);
}

TEST(ProtocolLibraryTest, LoadsAPluginLibraryAndReportsWhatIsMissing) {
  CProtocolLibrary library;
  ASSERT_EQ(1, library.Load(FAKE_PLUGIN_PATH)) << library.Error();
  {
    CommunicationManager channel(library.Exports());
    ASSERT_EQ(1, channel.AttachProtocol(&NoRequest));
    EXPECT_EQ(7, channel.Stop());
    EXPECT_EQ(1, channel.DetachProtocol());
  }

  EXPECT_EQ(0, library.Load("/nonexistent/Velkor.so"));
  EXPECT_NE(std::string::npos, library.Error().find("/nonexistent/Velkor.so cannot be loaded")) << library.Error();
  EXPECT_EQ(nullptr, library.Exports().create);

  EXPECT_EQ(0, library.Load(FAKE_PLUGIN_NOFREE_PATH));
  EXPECT_NE(std::string::npos, library.Error().find("has no export FreeProtocol")) << library.Error();
  EXPECT_EQ(nullptr, library.Exports().create);
  CommunicationManager channel(library.Exports());
  EXPECT_EQ(0, channel.AttachProtocol(&NoRequest));
}

class ChannelUpdateTest : public ChannelFixture {
 protected:
  void SetUp() override {
    ChannelFixture::SetUp();
    m_Image = Attach();
    ASSERT_NE(nullptr, m_Image);
  }
  // Types of the queued events, oldest first (the queue is emptied).
  std::vector<int32_t> Queued() {
    std::vector<int32_t> types;
    SoeRecord record;
    while (m_Image->GetSoeEvent(&record)) types.push_back(record.type);
    return types;
  }
  void Push(int32_t type, int32_t phase = -1, int32_t order = -1) {
    SoeRecord record;
    record.type = type;
    record.phase = phase;
    record.harmOrder = order;
    m_Channel.PushEvent(&record);
  }
  void Report(int32_t beginEnd) {
    QvvrReport report;
    report.kind = 2;
    report.beginEnd = beginEnd;
    m_Channel.PushQvvrReport(&report);
  }
  uint32_t WiringState() {
    uint32_t state = 99;
    EXPECT_EQ(1, m_Image->GetStateValue(116, &state));
    return state;
  }

  ICommunicationData* m_Image = nullptr;
};

TEST_F(ChannelUpdateTest, EventsByTypeAndReportSwitch) {
  struct Case {
    int32_t reportsEnabled;
    int32_t type;
    std::vector<int32_t> queued;
  };
  const Case cases[] = {
      {1, 3, {3}}, {1, 26, {26}}, {1, 25, {25}}, {1, 5, {5}}, {0, 3, {}}, {0, 26, {26}}, {0, 25, {25}}, {0, 5, {}},
  };
  for (const Case& c : cases) {
    m_Channel.EnableEventReports(c.reportsEnabled);
    m_Plugin.codes.clear();
    Push(c.type);
    EXPECT_EQ(c.queued, Queued()) << "type " << c.type << " enabled " << c.reportsEnabled;
    EXPECT_EQ(c.queued.empty() ? std::vector<int32_t>{} : std::vector<int32_t>{9}, m_Plugin.codes);
  }

  // A wiring change only sets the wiring state, with or without event reports.
  m_Plugin.codes.clear();
  m_Channel.EnableEventReports(0);
  Push(23, 3, 1);
  EXPECT_EQ(1u, WiringState());
  Push(23, 4, 1);
  EXPECT_EQ(0u, WiringState());
  m_Channel.EnableEventReports(1);
  Push(23, 4, 2);
  EXPECT_EQ(1u, WiringState());
  EXPECT_TRUE(Queued().empty());
  EXPECT_TRUE(m_Plugin.codes.empty());
}

TEST_F(ChannelUpdateTest, FullEventQueueDropsButStillNotifies) {
  for (int i = 0; i < 72; ++i) Push(3);
  m_Plugin.codes.clear();
  Push(26);
  EXPECT_EQ(std::vector<int32_t>{9}, m_Plugin.codes);
  const std::vector<int32_t> queued = Queued();
  ASSERT_EQ(72u, queued.size());
  EXPECT_EQ(3, queued.back());
  Push(26);
  m_Channel.ClearSoeQueue();
  EXPECT_TRUE(Queued().empty());
}

TEST_F(ChannelUpdateTest, BeginReportSuppressesTheNextAlarmOfTypes5And6And21) {
  Report(0);
  EXPECT_EQ(std::vector<int32_t>{16}, m_Plugin.codes);
  QvvrReport queued;
  ASSERT_EQ(1, m_Image->GetQvvrReport(&queued));
  EXPECT_EQ(0, queued.beginEnd);
  for (int32_t type : {5, 5, 6, 21, 21, 6, 3}) Push(type);
  EXPECT_EQ((std::vector<int32_t>{5, 21, 6, 3}), Queued());

  // An end report leaves the suppression of the types not yet seen armed.
  Report(0);
  Report(1);
  Push(6);
  Push(5);
  EXPECT_TRUE(Queued().empty());
  m_Channel.ArmEventSuppression();
  Push(21);
  Push(21);
  EXPECT_EQ(std::vector<int32_t>{21}, Queued());
}

TEST_F(ChannelUpdateTest, FullReportQueueDropsButStillNotifies) {
  for (int i = 0; i < 25; ++i) Report(1);
  EXPECT_EQ(std::vector<int32_t>(25, 16), m_Plugin.codes);
  int count = 0;
  QvvrReport report;
  while (m_Image->GetQvvrReport(&report)) ++count;
  EXPECT_EQ(24, count);
}

TEST_F(ChannelUpdateTest, RecordingState) {
  struct Step {
    int32_t number;
    int32_t state;
    int32_t result;
    uint8_t running;
    int32_t storedNumber;
  };
  const Step steps[] = {
      {17, 0, 0, 0, 0}, {17, 1, 1, 1, 17}, {18, 1, 0, 1, 17}, {19, 0, 1, 0, 17}, {20, 0, 0, 0, 17}, {21, 1, 1, 1, 21},
  };
  for (const Step& s : steps) {
    m_Plugin.codes.clear();
    EXPECT_EQ(s.result, m_Channel.PushRecordState(s.number, s.state)) << s.number;
    RecordStateBlock block{};
    ASSERT_EQ(1, m_Image->GetRecordState(0, &block, sizeof block));
    EXPECT_EQ(s.running, block.running) << s.number;
    EXPECT_EQ(s.running, block.runningCopy) << s.number;
    EXPECT_EQ(s.storedNumber, block.eventNumber) << s.number;
    uint8_t flag = 9;
    ASSERT_EQ(1, m_Image->GetFlag(1, &flag));
    EXPECT_EQ(s.running, flag) << s.number;
    EXPECT_EQ(s.result ? std::vector<int32_t>{11} : std::vector<int32_t>{}, m_Plugin.codes) << s.number;
  }
}

// The recorder, the data center and requests report from their own threads while the plug-in's
// worker reads the block: each change is taken once and written whole.
TEST_F(ChannelUpdateTest, RecordingStateFromSeveralThreads) {
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread worker([&] {
    while (!done) {
      RecordStateBlock block{};
      m_Image->GetRecordState(0, &block, sizeof block);
      if (block.running != block.runningCopy || (block.running && block.eventNumber % 1000 != 1)) ++torn;
    }
  });
  std::atomic<int> accepted{0};
  std::vector<std::thread> reporters;
  for (int t = 0; t < 4; ++t)
    reporters.emplace_back([&, t] {
      for (int i = 1; i <= 2000; ++i)
        accepted += m_Channel.PushRecordState(t * 1000000 + i * 1000, 0) +
                    m_Channel.PushRecordState(t * 1000000 + i * 1000 + 1, 1);
    });
  for (std::thread& r : reporters) r.join();
  done = true;
  worker.join();
  RecordStateBlock block{};
  ASSERT_EQ(1, m_Image->GetRecordState(0, &block, sizeof block));
  // Starts and stops alternate from idle: an odd count leaves a recording running.
  EXPECT_EQ(accepted % 2, block.running);
  EXPECT_EQ(0, torn);
  EXPECT_EQ(static_cast<size_t>(accepted), m_Plugin.codes.size());
}

TEST_F(ChannelUpdateTest, IdentityAndFluctuationPassThrough) {
  m_Channel.SetIdentityString(10, "192.168.1.20");
  char text[32];
  ASSERT_EQ(1, m_Image->GetIdentityString(10, text, sizeof text));
  EXPECT_STREQ("192.168.1.20", text);
  FluctuationRecord record{};
  record.pst[1] = 0.75f;
  m_Channel.PushFluctuation(&record);
  ASSERT_EQ(1u, m_Plugin.fluctuations.size());
  EXPECT_EQ(0.75f, m_Plugin.fluctuations[0].pst[1]);
  EXPECT_TRUE(m_Plugin.codes.empty());
}

}  // namespace
