#include <gtest/gtest.h>

#include <vector>

#include "foundation/message_hub.h"
#include "foundation/param_mgr.h"
#include "program_dir.h"
#include "records/soe_record.h"
#include "foundation/wire_conn_mgr.h"

namespace {

[[maybe_unused]] const auto* const kProgramDir =
    kxtest::AddProgramDir("kxwire-", [](const auto& dir) { dir.Copy(KX_CONFIG_DIR); });

class FakeDsp : public IWiringDsp {
 public:
  int SetWiring(uint32_t code) override {
    codes.push_back(code);
    return 1;
  }
  const char* GetErrorText() const override { return "DSP fault 7"; }
  std::vector<uint32_t> codes;
};

class FakeSoeQueue : public ISoeQueue {
 public:
  void PutSoeEvent(const SoeRecord& record) override { records.push_back(record); }
  void SignalSoeEvent() override { ++signals; }
  std::vector<SoeRecord> records;
  int signals = 0;
};

// Records the hub messages of a wiring change and what the manager showed when 38 arrived.
class HubRecorder : public CMessageListener {
 public:
  explicit HubRecorder(const CWireConnMgr* mgr) : m_Mgr(mgr) {
    for (int32_t id : {MSGID_WIRING_CHANGED, MSGID_STANDVOL, MSGID_PARAM_APPLIED}) {
      CMessageHub::GetInstance().Register(id, this);
    }
  }
  ~HubRecorder() override {
    for (int32_t id : {MSGID_WIRING_CHANGED, MSGID_STANDVOL, MSGID_PARAM_APPLIED}) {
      CMessageHub::GetInstance().Unregister(id, this);
    }
  }
  void OnMessage(int32_t id, int32_t param) override {
    messages.push_back({id, static_cast<float>(param)});
    recalcAtChange = m_Mgr->GetRecalcFlag();
    voltL2AtChange = m_Mgr->HasVoltageL2();
  }
  void OnValueChanged(int32_t id, float value) override { messages.push_back({id, value}); }

  struct Message {
    int32_t id;
    float value;
  };
  std::vector<Message> messages;
  uint8_t recalcAtChange = 0xFF;
  uint8_t voltL2AtChange = 0xFF;

 private:
  const CWireConnMgr* m_Mgr;
};

struct ModeCase {
  int32_t category, subType;
  uint8_t code;
  uint8_t voltL2, voltL3, curL2, curL3;
  int32_t voltMode;
};

// The ten modes, sub-type 0 and pairs outside the table.
const ModeCase kModeCases[] = {
    {1, 1, 0x01, 0, 0, 0, 0, 0},  {1, 2, 0x02, 0, 0, 0, 0, 1},  {2, 1, 0x11, 1, 0, 1, 0, 0},
    {3, 1, 0x21, 1, 1, 1, 1, 1},  {3, 2, 0x22, 1, 0, 1, 0, 1},  {3, 3, 0x23, 1, 1, 1, 1, 1},
    {3, 4, 0x24, 1, 1, 1, 1, 1},  {4, 1, 0x32, 1, 1, 1, 1, 0},  {4, 2, 0x00, 1, 1, 1, 1, 0},
    {4, 3, 0x33, 1, 1, 1, 1, 0},  {1, 0, 0x00, 0, 0, 0, 0, -1}, {2, 0, 0x00, 1, 0, 1, 0, 0},
    {3, 0, 0x00, 1, 1, 1, 1, -1}, {4, 0, 0x00, 1, 1, 1, 1, -1}, {2, 2, 0x00, 1, 0, 1, 0, 0},
    {3, 5, 0x00, 1, 1, 1, 1, 0},  {5, 1, 0x00, 0, 0, 0, 0, 0},  {0, 1, 0x00, 0, 0, 0, 0, 0},
};

TEST(WireConnMgrTest, ModeTableGivesCodesFlagsAndVoltageMode) {
  for (const ModeCase& c : kModeCases) {
    SCOPED_TRACE(testing::Message() << c.category << "/" << c.subType);
    CWireConnMgr mgr;
    EXPECT_EQ(mgr.GetRecalcFlag(), 1);
    EXPECT_EQ(CWireConnMgr::GetWiringCode(c.category, c.subType), c.code);
    mgr.InitMode(c.category, c.subType);
    EXPECT_EQ(mgr.HasVoltageL2(), c.voltL2);
    EXPECT_EQ(mgr.HasVoltageL3(), c.voltL3);
    EXPECT_EQ(mgr.HasCurrentL2(), c.curL2);
    EXPECT_EQ(mgr.HasCurrentL3(), c.curL3);
    EXPECT_EQ(mgr.GetVoltMode(), c.voltMode);
    EXPECT_EQ(mgr.IsLineVoltMode(), c.voltMode == 1 ? 1 : 0);
    EXPECT_EQ(mgr.GetRecalcFlag(), 0);
  }
}

class WireConnMgrApplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(CParamMgr::GetInstance(), nullptr);
    m_Mgr.SetPorts({&m_Dsp, &m_Soe, nullptr});
  }
  double StandVol() const {
    SYSPARAM sys{};
    CParamMgr::GetInstance()->GetSysParam(&sys);
    return sys.StandVol;
  }

  CWireConnMgr m_Mgr;
  FakeDsp m_Dsp;
  FakeSoeQueue m_Soe;
};

TEST_F(WireConnMgrApplyTest, FirstModeNeverConvertsAndSameModeDoesNothing) {
  const double before = StandVol();
  HubRecorder hub(&m_Mgr);
  m_Mgr.SetMode(3, 3);  // line values after the phase-value default: still no conversion
  EXPECT_EQ(StandVol(), before);
  ASSERT_EQ(hub.messages.size(), 1u);
  EXPECT_EQ(hub.messages[0].id, MSGID_WIRING_CHANGED);
  EXPECT_EQ(hub.messages[0].value, 3.0f);
  EXPECT_EQ(m_Dsp.codes, std::vector<uint32_t>{0x23});

  m_Mgr.SetMode(3, 3);
  EXPECT_EQ(hub.messages.size(), 1u);
  EXPECT_EQ(m_Dsp.codes.size(), 1u);
}

TEST_F(WireConnMgrApplyTest, SwitchBetweenPhaseAndLineConvertsNominalVoltage) {
  m_Mgr.SetMode(4, 1);
  const double phase = StandVol();
  HubRecorder hub(&m_Mgr);

  m_Mgr.SetMode(3, 3);
  const float line = static_cast<float>(phase) * 1.732f;
  EXPECT_EQ(StandVol(), static_cast<double>(line));
  // 38 reaches its listeners before the flags follow; then 15 with the new value and 33.
  ASSERT_EQ(hub.messages.size(), 3u);
  EXPECT_EQ(hub.messages[0].id, MSGID_WIRING_CHANGED);
  EXPECT_EQ(hub.recalcAtChange, 1);
  EXPECT_EQ(hub.voltL2AtChange, 0);
  EXPECT_EQ(hub.messages[1].id, MSGID_STANDVOL);
  EXPECT_EQ(hub.messages[1].value, line);
  EXPECT_EQ(hub.messages[2].id, MSGID_PARAM_APPLIED);
  EXPECT_EQ(hub.messages[2].value, 0.0f);
  EXPECT_EQ(m_Mgr.GetRecalcFlag(), 0);

  m_Mgr.SetMode(4, 1);
  EXPECT_EQ(StandVol(), static_cast<double>(line / 1.732f));
  EXPECT_EQ(m_Dsp.codes, (std::vector<uint32_t>{0x32, 0x23, 0x32}));
}

TEST_F(WireConnMgrApplyTest, HighLegSendsCodeZeroWithAllPhases) {
  m_Mgr.SetMode(4, 2);
  EXPECT_EQ(m_Dsp.codes, std::vector<uint32_t>{0x00});
  EXPECT_EQ(m_Mgr.HasVoltageL3() + m_Mgr.HasCurrentL3() + m_Mgr.HasVoltageL2() + m_Mgr.HasCurrentL2(), 4);
}

TEST_F(WireConnMgrApplyTest, WithoutDspNothingChanges) {
  CWireConnMgr mgr;
  HubRecorder hub(&mgr);
  mgr.SetMode(4, 1);
  EXPECT_EQ(mgr.GetCategory(), 0);
  EXPECT_EQ(mgr.GetSubType(), -1);
  EXPECT_EQ(mgr.GetRecalcFlag(), 1);
  EXPECT_TRUE(hub.messages.empty());
}

TEST_F(WireConnMgrApplyTest, WiringEventRecord) {
  struct {
    int32_t category, subType, begin;
  } cases[] = {{2, 1, 1}, {3, 2, 0}, {4, 3, 0}};
  for (const auto& c : cases) {
    m_Mgr.SetMode(c.category, c.subType);
    m_Mgr.ReportWiringEvent();
    ASSERT_FALSE(m_Soe.records.empty());
    const SoeRecord& r = m_Soe.records.back();
    EXPECT_EQ(r.type, 23);
    EXPECT_EQ(r.begin, c.begin);
    EXPECT_EQ(r.phase, c.category);
    EXPECT_EQ(r.harmOrder, c.subType);
    EXPECT_EQ(r.value, 0.0f);
    EXPECT_GE(r.time.wYear, 2000);
  }
  EXPECT_EQ(m_Soe.signals, 3);
}

TEST_F(WireConnMgrApplyTest, DspErrorGoesToTheErrorBox) {
  static std::string shown;
  m_Mgr.SetPorts({&m_Dsp, &m_Soe, [](const char* text) {
                    shown = text;
                    return 1;
                  }});
  m_Mgr.ShowDspError();
  EXPECT_EQ(shown, "DSP fault 7");
}

TEST(WireConnSettingTest, SaveWritesCodeAndPhysicalConnection) {
  ASSERT_NE(CParamMgr::GetInstance(), nullptr);
  for (int32_t subType : {3, 2}) {
    CWireConnSetting setting(3, subType);
    EXPECT_EQ(setting.Save(), 1);
    CWireConnSetting loaded;
    WIRECONNPARAM wiring{};
    DSPPARAM dsp{};
    CParamMgr::GetInstance()->GetWireConnParam(&wiring);
    CParamMgr::GetInstance()->GetDspParam(&dsp);
    EXPECT_EQ(wiring.Category, 3);
    EXPECT_EQ(wiring.SubConnectType, subType);
    EXPECT_EQ(wiring.PhyConnect, subType == 3 ? 1 : 0);
    EXPECT_EQ(dsp.ConnectType, subType == 3 ? 0x23 : 0x22);
    ASSERT_EQ(loaded.Load(), 1);
    EXPECT_EQ(loaded.GetSubType(), subType);
  }
}

TEST(WireConnSettingTest, ParameterApplyPathAppliesAndSaves) {
  ASSERT_NE(CParamMgr::GetInstance(), nullptr);
  FakeDsp dsp;
  CWireConnMgr::GetInstance()->SetPorts({&dsp, nullptr, nullptr});
  CWiringSetter setter;
  EXPECT_EQ(setter.ApplyAndSave(2, 1), 1);
  EXPECT_EQ(CWireConnMgr::GetInstance()->GetCategory(), 2);
  EXPECT_EQ(dsp.codes, std::vector<uint32_t>{0x11});
  WIRECONNPARAM wiring{};
  CParamMgr::GetInstance()->GetWireConnParam(&wiring);
  EXPECT_EQ(wiring.Category, 2);
  EXPECT_EQ(wiring.SubConnectType, 1);
  CWireConnMgr::GetInstance()->Reset();
  EXPECT_EQ(CWireConnMgr::GetInstance()->GetPorts().dsp, nullptr);
}

TEST(WireConnSettingTest, InitialApplyWithoutSubTypeLeavesNoMode) {
  CWireConnMgr* mgr = CWireConnMgr::GetInstance();
  mgr->InitMode(3, 3);  // an earlier start in this process
  mgr->Reset();
  CWireConnSetting setting(4, 0);
  setting.ApplyInitial();
  EXPECT_EQ(mgr->GetSubType(), -1);
  EXPECT_EQ(mgr->GetRecalcFlag(), 1);
  EXPECT_EQ(mgr->HasVoltageL2(), 0);
}

TEST(PhaseToLineTest, FloatBlocksOfSix) {
  std::vector<float> v(3072);
  for (int i = 0; i < 3072; ++i) v[i] = static_cast<float>((i / 512) * 10 + i % 7);
  std::vector<float> in = v;
  CWireConnMgr::PhaseToLineF32(v.data(), 3072);
  for (int i = 0; i < 512; ++i) {
    EXPECT_EQ(v[i], in[i] - in[512 + i]);
    EXPECT_EQ(v[512 + i], in[512 + i] - in[1024 + i]);
    EXPECT_EQ(v[1024 + i], in[1024 + i] - in[i]);
  }
  for (int i = 1536; i < 3072; ++i) EXPECT_EQ(v[i], in[i]);
}

TEST(PhaseToLineTest, SixteenBitKeepsLowBitsAndVoltBlocksOfThree) {
  std::vector<int16_t> s(6144, 0);
  s[0] = 30000;
  s[1024] = -30000;
  s[3072] = 1234;
  CWireConnMgr::PhaseToLineI16(s.data(), 6144);
  EXPECT_EQ(s[0], static_cast<int16_t>(60000 - 65536));
  EXPECT_EQ(s[1024], -30000);
  EXPECT_EQ(s[2048], -30000);
  EXPECT_EQ(s[3072], 1234);

  std::vector<float> v = {1, 2, 10, 20, 100, 200};
  CWireConnMgr::PhaseToLineVolt(v.data(), 6);
  EXPECT_EQ(v, (std::vector<float>{-9, -18, -90, -180, 99, 198}));
}

}  // namespace
