// The remote single-parameter sets of the parameter apply tests: a configuration store over a
// copy of the shipped configuration with recording test sides, and the table of accepted sets
// with what each posts, stores and resends to the DSP.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "config_test_util.h"
#include "foundation/message_hub.h"
#include "foundation/param_mgr.h"
#include "foundation/param_setter.h"
#include "foundation/setting_group_mgr.h"

namespace kxtest {

// One hub post: V (NotifyValue), N (Notify) or K (NotifyKeyed, seen as N with 0).
struct Post {
  int32_t id;
  char kind;
  float value;
  bool operator==(const Post& o) const { return id == o.id && kind == o.kind && value == o.value; }
};
inline std::ostream& operator<<(std::ostream& os, const Post& p) { return os << p.kind << p.id << "=" << p.value; }

class PostRecorder : public CMessageListener {
 public:
  void OnValueChanged(int32_t id, float value) override { m_Posts.push_back({id, 'V', value}); }
  void OnMessage(int32_t id, int32_t param) override { m_Posts.push_back({id, 'N', static_cast<float>(param)}); }
  std::vector<Post> m_Posts;
};

class TestDsp : public IDspParamSender {
 public:
  void ResendParam(const DspSysValues& v) override { m_Sent.push_back(v); }
  std::vector<DspSysValues> m_Sent;
};

class TestProtocol : public IProtocolPublisher {
 public:
  void NotifyParamChanged() override { ++m_Refreshes; }
  void DistributeIdentityString(int32_t index, const std::string& text) override { m_Identity[index] = text; }
  int m_Refreshes = 0;
  std::map<int32_t, std::string> m_Identity;
};

class TestWiring : public IWiringSetter {
 public:
  int ApplyAndSave(int32_t category, int32_t subType) override {
    m_Calls.push_back({category, subType});
    return 1;
  }
  std::vector<std::pair<int32_t, int32_t>> m_Calls;
};

// A configuration store over a copy of the shipped configuration, a hub whose every id is
// recorded, and test implementations of the DSP, protocol and wiring sides.
class ParamWorld {
 public:
  ParamWorld() {
    CopyShippedConfig(m_Dir.Path());
    EXPECT_EQ(m_Groups.LoadFrom(m_Dir / "settingroup.ini"), 1);
    EXPECT_EQ(m_Store.InitFrom(m_Dir.Path(), &m_Groups), 1);
    m_Recorder.m_ListenerKey = 1;
    for (int32_t id = 0; id <= MSGID_CT_N; ++id) m_Hub.Register(id, &m_Recorder);
    m_Ports = {&m_Dsp, &m_Protocol, &m_Wiring};
  }
  CParamSetter Setter() { return CParamSetter(ParamSetterContext{&m_Store, &m_Hub, &m_Ports}); }
  std::string StoredFiles() const { return ReadBytes(m_Dir / "TKPQCfg.ini") + ReadBytes(m_Dir / "settingroup.ini"); }
  SYSPARAM Sys() const {
    SYSPARAM p;
    m_Store.GetSysParam(&p);
    return p;
  }
  FIXPARAM Fix() const {
    FIXPARAM p;
    m_Store.GetFixParam(&p);
    return p;
  }
  ALARM_PARAM Alarm() const {
    ALARM_PARAM p;
    m_Store.GetAlarmParam(&p);
    return p;
  }

  TempFolder m_Dir;
  CSettingGroupMgr m_Groups;
  CParamMgr m_Store;
  CMessageHub m_Hub;
  PostRecorder m_Recorder;
  TestDsp m_Dsp;
  TestProtocol m_Protocol;
  TestWiring m_Wiring;
  ParamApplyPorts m_Ports;
};

// Posts of the merge of a remote SysInfor record over the shipped values.
inline std::vector<Post> MergePosts(float ptRatio, float standVol) {
  return {{MSGID_PTRATIO, 'V', ptRatio},   {MSGID_CTRATIO, 'V', 120}, {MSGID_PT, 'V', 20}, {MSGID_CT, 'V', 2},
          {MSGID_STANDVOL, 'V', standVol}, {MSGID_NOMCUR, 'V', 5},    {MSGID_ST, 'N', 3},  {MSGID_STORET, 'N', 1}};
}
inline std::vector<Post> operator+(std::vector<Post> a, const std::vector<Post>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline const Post kApplied{MSGID_PARAM_APPLIED, 'V', 9.0f};
// Posts of a remote FixedInfor set after SetFixParam's own: the frequency limits, the applied
// mark and the three start values again.
inline std::vector<Post> FixTail(float lo, float up, float swl, float dip, float intr) {
  return {{MSGID_HZDEVLOLMT, 'V', lo}, {MSGID_HZDEVUPLMT, 'V', up}, kApplied,
          {MSGID_SWLSTRVAL, 'V', swl}, {MSGID_DIPSTRVAL, 'V', dip}, {MSGID_INTRSTRVAL, 'V', intr}};
}

struct RemoteCase {
  const char* what;
  int32_t id;
  float floatValue;
  int32_t intValue;
  std::vector<Post> posts;
  std::function<double(const ParamWorld&)> field;  // the stored value the set reaches
  double stored;
  bool dsp;  // the DSP packet is resent
};

inline float F(double v) { return static_cast<float>(v); }
inline double HarmV(const ParamWorld& w, int k) {
  HARMLIMIT h;
  w.m_Store.GetHarmVoltLimit(&h);
  return h.Limit[k];
}
inline double HarmA(const ParamWorld& w, int k) {
  HARMLIMIT h;
  w.m_Store.GetHarmCurLimit(&h);
  return h.Limit[k];
}

// Accepted remote sets, from the shipped configuration.
inline const std::vector<RemoteCase>& RemoteSetCases() {
  static const std::vector<RemoteCase> cases = {
      {"PtRatio", 0, 200, 0, MergePosts(200, F(57.74)) + std::vector<Post>{kApplied},
       [](const ParamWorld& w) { return w.Sys().PtRatio; }, 200, true},
      {"PtRatio unchanged", 0, 100, 0, MergePosts(100, F(57.74)) + std::vector<Post>{kApplied},
       [](const ParamWorld& w) { return w.Sys().PtRatio; }, 100, true},
      {"StandVol", 2, 100, 0, MergePosts(100, 100) + std::vector<Post>{kApplied},
       [](const ParamWorld& w) { return w.Sys().StandVol; }, 100, true},
      {"PstTmms", 120, 0, 30, MergePosts(100, F(57.74)) + std::vector<Post>{{MSGID_PSTTMMS, 'N', 30}, kApplied},
       [](const ParamWorld& w) { return w.Sys().PstTmms; }, 30, true},
      {"PreTmms", 119, 0, 5, MergePosts(100, F(57.74)) + std::vector<Post>{{MSGID_PRETMMS, 'N', 5}, kApplied},
       [](const ParamWorld& w) { return w.Sys().PreTmms; }, 5, true},
      {"PstLmt",
       3,
       2.5f,
       0,
       {{MSGID_PSTLMT, 'V', 2.5f}, kApplied},
       [](const ParamWorld& w) { return w.Alarm().PstLmt; },
       2.5,
       false},
      {"PltLmt",
       4,
       0.7f,
       0,
       {{MSGID_PLTLMT, 'V', 0.7f}, kApplied},
       [](const ParamWorld& w) { return w.Alarm().PltLmt; },
       F(0.7),
       false},
      {"ThdVLmt",
       6,
       8,
       0,
       {{MSGID_THDVLMT, 'V', 8}, kApplied},
       [](const ParamWorld& w) { return w.Alarm().ThdVLmt; },
       8,
       false},
      {"VDevUpLmt",
       105,
       105,
       0,
       {{MSGID_VDEVUPLMT, 'V', 105}, kApplied},
       [](const ParamWorld& w) { return w.Alarm().VDevUpLmt; },
       105,
       false},
      {"VDevLoLmt",
       106,
       95,
       0,
       {{MSGID_VDEVLOLMT, 'V', 95}, kApplied},
       [](const ParamWorld& w) { return w.Alarm().VDevLoLmt; },
       95,
       false},
      {"ImbNgVLmt",
       109,
       5,
       0,
       {{MSGID_IMBNGVLMT, 'V', 5}, kApplied},
       [](const ParamWorld& w) { return w.Alarm().ImbNgVLmt; },
       5,
       false},
      {"HzDevUpLmt", 107, 50.3f, 0, FixTail(49.8f, 50.3f, 110, 90, 10),
       [](const ParamWorld& w) { return w.Fix().HzDevUpLmt; }, F(50.3), false},
      {"HzDevLoLmt", 108, 49.6f, 0, FixTail(49.6f, 50.2f, 110, 90, 10),
       [](const ParamWorld& w) { return w.Fix().HzDevLoLmt; }, F(49.6), false},
      {"DipStrVal", 116, 80, 0, std::vector<Post>{{MSGID_DIPSTRVAL, 'V', 80}} + FixTail(49.8f, 50.2f, 110, 80, 10),
       [](const ParamWorld& w) { return w.Fix().DipStrVal; }, 80, false},
      {"SwlStrVal", 117, 150, 0, std::vector<Post>{{MSGID_SWLSTRVAL, 'V', 150}} + FixTail(49.8f, 50.2f, 150, 90, 10),
       [](const ParamWorld& w) { return w.Fix().SwlStrVal; }, 150, false},
      {"IntrStrVal", 118, 5, 0, std::vector<Post>{{MSGID_INTRSTRVAL, 'V', 5}} + FixTail(49.8f, 50.2f, 110, 90, 5),
       [](const ParamWorld& w) { return w.Fix().IntrStrVal; }, 5, false},
      {"voltage order 2",
       7,
       3.5f,
       0,
       {{MSGID_HARMVOLTLMT, 'N', 0}},
       [](const ParamWorld& w) { return HarmV(w, 0); },
       3.5,
       false},
      {"voltage order 50",
       55,
       1.5f,
       0,
       {{MSGID_HARMVOLTLMT, 'N', 0}},
       [](const ParamWorld& w) { return HarmV(w, 48); },
       1.5,
       false},
      {"current order 2",
       56,
       30,
       0,
       {{MSGID_HARMCURLMT, 'N', 0}, kApplied},
       [](const ParamWorld& w) { return HarmA(w, 0); },
       30,
       false},
      {"current order 50",
       104,
       0.5f,
       0,
       {{MSGID_HARMCURLMT, 'N', 0}, kApplied},
       [](const ParamWorld& w) { return HarmA(w, 48); },
       0.5,
       false},
  };
  return cases;
}

}  // namespace kxtest
