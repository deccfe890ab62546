#include "foundation/param_setter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <latch>
#include <thread>
#include <map>
#include <memory>
#include <vector>

#include "ce/system.h"
#include "foundation/ini_file.h"
#include "network_test_util.h"
#include "foundation/register_map.h"
#include "remote_param_cases.h"
#include "temp_device_dir.h"

namespace {

using namespace kxtest;

TEST(RemoteParamTest, AcceptedSetsStorePostAndResend) {
  for (const RemoteCase& c : RemoteSetCases()) {
    SCOPED_TRACE(c.what);
    ParamWorld w;
    CParamSetter setter = w.Setter();
    EXPECT_EQ(SetRemoteParam(setter, &w.m_Store, c.id, c.floatValue, c.intValue), 1);
    EXPECT_EQ(w.m_Recorder.m_Posts, c.posts);
    EXPECT_EQ(c.field(w), c.stored);
    ASSERT_EQ(w.m_Dsp.m_Sent.size(), c.dsp ? 1u : 0u);
    if (c.dsp) {
      const SYSPARAM sys = w.Sys();
      const DspSysValues& v = w.m_Dsp.m_Sent[0];
      EXPECT_EQ(v.ptRatio, F(sys.PtRatio));
      EXPECT_EQ(v.ctRatio, 120.0f);
      EXPECT_EQ(v.pt, 20.0f);
      EXPECT_EQ(v.ct, 2.0f);
      EXPECT_EQ(v.volRms, F(sys.StandVol));
      EXPECT_EQ(v.curRms, 5.0f);
      EXPECT_EQ(v.statInterval, 180u);
      EXPECT_EQ(v.pt_n, 100.0f);
      EXPECT_EQ(v.ct_n, 120.0f);
      EXPECT_EQ(v.enableExtZeroComponent, 0u);
      EXPECT_EQ(sys.VolClass, 2);  // the volts the remote record carries, back as the class
      EXPECT_EQ(sys.minVA, 100.0);
      EXPECT_EQ(w.m_Protocol.m_Refreshes, 1);
    }
  }
}

TEST(RemoteParamTest, RefusedValuesChangeNothing) {
  struct Refused {
    const char* what;
    int32_t id;
    float floatValue;
    int32_t intValue;
  };
  const Refused cases[] = {
      {"NaN ratio", 0, NAN, 0},
      {"infinite ratio", 0, INFINITY, 0},
      {"zero ratio", 0, 0, 0},
      {"ratio above screen", 0, 10000, 0},
      {"zero nominal voltage", 2, 0, 0},
      {"nominal voltage above screen", 2, 231, 0},
      {"negative limit", 3, -1, 0},
      {"NaN limit", 6, NAN, 0},
      {"FlucLmt", 5, 1, 0},
      {"RmsVUpLmt", 110, 6000, 0},
      {"RmsADifLmt", 115, 0.2f, 0},
      {"harmonic below", 7, 0.0009f, 0},
      {"harmonic above", 56, 100.002f, 0},
      {"harmonic NaN", 104, NAN, 0},
      {"frequency below screen", 107, 49, 0},
      {"dip above screen", 116, 95, 0},
      {"PstTmms below", 120, 0, 1},
      {"PreTmms above", 119, 0, 11},
      {"PreTmms negative", 119, 0, -5},
      {"id above map", 121, 1, 1},
      {"negative id", -1, 1, 1},
      {"far id", 100000, 1, 1},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    ParamWorld w;
    const std::string before = w.StoredFiles();
    const SYSPARAM sys = w.Sys();
    CParamSetter setter = w.Setter();
    EXPECT_EQ(SetRemoteParam(setter, &w.m_Store, c.id, c.floatValue, c.intValue), 0);
    EXPECT_TRUE(w.m_Recorder.m_Posts.empty());
    EXPECT_TRUE(w.m_Dsp.m_Sent.empty());
    EXPECT_EQ(w.StoredFiles(), before);
    EXPECT_EQ(w.Sys().PtRatio, sys.PtRatio);
  }
}

TEST(RemoteParamTest, RegisterMapRowsReachTheirFields) {
  for (int32_t id = 0; id < kRegisterCount; ++id) EXPECT_EQ(g_RegisterMap[id].id, id);
  EXPECT_EQ(g_RegisterMap[7].kind, kRegHarmVolt);
  EXPECT_EQ(g_RegisterMap[55].offset, 4 * 48);
  EXPECT_EQ(g_RegisterMap[56].kind, kRegHarmCur);
  EXPECT_EQ(g_RegisterMap[104].offset, 4 * 48);
  EXPECT_EQ(g_RegisterMap[119].offset, static_cast<int32_t>(offsetof(SYSPARAM, PreTmms)));
  EXPECT_EQ(g_RegisterMap[120].type, kRegInt);
  EXPECT_EQ(g_RegisterMap[5].offset, static_cast<int32_t>(offsetof(ALARM_PARAM, FlucLmt)));
  for (const RegisterMapEntry& row : g_RegisterMap) EXPECT_NE(row.kind, kRegWiringCode);
}

// Group values written remotely: the record value (group value plus the deviation base) must
// lie in the screen's range.
TEST(RemoteParamTest, GroupValuesAreCheckedByKey) {
  struct GroupCase {
    const char* key;
    float value;
    int expected;
  };
  const GroupCase cases[] = {
      {"PtRatio", 100, 1},     {"PtRatio", 0, 0},     {"StandVol", NAN, 0},  {"HzDevUpLmt", 0.2f, 1},
      {"HzDevUpLmt", 0.6f, 0}, {"VDevLoLmt", -10, 1}, {"VDevLoLmt", -11, 0}, {"H2VLmt", 4, 1},
      {"H50ALmt", 100.5f, 0},  {"VolClass", 6, 1},    {"VolClass", 2.5f, 0}, {"VolClass", 7, 0},
      {"NomVoltage", 0, 0},    {"NomVoltage", 10, 1}, {"FlucLmt", 4, 1},     {"RmsVUpLmt", INFINITY, 0},
      {"NoSuchKey", 1, 0},     {"PreTmms", 110, 0},   {"PstTmms", 40, 1},    {"PstTmms", 10, 0},
  };
  for (const GroupCase& c : cases)
    EXPECT_EQ(CheckRemoteGroupValue(c.key, c.value), c.expected) << c.key << " " << c.value;
}

class ParamSetterTest : public ::testing::Test {
 protected:
  TempDeviceDir m_Device;
  ParamWorld m_World;
  CParamSetter m_Setter = m_World.Setter();
  std::vector<Post>& Posts() { return m_World.m_Recorder.m_Posts; }
};

TEST_F(ParamSetterTest, RemoteVoltageClassTakesIndexOrVolts) {
  SYSPARAM p = m_World.Sys();
  struct {
    int32_t incoming;
    int32_t stored;
  } cases[] = {{3, 3}, {35000, 3}, {380, 0}, {12345, 0}, {-1, 0}};
  for (const auto& c : cases) {
    p.VolClass = c.incoming;
    EXPECT_EQ(m_Setter.RemoteSetParam(p), 1);
    EXPECT_EQ(m_World.Sys().VolClass, c.stored) << c.incoming;
  }
  EXPECT_EQ(m_World.Sys().minVA, 10.0);  // class 0: reference capacity 10 MVA
}

// Listeners of the ratio see the unit scale of the new ratio.
TEST_F(ParamSetterTest, UnitScaleFollowsRemoteRatio) {
  class ScaleProbe : public CMessageListener {
   public:
    explicit ScaleProbe(CParamMgr& store) : m_Store(store) {}
    void OnValueChanged(int32_t, float) override { m_KiloVolt = m_Store.GetUnitScale()->IsKiloVolt(); }
    CParamMgr& m_Store;
    int32_t m_KiloVolt = -1;
  } probe(m_World.m_Store);
  m_World.m_Hub.Register(MSGID_PTRATIO, &probe);
  EXPECT_EQ(m_World.m_Store.GetUnitScale()->IsKiloVolt(), 0);  // 57.74 V x 100
  EXPECT_EQ(SetRemoteParam(m_Setter, &m_World.m_Store, 0, 200, 0), 1);
  EXPECT_EQ(probe.m_KiloVolt, 1);
  m_World.m_Hub.Unregister(MSGID_PTRATIO, &probe);
}

TEST_F(ParamSetterTest, HelpersCompareAndConvert) {
  EXPECT_EQ(CParamSetter::IsNearlyEqual(1.0f, 1.0008f, CParamSetter::kTolerance), 1);
  EXPECT_EQ(CParamSetter::IsNearlyEqual(1.0f, 1.001f, CParamSetter::kTolerance), 0);
  EXPECT_EQ(CParamSetter::VolClassToVolt(2), 10000);
  EXPECT_EQ(CParamSetter::VolClassToVolt(7), -1);
  EXPECT_EQ(CParamSetter::VolClassCheck(6), 6);
  EXPECT_EQ(CParamSetter::VolClassCheck(-1), -1);
  EXPECT_EQ(CParamSetter::VoltToVolClass(220000), 6);
}

// Settings page test double: edit fields by field number.
class TestEdit : public IPQEdit {
 public:
  TestEdit(int32_t mode, float value) : m_Mode(mode), m_Value(value) {}
  int32_t GetMode() const override { return m_Mode; }
  int32_t GetIntValue() const override { return static_cast<int32_t>(m_Value); }
  float GetFloatValue() const override { return m_Value; }
  int32_t m_Mode;
  float m_Value;
};

class TestPage : public ISettingsPage {
 public:
  TestPage& Float(int field, float v) {
    m_Edits[field] = std::make_unique<TestEdit>(1, v);
    return *this;
  }
  TestPage& Int(int field, int32_t v) {
    m_Edits[field] = std::make_unique<TestEdit>(0, static_cast<float>(v));
    return *this;
  }
  const IPQEdit* GetEdit(int field) const override {
    auto it = m_Edits.find(field);
    return it == m_Edits.end() ? nullptr : it->second.get();
  }
  std::map<int, std::unique_ptr<TestEdit>> m_Edits;
};

class TestCombo : public IComboBoxExtend {
 public:
  explicit TestCombo(int32_t sel) : m_Sel(sel) {}
  int32_t GetCurSel() const override { return m_Sel; }
  int32_t m_Sel;
};

TestPage ShippedSysPage() {
  TestPage page;
  page.Float(kSysPtRatio, 100)
      .Float(kSysCtRatio, 120)
      .Float(kSysPtN, 100)
      .Float(kSysCtN, 120)
      .Float(kSysStandVol, 57.74f)
      .Float(kSysI, 5)
      .Int(kSysST, 3)
      .Int(kSysStoreT, 1)
      .Float(kSysMinVA, 100);
  return page;
}

TEST_F(ParamSetterTest, EditReadersFollowTheMode) {
  float f = -1;
  int32_t i = -1;
  GetEditFloat(TestEdit(0, 7), &f);
  GetEditInt(TestEdit(1, -3.7f), &i);
  EXPECT_EQ(f, 7.0f);
  EXPECT_EQ(i, -3);
  GetEditFloat(TestEdit(2, 9), &f);
  GetEditInt(TestEdit(2, 9), &i);
  EXPECT_EQ(f, 7.0f);
  EXPECT_EQ(i, -3);
  GetEditInt(TestEdit(1, 1e20f), &i);
  EXPECT_EQ(i, INT32_MAX);
}

TEST_F(ParamSetterTest, UnchangedPagesPostAndStoreNothing) {
  const std::string before = m_World.StoredFiles();
  TestCombo volClass(2), zero(0);
  EXPECT_EQ(m_Setter.SetSysParamFromPage(ShippedSysPage(), &volClass, &zero), 0);
  TestPage limits;
  limits.Float(kLmHzDevLo, 49.8f).Float(kLmHzDevUp, 50.2f).Float(kLmPst, 1.0f);
  EXPECT_EQ(m_Setter.SetLimitPageParam(limits), 1);
  EXPECT_TRUE(Posts().empty());
  EXPECT_EQ(m_World.StoredFiles(), before);
  EXPECT_TRUE(m_World.m_Dsp.m_Sent.empty());
}

TEST_F(ParamSetterTest, MeasurementPointPagePostsChangedFieldsAndResends) {
  TestPage page = ShippedSysPage();
  page.Float(kSysCtRatio, 150).Float(kSysPtN, 100.0005f).Int(kSysST, 5).Float(kSysMinVA, 250);
  TestCombo volClass(3), zero(1);
  EXPECT_EQ(m_Setter.SetSysParamFromPage(page, &volClass, &zero), 1);
  EXPECT_EQ(Posts(), (std::vector<Post>{{MSGID_CTRATIO, 'V', 150}, {MSGID_ST, 'N', 5}}));
  const SYSPARAM sys = m_World.Sys();
  EXPECT_EQ(sys.CtRatio, 150);
  EXPECT_EQ(sys.pt_n, 100);  // within the tolerance
  EXPECT_EQ(sys.ST, 5);
  EXPECT_EQ(sys.VolClass, 3);
  EXPECT_EQ(sys.enableExtZeroComponent, 1);
  EXPECT_EQ(sys.minVA, 250);
  ASSERT_EQ(m_World.m_Dsp.m_Sent.size(), 1u);
  EXPECT_EQ(m_World.m_Dsp.m_Sent[0].ctRatio, 150.0f);
  EXPECT_EQ(m_World.m_Dsp.m_Sent[0].statInterval, 300u);
  EXPECT_EQ(m_World.m_Dsp.m_Sent[0].enableExtZeroComponent, 1u);
}

TEST_F(ParamSetterTest, TransientPageStoresFixedInforAlways) {
  TestPage page;
  page.Float(kTrSwlStrVal, 110).Float(kTrDipStrVal, 85).Float(kTrEleOver, 150).Int(kTrPstTmms, 4).Int(kTrPreTmms, 8);
  EXPECT_EQ(m_Setter.SetTransientPageParam(page), 1);
  EXPECT_EQ(Posts(),
            (std::vector<Post>{{MSGID_DIPSTRVAL, 'V', 85}, {MSGID_ELEOVER, 'V', 150}, {MSGID_PRETMMS, 'N', 8}}));
  EXPECT_EQ(m_World.Fix().eleOver, 150);
  EXPECT_EQ(m_World.Sys().PreTmms, 8);
}

TEST_F(ParamSetterTest, LimitPagePostsFrequencyThenAlarmInOrder) {
  TestPage page;
  page.Float(kLmHzDevUp, 50.4f)
      .Float(kLmPlt, 0.5f)
      .Float(kLmOverCur, 130)
      .Int(kLmLongIntr, 4)
      .Float(kLmVDevLo, 92)
      .Float(kLmThdV, 6);
  EXPECT_EQ(m_Setter.SetLimitPageParam(page), 1);
  EXPECT_EQ(Posts(), (std::vector<Post>{{MSGID_HZDEVUPLMT, 'V', 50.4f},
                                        {MSGID_THDVLMT, 'V', 6},
                                        {MSGID_PLTLMT, 'V', 0.5f},
                                        {MSGID_OVERCUR, 'V', 130},
                                        {MSGID_LONGINTR, 'N', 4},
                                        {MSGID_VDEVLOLMT, 'V', 92}}));
  EXPECT_EQ(m_World.Fix().HzDevUpLmt, F(50.4));
  EXPECT_EQ(m_World.Alarm().longInterruptTime, 4);
  EXPECT_EQ(m_World.Alarm().VDevLoLmt, 92);
}

bool RefusingWriter(const std::string&, const void*, size_t) { return false; }

TEST_F(ParamSetterTest, TransientAndLimitPagesReportAFailedStore) {
  TestPage transient;
  transient.Float(kTrSwlStrVal, 120)
      .Float(kTrDipStrVal, 90)
      .Float(kTrIntrStrVal, 10)
      .Float(kTrEleOver, 120)
      .Int(kTrPstTmms, 37)
      .Int(kTrPreTmms, 5);
  TestPage limits;
  limits.Float(kLmHzDevLo, 49.8f).Float(kLmHzDevUp, 50.3f).Float(kLmPst, 1.0f);
  CIniFile::FileWriter old = CIniFile::SetFileWriter(&RefusingWriter);
  const int32_t transientResult = m_Setter.SetTransientPageParam(transient);
  const int32_t limitResult = m_Setter.SetLimitPageParam(limits);
  TestPage unchangedLimits;
  unchangedLimits.Float(kLmHzDevLo, 49.8f).Float(kLmHzDevUp, 50.3f).Float(kLmPst, 1.0f);
  const int32_t unchangedResult = m_Setter.SetLimitPageParam(unchangedLimits);
  CIniFile::SetFileWriter(old);
  EXPECT_EQ(transientResult, 0);
  EXPECT_EQ(limitResult, 0);
  EXPECT_EQ(unchangedResult, 1);  // nothing left to store
}

TEST_F(ParamSetterTest, HarmonicControlKeepsHigherOrders) {
  class Ctrl : public IHarmCurCtrl {
    void GetValues(float v[kValueCount]) const override {
      for (int i = 0; i < kValueCount; ++i) v[i] = 1.0f + i;
    }
  } ctrl;
  HARMLIMIT before;
  m_World.m_Store.GetHarmCurLimit(&before);
  EXPECT_EQ(m_Setter.SetHarmCurLimitFromCtrl(ctrl), 1);
  HARMLIMIT after;
  m_World.m_Store.GetHarmCurLimit(&after);
  EXPECT_EQ(after.Limit[0], 1.0f);
  EXPECT_EQ(after.Limit[23], 24.0f);
  EXPECT_EQ(after.Limit[24], before.Limit[24]);
  EXPECT_EQ(Posts(), (std::vector<Post>{{MSGID_HARMCURLMT, 'N', 0}}));
}

TEST_F(ParamSetterTest, WiringCodes) {
  EXPECT_EQ(m_Setter.SetWiringCode(42), 1);
  EXPECT_EQ(m_Setter.SetWiringCode(41), 0);
  EXPECT_EQ(m_Setter.SetWiringCode(33), 1);
  EXPECT_EQ(m_World.m_Wiring.m_Calls, (std::vector<std::pair<int32_t, int32_t>>{{4, 1}, {3, 3}}));
  EXPECT_EQ(Posts(), (std::vector<Post>{{MSGID_WIRECODE_CHANGED, 'N', 41}, {MSGID_WIRECODE_CHANGED, 'N', 33}}));
  EXPECT_EQ(m_World.m_Protocol.m_Refreshes, 2);
  ParamApplyPorts noWiring{&m_World.m_Dsp, &m_World.m_Protocol, nullptr};
  CParamSetter alone(ParamSetterContext{&m_World.m_Store, &m_World.m_Hub, &noWiring});
  EXPECT_EQ(alone.SetWiringCode(31), 0);
}

TEST_F(ParamSetterTest, TextsAndReload) {
  EXPECT_EQ(m_Setter.SetMonitorName("KX420-东区"), 1);
  std::string name;
  EXPECT_EQ(m_World.m_Store.GetString("SysInfor", "monitorName", &name), 1);
  EXPECT_EQ(name, "KX420-东区");
  EXPECT_EQ(m_Setter.SetMonitorName("a\r\n[LAN1]"), 0);
  EXPECT_EQ(m_Setter.SetServerIp("192.168.1.5"), 1);
  EXPECT_EQ(m_Setter.NotifyAlarmReload(), 1);
  EXPECT_EQ(Posts(), (std::vector<Post>{{MSGID_SERVERIP_CHANGED, 'N', 1}, {MSGID_ALARM_RELOAD, 'N', 0}}));
}

class NetworkParamTest : public ParamSetterTest {
 protected:
  void SetUp() override {
    kxtest::InstallAdapter({"DM9CE1", "192.168.1.100", "255.255.255.0", "192.168.1.1", "00-1A-2B-3C-4D-01"});
    kxtest::InstallAdapter({"DM9CE2", "192.168.2.100", "255.255.255.0", "192.168.2.1", "00-1A-2B-3C-4D-02"});
  }
};

TEST_F(NetworkParamTest, SetsAddressesOfOneAdapter) {
  EXPECT_EQ(m_Setter.SetNetworkParam(1, 0, "192.168.2.100"), 0);  // LAN2's address
  EXPECT_EQ(m_Setter.SetNetworkParam(1, 0, "192.168.1.0"), 0);
  EXPECT_EQ(m_Setter.SetNetworkParam(3, 0, "192.168.1.7"), 0);
  EXPECT_TRUE(Posts().empty());
  EXPECT_EQ(kxtest::RebindLog(), "");

  EXPECT_EQ(m_Setter.SetNetworkParam(1, 1, "255.255.0.0"), 1);
  EXPECT_EQ(m_Setter.SetNetworkParam(2, 2, "192.168.1.1"), 1);  // LAN1's gateway is allowed
  EXPECT_EQ(m_Setter.SetNetworkParam(1, 0, "192.168.1.7"), 1);
  EXPECT_EQ(Posts(), std::vector<Post>(3, Post{MSGID_NETCFG_CHANGED, 'N', 1}));
  EXPECT_EQ(kxtest::RebindLog(), "DM9CE1\nDM9CE2\nDM9CE1\n");
  ADAPTERIPINFO lan1, lan2;
  ASSERT_EQ(m_Setter.GetAdapterSettings(&lan1, &lan2), 1);
  EXPECT_EQ(AdapterText(lan1.SubnetMask), "255.255.0.0");
  EXPECT_EQ(AdapterText(lan1.IpAddress), "192.168.1.7");
  EXPECT_EQ(AdapterText(lan2.DefaultGateway), "192.168.1.1");
}

// The screen and the protocol thread set one address on both adapters at once: the check
// against the other adapter and the write are one step, so only one of them succeeds.
TEST_F(NetworkParamTest, ConcurrentSetsNeverGiveBothAdaptersOneAddress) {
  CMessageHub quietHub;
  const ParamSetterContext context{&m_World.m_Store, &quietHub, &m_World.m_Ports};
  for (int round = 0; round < 8; ++round) {
    const std::string address = "192.168.3." + std::to_string(10 + round);
    int32_t results[2] = {-1, -1};
    std::latch start(2);
    std::vector<std::thread> threads;
    for (int adapter = 1; adapter <= 2; ++adapter) {
      threads.emplace_back([&, adapter] {
        CParamSetter setter(context);
        start.arrive_and_wait();
        results[adapter - 1] = setter.SetNetworkParam(adapter, 0, address);
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(results[0] + results[1], 1) << address;
    ADAPTERIPINFO lan1, lan2;
    ASSERT_EQ(m_Setter.GetAdapterSettings(&lan1, &lan2), 1);
    EXPECT_NE(AdapterText(lan1.IpAddress), AdapterText(lan2.IpAddress));
  }
}

TEST_F(NetworkParamTest, PublishesAdapterIdentity) {
  EXPECT_EQ(m_Setter.PublishDeviceInfo(1), 1);
  EXPECT_EQ(m_World.m_Protocol.m_Identity,
            (std::map<int32_t, std::string>{
                {10, "192.168.1.100"}, {11, "00-1A-2B-3C-4D-01"}, {12, "192.168.2.100"}, {13, "00-1A-2B-3C-4D-02"}}));
  EXPECT_EQ(m_Setter.PublishDeviceInfo(3), 1);
  EXPECT_EQ(m_Setter.PublishDeviceInfo(2), 1);
  EXPECT_EQ(m_World.m_Protocol.m_Refreshes, 1);
}

TEST(RebootTest, EndsTheProcessWithTheRebootStatus) {
  EXPECT_EXIT(RebootDevice(), ::testing::ExitedWithCode(ce::kRebootExitStatus), "");
}

}  // namespace
