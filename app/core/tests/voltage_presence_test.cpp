#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/voltage_presence.h"

namespace {

class ActionLog : public IPresenceActions {
 public:
  void SetVoltageEventState(int32_t state) override { log += "S" + std::to_string(state); }
  void EnableEventReports(int32_t enable) override { log += "E" + std::to_string(enable); }
  void ResetAlarmsAndLamps() override { log += "R"; }
  std::string log;
};

struct Volts {
  float v[3];
};

constexpr float kLimit = 10.0f;
constexpr Volts kOn{{5770, 5770, 5770}};
constexpr Volts kOff{{0, 0, 0}};

TEST(VoltagePresenceTest, FirstRecordNeverSetsPresence) {
  ActionLog actions;
  CVoltagePresence presence(&actions);
  presence.OnRecord(kOn.v, kLimit, true, false);
  EXPECT_FALSE(presence.IsPresent());
  presence.OnRecord(kOn.v, kLimit, true, false);
  EXPECT_TRUE(presence.IsPresent());
  EXPECT_EQ(actions.log, "S0");
  presence.Clear();
  EXPECT_FALSE(presence.IsPresent());
}

TEST(VoltagePresenceTest, RisingPhaseOrBusyDetectorDoesNotSetPresence) {
  ActionLog actions;
  CVoltagePresence presence(&actions);
  presence.OnRecord(kOff.v, kLimit, true, false);
  presence.OnRecord(kOn.v, kLimit, true, false);  // previous 0: no relative change below 5 %
  EXPECT_FALSE(presence.IsPresent());
  presence.OnRecord(kOn.v, kLimit, false, false);  // a voltage event is in progress
  EXPECT_FALSE(presence.IsPresent());
  const Volts jump{{6500, 5770, 5770}};  // L1 changes 12 %: L2 decides
  presence.OnRecord(jump.v, kLimit, true, false);
  EXPECT_TRUE(presence.IsPresent());
}

// The start-up window: records while communication is started, the reports at the end.
TEST(VoltagePresenceTest, StartUpWindow) {
  const struct {
    std::vector<Volts> records;
    std::string log;
    bool enabled;
  } cases[] = {
      {{kOff, kOff, kOff, kOff}, "E0R", false},
      {{kOff, kOff, kOff, kOff, kOff, kOn}, "E0RE1", true},
      {{kOff, kOn, kOff, kOff, kOff}, "E1", true},
      {{kOn, kOff, kOff, kOff}, "E1", true},
  };
  for (const auto& c : cases) {
    ActionLog actions;
    CVoltagePresence presence(&actions);
    for (const Volts& r : c.records) presence.OnRecord(r.v, kLimit, true, true);
    // Presence notes ("S0") are not part of this table.
    std::string log;
    for (size_t i = 0; i < actions.log.size(); ++i) {
      if (actions.log[i] == 'S') {
        ++i;
        continue;
      }
      log += actions.log[i];
    }
    EXPECT_EQ(log, c.log) << c.records.size();
    EXPECT_EQ(presence.EventReportsEnabled(), c.enabled) << c.records.size();
  }
}

}  // namespace
