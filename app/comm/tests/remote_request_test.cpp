// The remote-request callback: parameter sets by remote id and value type, text items in the
// ANSI code page, manual recordings reported to the channels, the setting-group take-over, and
// malformed requests refused.
#include "comm/remote_request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "comm/app_data_promulgator.h"
#include "ce/system.h"
#include "ce/text.h"
#include "channel_fixture.h"
#include "comm/communication_data.h"
#include "foundation/message_hub.h"
#include "foundation/param_mgr.h"

namespace {

// A parameter request with `word2` at bytes 8..11 and `word3` (a float or an integer) at 12..15.
template <class Word3>
RemoteRequest ParamRequest(int32_t id, uint8_t valueType, float word2, Word3 word3) {
  static_assert(sizeof(Word3) == 4);
  RemoteRequest request{};
  request.type = kRequestSetParam;
  request.item = id;
  std::memcpy(request.data, &word2, 4);
  std::memcpy(request.data + 4, &word3, 4);
  request.data[8] = valueType;
  return request;
}

RemoteRequest TextRequest(int32_t item, const std::string& bytes) {
  RemoteRequest request{};
  request.type = kRequestSetText;
  request.item = item;
  std::memcpy(request.data, bytes.data(), std::min(bytes.size(), sizeof request.data));
  return request;
}

RemoteRequest ControlRequest(int32_t command) {
  RemoteRequest request{};
  request.type = kRequestControl;
  std::memcpy(request.data, &command, 4);
  return request;
}

SYSPARAM Sys() {
  SYSPARAM sys{};
  CParamMgr::GetInstance()->GetSysParam(&sys);
  return sys;
}

// The requests change the process-wide settings: each test gives back the ones it may change.
class RemoteRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CParamMgr* params = CParamMgr::GetInstance();
    ASSERT_NE(params, nullptr);
    params->GetSysParam(&m_Sys);
    params->GetHarmVoltLimit(&m_VoltLimit);
    params->GetHarmCurLimit(&m_CurLimit);
    ASSERT_EQ(1, params->GetString("SysInfor", "monitorName", &m_MonitorName));
  }
  void TearDown() override {
    CParamMgr* params = CParamMgr::GetInstance();
    params->SetSysParam(m_Sys);
    params->SetHarmVoltLimit(m_VoltLimit);
    params->SetHarmCurLimit(m_CurLimit);
    params->SetString("SysInfor", "monitorName", m_MonitorName);
  }

  SYSPARAM m_Sys{};
  HARMLIMIT m_VoltLimit{};
  HARMLIMIT m_CurLimit{};
  std::string m_MonitorName;
};

TEST_F(RemoteRequestTest, ParameterValueComesFromTheWordItsTypeNames) {
  // Type 7: bytes 12..15; type 14: bytes 8..11.
  RemoteRequest request = ParamRequest(2, kValueAtWord3, 99.0f, 57.7f);
  ASSERT_EQ(1, RemoteRequestProc(&request));
  EXPECT_NEAR(57.7, Sys().StandVol, 1e-4);
  request = ParamRequest(2, kValueAtWord2, 58.2f, 99.0f);
  ASSERT_EQ(1, RemoteRequestProc(&request));
  EXPECT_NEAR(58.2, Sys().StandVol, 1e-4);
  // Any other type: 0.0, which the nominal voltage refuses.
  request = ParamRequest(2, 3, 59.0f, 59.0f);
  EXPECT_EQ(0, RemoteRequestProc(&request));
  EXPECT_NEAR(58.2, Sys().StandVol, 1e-4);
  // Integer rows take bytes 12..15 as an integer, whatever the type byte says.
  request = ParamRequest(119, kValueAtWord2, 1.0f, int32_t{5});
  ASSERT_EQ(1, RemoteRequestProc(&request));
  EXPECT_EQ(5, Sys().PreTmms);
}

TEST_F(RemoteRequestTest, HarmonicLimitRows) {
  RemoteRequest request = ParamRequest(7, kValueAtWord2, 2.5f, 0.0f);
  ASSERT_EQ(1, RemoteRequestProc(&request));
  request = ParamRequest(104, kValueAtWord3, 0.0f, 0.75f);
  ASSERT_EQ(1, RemoteRequestProc(&request));
  HARMLIMIT volt{};
  HARMLIMIT cur{};
  CParamMgr::GetInstance()->GetHarmVoltLimit(&volt);
  CParamMgr::GetInstance()->GetHarmCurLimit(&cur);
  EXPECT_FLOAT_EQ(2.5f, volt.Limit[0]);   // order 2
  EXPECT_FLOAT_EQ(0.75f, cur.Limit[48]);  // order 50
}

TEST_F(RemoteRequestTest, MalformedRequestsAreRefused) {
  for (int32_t id : {-1, 121, 100000}) {
    RemoteRequest request = ParamRequest(id, kValueAtWord2, 1.0f, 1.0f);
    EXPECT_EQ(0, RemoteRequestProc(&request)) << id;
  }
  const RemoteRequest unterminated = TextRequest(kTextMonitorName, std::string(72, 'A'));
  EXPECT_EQ(0, RemoteRequestProc(&unterminated));
  const RemoteRequest badGbk = TextRequest(kTextMonitorName, "\x81");
  EXPECT_EQ(0, RemoteRequestProc(&badGbk));
  EXPECT_EQ(0, RemoteRequestProc(nullptr));
  // Unknown types, items and commands need nothing.
  RemoteRequest other{};
  other.type = 9;
  EXPECT_EQ(1, RemoteRequestProc(&other));
  const RemoteRequest item11 = TextRequest(11, "1.2.3.4");
  EXPECT_EQ(1, RemoteRequestProc(&item11));
  const RemoteRequest command7 = ControlRequest(7);
  EXPECT_EQ(1, RemoteRequestProc(&command7));
}

TEST_F(RemoteRequestTest, MonitorNameArrivesInTheAnsiCodePage) {
  std::string gbk;
  ASSERT_TRUE(ce::Utf8ToGbk("监测点2", &gbk));
  const RemoteRequest request = TextRequest(kTextMonitorName, gbk);
  ASSERT_EQ(1, RemoteRequestProc(&request));
  std::string stored;
  ASSERT_EQ(1, CParamMgr::GetInstance()->GetString("SysInfor", "monitorName", &stored));
  EXPECT_EQ("监测点2", stored);
  const RemoteRequest badAddress = TextRequest(kTextLan1Ip, "300.1.1.1");
  EXPECT_EQ(0, RemoteRequestProc(&badAddress));
}

// The acquisition side of a parameter take-over: the alarm reload and the voltage-event
// thresholds each need a listener.
struct AcquisitionListener : CMessageListener {
  static constexpr int32_t kIds[] = {MSGID_ALARM_RELOAD, MSGID_SWLSTRVAL, MSGID_DIPSTRVAL, MSGID_INTRSTRVAL};
  AcquisitionListener() {
    m_ListenerKey = 1;
    for (int32_t id : kIds) CMessageHub::GetInstance().Register(id, this);
  }
  ~AcquisitionListener() override {
    for (int32_t id : kIds) CMessageHub::GetInstance().Unregister(id, this);
  }
  void OnMessage(int32_t id, int32_t) override { reloads += id == MSGID_ALARM_RELOAD; }
  int reloads = 0;
};

TEST_F(RemoteRequestTest, ActivatedSettingGroupIsTakenOver) {
  AcquisitionListener alarms;
  CommunicationData image;
  ASSERT_EQ(1, image.SetActiveSetting(u"StandVol", 60.5f));
  RemoteRequest request{};
  request.type = kRequestApplyGroup;
  EXPECT_EQ(1, RemoteRequestProc(&request));
  EXPECT_NEAR(60.5, Sys().StandVol, 1e-4);
  EXPECT_EQ(1, alarms.reloads);
}

TEST(RemoteRequestDeathTest, RebootEndsTheProcessWithTheRebootStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const RemoteRequest reboot = ControlRequest(kCommandReboot);
  EXPECT_EXIT(RemoteRequestProc(&reboot), ::testing::ExitedWithCode(ce::kRebootExitStatus), "");
}

uint32_t g_Number = 40;
uint32_t CurrentNumber() { return g_Number; }

class RemoteRecordingTest : public ChannelFixture {
 protected:
  void SetUp() override {
    ChannelFixture::SetUp();
    m_Image = Attach();
    ASSERT_EQ(1, AppDataPromulgator::GetInstance()->Attach(&m_Channel));
  }
  void TearDown() override {
    AppDataPromulgator::GetInstance()->Detach(&m_Channel);
    SetRemoteRecordPorts({});
    ChannelFixture::TearDown();
  }
  RecordStateBlock State() {
    RecordStateBlock block{};
    EXPECT_EQ(1, m_Image->GetRecordState(0, &block, sizeof block));
    return block;
  }
  ICommunicationData* m_Image = nullptr;
};

TEST_F(RemoteRecordingTest, StartAndStopReachTheChannels) {
  const RemoteRequest start = ControlRequest(kCommandStartRecord);
  const RemoteRequest stop = ControlRequest(kCommandStopRecord);
  EXPECT_EQ(0, RemoteRequestProc(&start));  // no record numbers registered
  EXPECT_EQ(0, State().running);

  SetRemoteRecordPorts({&CurrentNumber});
  ASSERT_EQ(1, RemoteRequestProc(&start));
  EXPECT_EQ(1, State().running);
  EXPECT_EQ(40, State().eventNumber);
  // A second start while one runs changes nothing and still succeeds.
  g_Number = 41;
  EXPECT_EQ(1, RemoteRequestProc(&start));
  EXPECT_EQ(40, State().eventNumber);
  ASSERT_EQ(1, RemoteRequestProc(&stop));
  EXPECT_EQ(0, State().running);
  EXPECT_EQ(41u, g_Number);  // no recording ran: nothing advanced the number
}

}  // namespace
