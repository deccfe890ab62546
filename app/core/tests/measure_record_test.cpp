#include "records/measure_record.h"
#include "core/stat_ready_mask.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(MeasureRecord, PositionsTheCoreReads) {
  EXPECT_EQ(mr::CurHarm(2, 50), 168u + 100 + 49);
  EXPECT_EQ(mr::VoltThd(1), 1521u);
  EXPECT_EQ(mr::VoltHarmContent(0, 1), 1471u);
  EXPECT_EQ(mr::CurThd(2), 1725u);
  EXPECT_EQ(mr::Power(3, 2), 1450u);
  EXPECT_EQ(mr::PowerFactor(3), 1454u);
  EXPECT_EQ(mr::StatGroup(1), 9863u);
  EXPECT_EQ(mr::StatReady(6), 17034u);
  EXPECT_EQ(mr::kStatReadyGate6, mr::StatGroup(1) + 1767);
  EXPECT_EQ(mr::VoltInterContent(2, 49), 1932u);
  EXPECT_EQ(mr::HarmPower(2, 50), 2232u);
}

TEST(MeasureRecord, StatisticsMaskTakesEachReadyWordAndGatesTheLastTwo) {
  struct Case {
    uint32_t readyBits;
    float gate6, gate7;
    uint32_t mask;
  };
  const Case cases[] = {
      {0x00, 0, 0, 0x00},       {0x7F, 0, 0, 0x7F},        {0x21, -0.5F, 0, 0x01},  // sixth word set, its gate -0.5
      {0x60, 0, -0.001F, 0x20}, {0x40, 0, -0.0009F, 0x40},
  };
  for (const Case& c : cases) {
    auto record = std::make_unique<MeasureRecord>();
    for (uint32_t k = 0; k < 7; ++k) record->words[mr::StatReady(k)] = (c.readyBits >> k) & 1u ? 5u : 0u;
    record->SetFloat(mr::kStatReadyGate6, c.gate6);
    record->SetFloat(mr::kStatReadyGate7, c.gate7);
    EXPECT_EQ(GetStatReadyMask(*record), c.mask) << c.readyBits;
  }
}

}  // namespace
