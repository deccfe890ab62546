#include "recording/comtrade_cleanup.h"

#include <cstdio>
#include <string>

#include "card_fixture.h"

namespace {

// Event i of n: record number 9 + i, stamped i seconds after midnight, so the record numbers
// sort by name ("10" before "9") unlike the stamps.
std::string EventName(int i) {
  char name[64];
  std::snprintf(name, sizeof name, "KX_LD_%d_20240101_00%02d%02d_000", 9 + i, i / 60, i % 60);
  return name;
}

class ComtradeLimitTest : public CardTest {
 protected:
  const std::string kFolder = "export/COMTRADE/";
  void Events(int n) {
    for (int i = 0; i < n; ++i) {
      const std::string name = EventName(i);
      File(kFolder + name + (i == 1 ? ".dat" : ".DAT"));
      File(kFolder + name + ".CFG");
      File(kFolder + name + ".INF");
      File("COMTRADE_INFO/" + name + ".INF");
    }
  }
};

TEST_F(ComtradeLimitTest, TwoHundredEventsLoseTheOldestStamp) {
  Events(200);
  File(kFolder + "KX_LD_1_20200101_000000_000.CFG");  // no .DAT: no event
  EXPECT_EQ(DeleteOldestComtradeEvents(m_Card + kFolder, 2), 2);
  for (int i : {0, 1}) {
    const std::string name = EventName(i);
    for (const char* ext : {".DAT", ".dat", ".CFG", ".INF"}) EXPECT_FALSE(Exists(kFolder + name + ext));
    EXPECT_FALSE(Exists("COMTRADE_INFO/" + name + ".INF")) << name;
  }
  EXPECT_TRUE(Exists(kFolder + EventName(2) + ".DAT"));
  EXPECT_TRUE(Exists(kFolder + "KX_LD_1_20200101_000000_000.CFG"));
}

TEST_F(ComtradeLimitTest, FewerThanTwoHundredEventsAreKept) {
  Events(199);
  File(kFolder + "KX_LD_1_20200101_000000_000.CFG");
  EXPECT_EQ(DeleteOldestComtradeEvents(m_Card + kFolder, 1), 0);
  EXPECT_TRUE(Exists(kFolder + EventName(0) + ".DAT"));
  EXPECT_EQ(DeleteOldestComtradeEvents(m_Card + "missing/", 1), 0);
}

}  // namespace
