#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "core/detection_params.h"
#include "foundation/param_mgr.h"
#include "foundation/setting_group_mgr.h"
#include "temp_folder.h"

namespace {

TEST(DetectionParamsTest, TriggerLengthRanges) {
  const struct {
    int32_t id, value, pre, post, cap;
  } cases[] = {
      {MSGID_PRETMMS, 25, 4, 4, 205},  {MSGID_PRETMMS, 20, 40, 4, 241},   {MSGID_PRETMMS, 2, 4, 4, 205},
      {MSGID_PRETMMS, 1, 4, 4, 205},   {MSGID_PRETMMS, 3, 6, 4, 207},     {MSGID_PSTTMMS, 1, 4, 4, 205},
      {MSGID_PSTTMMS, 101, 4, 4, 205}, {MSGID_PSTTMMS, 100, 4, 200, 205}, {MSGID_PSTTMMS, 2, 4, 4, 205},
      {MSGID_PSTTMMS, 7, 4, 14, 205},
  };
  for (const auto& c : cases) {
    CDetectionParamSet set;
    set.OnMessage(c.id, c.value);
    ASSERT_TRUE(set.ApplyPending());
    EXPECT_EQ(set.Working().pre, c.pre) << c.id << " " << c.value;
    EXPECT_EQ(set.Working().post, c.post) << c.id << " " << c.value;
    EXPECT_EQ(set.Working().cap, c.cap) << c.id << " " << c.value;
  }
}

TEST(DetectionParamsTest, ChangesReachTheWorkingSetOnlyWhenApplied) {
  CDetectionParamSet set;
  float scales[4] = {};
  set.SetScaleHook([&](float pt, float ct, float ptN, float ctN) {
    scales[0] = pt;
    scales[1] = ct;
    scales[2] = ptN;
    scales[3] = ctN;
  });
  set.OnValueChanged(MSGID_PTRATIO, 100.0f);
  set.OnValueChanged(MSGID_CT_N, 3.0f);
  set.OnValueChanged(MSGID_STANDVOL, 57.7f);
  set.OnValueChanged(MSGID_DIPSTRVAL, 90.0f);
  set.OnValueChanged(MSGID_PT, 20.0f);
  EXPECT_EQ(scales[0], 100.0f);
  EXPECT_EQ(scales[3], 3.0f);
  EXPECT_EQ(set.Working().nominalU, 0.0f);
  ASSERT_TRUE(set.ApplyPending());
  EXPECT_FLOAT_EQ(set.Working().nominalU, 5770.0f);
  EXPECT_FLOAT_EQ(set.Working().dip, 0.9f);
  EXPECT_FLOAT_EQ(set.Working().voltLsb, 20.0f * 20.0f / 65536.0f);
  EXPECT_FALSE(set.ApplyPending());

  set.OnValueChanged(MSGID_OVERCUR, 1.0f);  // flag only
  EXPECT_TRUE(set.ApplyPending());
  EXPECT_FALSE(set.TakeWiringChanged());
  set.OnMessage(MSGID_WIRING_CHANGED, 4);
  EXPECT_TRUE(set.TakeWiringChanged());
  EXPECT_FALSE(set.TakeWiringChanged());
}

// A pass that clears the flag always takes the values posted before it; the last value posted
// is always applied.
TEST(DetectionParamsTest, ConcurrentPassNeverLosesTheLastValue) {
  CDetectionParamSet set;
  constexpr int kPosts = 20000;
  std::thread poster([&] {
    for (int i = 1; i <= kPosts; ++i) set.OnValueChanged(MSGID_STANDVOL, static_cast<float>(i));
  });
  float last = 0;
  bool ordered = true;
  for (int pass = 0; pass < kPosts; ++pass) {
    if (set.ApplyPending()) {
      ordered &= set.Working().standVol >= last;
      last = set.Working().standVol;
    }
  }
  poster.join();
  set.ApplyPending();
  EXPECT_TRUE(ordered);
  EXPECT_EQ(set.Working().standVol, static_cast<float>(kPosts));
}

TEST(DetectionParamsTest, StartUpLoadFromTheShippedConfiguration) {
  const TempFolder dir("kxparams-");
  std::filesystem::copy(KX_CONFIG_DIR, dir.Path(), std::filesystem::copy_options::recursive);
  CSettingGroupMgr groups;
  CParamMgr store;
  ASSERT_EQ(groups.LoadFrom(dir / "settingroup.ini"), 1);
  ASSERT_EQ(store.InitFrom(dir.Path(), &groups), 1);
  SYSPARAM sys{};
  store.GetSysParam(&sys);

  CDetectionParamSet set;
  ASSERT_EQ(set.LoadFromConfig(store), 1);
  ASSERT_TRUE(set.ApplyPending());
  EXPECT_FLOAT_EQ(set.Working().nominalU, static_cast<float>(sys.StandVol) * static_cast<float>(sys.PtRatio));
  EXPECT_EQ(set.Working().pre, sys.PreTmms >= 2 && sys.PreTmms <= 20 ? 2 * sys.PreTmms : 4);
  EXPECT_GT(set.Working().dip, 0.0f);
  EXPECT_LT(set.Working().dip, 1.0f);
}

}  // namespace
