#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <board/panel.h>

#include "core/alarm_evaluator.h"
#include "foundation/param_mgr.h"
#include "foundation/setting_group_mgr.h"
#include "temp_folder.h"
#include "foundation/wire_conn_mgr.h"

namespace {

class AlarmQueue : public ISoeQueue {
 public:
  void PutSoeEvent(const SoeRecord& record) override { records.push_back(record); }
  void SignalSoeEvent() override { ++signals; }
  std::vector<SoeRecord> records;
  int signals = 0;
};

bool Lamp(int lamp) { return board::Lamps().Line(8 + lamp); }

// type x 10 + begin, per queued record
std::vector<int> Log(const std::vector<SoeRecord>& records) {
  std::vector<int> out;
  for (const SoeRecord& r : records) out.push_back(r.type * 10 + r.begin);
  return out;
}

class AlarmEvaluatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board::ResetDevices();
    m_Dir = MakeTempFolder("kxalarm-");
    std::filesystem::copy(KX_CONFIG_DIR, m_Dir, std::filesystem::copy_options::recursive);
    ASSERT_EQ(m_Groups.LoadFrom(m_Dir + "settingroup.ini"), 1);
    ASSERT_EQ(m_Store.InitFrom(m_Dir, &m_Groups), 1);
    m_Wiring.InitMode(4, 1);
    WiringPorts ports;
    ports.soe = &m_Queue;
    m_Wiring.SetPorts(ports);
    m_Eval.Init();
    m_Eval.Register();
    m_Un = m_Eval.Limits().nominalU;
    m_In = m_Eval.Limits().nominalI;
    Healthy();
  }
  void TearDown() override {
    m_Eval.Unregister();
    std::filesystem::remove_all(m_Dir);
  }

  // A record well inside every limit.
  void Healthy() {
    m_Record = MeasureRecord{};
    for (uint32_t p = 0; p < 3; ++p) {
      m_Record.SetFloat(mr::kVoltRms + p, m_Un);
      m_Record.SetFloat(mr::kCurRms + p, m_In);
      m_Record.SetFloat(mr::VoltThd(p), 1.0f);
      m_Record.SetFloat(mr::kPst + p, 0.3f);
      m_Record.SetFloat(mr::kPlt + p, 0.3f);
    }
    m_Record.SetFloat(mr::kVoltUnbalance, 0.5f);
    m_Record.words[mr::kPstValid] = 1;
    m_Record.words[mr::kPltValid] = 1;
  }
  void Set(uint32_t word, float v) { m_Record.SetFloat(word, v); }
  void Evaluate() { m_Eval.Evaluate(m_Record); }
  std::vector<int> Events() const { return Log(m_Queue.records); }
  // The records of the given event types only.
  std::vector<SoeRecord> Of(std::initializer_list<int32_t> types) const {
    std::vector<SoeRecord> out;
    for (const SoeRecord& r : m_Queue.records)
      for (int32_t t : types)
        if (r.type == t) out.push_back(r);
    return out;
  }

  std::string m_Dir;
  CSettingGroupMgr m_Groups;
  CParamMgr m_Store;
  CWireConnMgr m_Wiring;
  AlarmQueue m_Queue;
  std::vector<SoeRecord> m_Distributed;
  CAlarmEvaluator m_Eval{&m_Store, &m_Wiring, &m_Queue, [this](const SoeRecord& r) { m_Distributed.push_back(r); }};
  MeasureRecord m_Record{};
  float m_Un = 0;
  float m_In = 0;
};

TEST_F(AlarmEvaluatorTest, LimitsFromTheShippedConfiguration) {
  SYSPARAM sys{};
  m_Store.GetSysParam(&sys);
  const AlarmLimits& l = m_Eval.Limits();
  EXPECT_FLOAT_EQ(l.nominalU, static_cast<float>(sys.StandVol * sys.PtRatio));
  EXPECT_FLOAT_EQ(l.devUp, 107.0f * l.nominalU / 100.0f);
  EXPECT_FLOAT_EQ(l.devLo, 90.0f * l.nominalU / 100.0f);
  EXPECT_FLOAT_EQ(l.thdV, 5.0f);
  EXPECT_FLOAT_EQ(l.voltHarm[0], 2.0f);  // order 2
  EXPECT_FLOAT_EQ(l.voltHarm[1], 4.0f);  // order 3
  Evaluate();
  EXPECT_TRUE(m_Queue.records.empty());
}

TEST_F(AlarmEvaluatorTest, UpperDeviationBeginsThenLightsThenEnds) {
  const float high = m_Un * 1.08f;
  Set(mr::kVoltRms, high);
  Evaluate();
  EXPECT_FALSE(Lamp(2));
  Evaluate();
  EXPECT_TRUE(Lamp(2));
  Set(mr::kVoltRms, m_Un * 1.02f);
  Evaluate();
  EXPECT_FALSE(Lamp(2));
  EXPECT_EQ(Events(), (std::vector<int>{31, 30}));
  EXPECT_EQ(m_Queue.signals, 2);
  ASSERT_EQ(m_Distributed.size(), 2u);
  EXPECT_FLOAT_EQ(m_Distributed[0].value, high);
  EXPECT_EQ(m_Distributed[0].phase, 0);
  EXPECT_EQ(m_Distributed[0].harmOrder, 0);
  EXPECT_FLOAT_EQ(m_Distributed[1].value, m_Un * 1.02f);
  EXPECT_EQ(m_Distributed[1].phase, 0);
}

TEST_F(AlarmEvaluatorTest, LowerDeviationOnPhaseTwo) {
  Set(mr::kVoltRms + 2, m_Un * 0.85f);
  Evaluate();
  Healthy();
  Evaluate();
  const std::vector<SoeRecord> low = Of({4});
  EXPECT_EQ(Log(low), (std::vector<int>{41, 40}));
  EXPECT_EQ(low[0].phase, 2);
}

TEST_F(AlarmEvaluatorTest, ThdLightsLampThreeWithItsBegin) {
  Set(mr::VoltThd(1), 6.0f);
  Evaluate();
  EXPECT_TRUE(Lamp(3));
  ASSERT_EQ(Events(), (std::vector<int>{111}));
  EXPECT_EQ(m_Queue.records[0].phase, 1);
  Healthy();
  Evaluate();
  EXPECT_FALSE(Lamp(3));
  EXPECT_EQ(Events(), (std::vector<int>{111, 110}));
}

TEST_F(AlarmEvaluatorTest, CurrentHarmonicCarriesItsOrderAndLightsLampThree) {
  const float limit5 = m_Eval.Limits().curHarm[3];
  Set(mr::CurHarm(0, 5), limit5 + 1.0f);
  Evaluate();
  EXPECT_TRUE(Lamp(3));
  ASSERT_EQ(Events(), (std::vector<int>{141}));
  EXPECT_EQ(m_Queue.records[0].harmOrder, 5);
  EXPECT_TRUE(m_Eval.State(kAlarmCurHarm, 5).active);
  Healthy();
  Evaluate();
  EXPECT_EQ(Events(), (std::vector<int>{141, 140}));
  EXPECT_EQ(m_Queue.records[1].harmOrder, 5);
}

TEST_F(AlarmEvaluatorTest, UnbalanceLampFollowsTheValue) {
  Set(mr::kVoltUnbalance, 5.0f);
  Evaluate();
  EXPECT_TRUE(Lamp(5));
  Healthy();
  Evaluate();
  EXPECT_FALSE(Lamp(5));
  EXPECT_EQ(Events(), (std::vector<int>{71, 70}));
  EXPECT_EQ(m_Queue.records[0].phase, -1);
}

TEST_F(AlarmEvaluatorTest, InvalidPstNeitherEndsNorLights) {
  Set(mr::kPst, 2.0f);
  Evaluate();
  Evaluate();
  EXPECT_TRUE(Lamp(4));
  board::ResetDevices();
  Healthy();
  m_Record.words[mr::kPstValid] = 0;
  Set(mr::kPst, 2.0f);
  Evaluate();
  EXPECT_FALSE(Lamp(4));
  EXPECT_TRUE(m_Eval.State(kAlarmPst).active);
  EXPECT_EQ(Events(), (std::vector<int>{51}));
}

TEST_F(AlarmEvaluatorTest, RmsBandEndsWhenOnePhaseIsBack) {
  const float limit = m_Eval.Limits().rmsVUp;
  Set(mr::kVoltRms, limit + 1.0f);
  Set(mr::kVoltRms + 1, limit + 1.0f);
  Evaluate();
  Set(mr::kVoltRms + 1, limit - 1.0f);
  Evaluate();
  const std::vector<SoeRecord> band = Of({kAlarmRmsVUp});
  ASSERT_EQ(Log(band), (std::vector<int>{151, 150}));
  EXPECT_EQ(band[0].phase, 0);
  EXPECT_EQ(band[1].phase, 1);
  EXPECT_FLOAT_EQ(band[1].value, limit - 1.0f);
}

TEST_F(AlarmEvaluatorTest, CurrentDifferenceAgainstTheReference) {
  Set(mr::kCurRms + 2, m_In * 1.5f);
  Evaluate();
  Healthy();
  Evaluate();
  const std::vector<SoeRecord> dif = Of({kAlarmRmsADif});
  ASSERT_EQ(Log(dif), (std::vector<int>{201, 200}));
  EXPECT_NEAR(dif[0].value, 0.5f, 1e-5f);
  EXPECT_EQ(dif[0].phase, 2);
}

TEST_F(AlarmEvaluatorTest, WiringChangeResetsQueuesItsEventAndEvaluatesNothing) {
  Set(mr::VoltThd(0), 6.0f);
  Evaluate();
  ASSERT_TRUE(m_Eval.State(kAlarmThd).active);
  CMessageHub::GetInstance().Notify(MSGID_WIRING_CHANGED, 0);
  Evaluate();
  EXPECT_FALSE(m_Eval.State(kAlarmThd).active);
  EXPECT_EQ(Events(), (std::vector<int>{111, 10 * kSoeWiringChanged}));
  // The next record starts over: the alarm begins anew.
  Evaluate();
  EXPECT_EQ(Events(), (std::vector<int>{111, 10 * kSoeWiringChanged, 111}));
}

TEST_F(AlarmEvaluatorTest, PendingThresholdsWaitForTheNextEvaluation) {
  CMessageHub& hub = CMessageHub::GetInstance();
  hub.NotifyValue(MSGID_VDEVUPLMT, 103.0f);
  hub.NotifyValue(MSGID_VOLODDHARM, 1.0f);  // changes nothing and keeps the reload pending
  EXPECT_FLOAT_EQ(m_Eval.Limits().devUpPct, 107.0f);
  Set(mr::kVoltRms, m_Un * 1.05f);
  Evaluate();
  EXPECT_FLOAT_EQ(m_Eval.Limits().devUp, 103.0f * m_Un / 100.0f);
  EXPECT_EQ(Events(), (std::vector<int>{31}));
}

TEST_F(AlarmEvaluatorTest, PtRatioChangesTheNominalOfTheDeviationLevels) {
  SYSPARAM sys{};
  m_Store.GetSysParam(&sys);
  CMessageHub::GetInstance().NotifyValue(MSGID_PTRATIO, static_cast<float>(2 * sys.PtRatio));
  Evaluate();
  const AlarmLimits& l = m_Eval.Limits();
  EXPECT_FLOAT_EQ(l.nominalU, static_cast<float>(2 * sys.PtRatio * sys.StandVol));
  EXPECT_FLOAT_EQ(l.devUp, 107.0f * l.nominalU / 100.0f);
}

TEST_F(AlarmEvaluatorTest, ReloadSwitchesLampsBackToNormal) {
  Set(mr::VoltThd(0), 6.0f);
  Evaluate();
  ASSERT_TRUE(Lamp(3));
  CMessageHub::GetInstance().NotifyKeyed(MSGID_ALARM_RELOAD, CAlarmEvaluator::kListenerKey);
  EXPECT_FALSE(Lamp(3));
  EXPECT_TRUE(Lamp(0));
  EXPECT_TRUE(m_Eval.State(kAlarmThd).active);
}

// Phases a wiring does not measure count as within the limits, so deviation and flicker
// alarms end; the unbalance check is left out.
TEST_F(AlarmEvaluatorTest, SinglePhaseWiringEndsDeviationAndFlickerAlarms) {
  m_Wiring.InitMode(1, 1);
  Healthy();
  Evaluate();  // the wiring change: alarms reset, nothing evaluated
  m_Queue.records.clear();
  for (uint32_t p = 1; p < 3; ++p) {
    Set(mr::kVoltRms + p, 0.0f);
    Set(mr::kPst + p, 9.0f);
  }
  Set(mr::kVoltUnbalance, 50.0f);
  Set(mr::kVoltRms, m_Un * 1.1f);
  Set(mr::kPst, 2.0f);
  Evaluate();
  Set(mr::kVoltRms, m_Un);
  Set(mr::kPst, 0.3f);
  Evaluate();
  EXPECT_EQ(Log(Of({3, 4, 5, 6, 7})), (std::vector<int>{31, 51, 30, 50}));
  EXPECT_FALSE(Lamp(2));
  EXPECT_FALSE(Lamp(4));
  EXPECT_FALSE(Lamp(5));
}

TEST(AlarmEventTypeTest, KindsMapToEventTypes) {
  const std::pair<int32_t, int32_t> cases[] = {{1, 11},  {3, 7},   {5, 3},   {6, 4},  {7, 5},   {8, 6},  {9, 13},
                                               {10, 14}, {15, 15}, {21, 21}, {2, -1}, {14, -1}, {22, -1}};
  for (const auto& [kind, type] : cases) EXPECT_EQ(AlarmEventType(kind), type) << kind;
}

}  // namespace
