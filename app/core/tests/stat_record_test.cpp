#include <gtest/gtest.h>

#include <vector>

#include "core/stat_record.h"

namespace {

TEST(StatRecordTest, DeviationUsesThePrimaryNominalOfTheWiringKind) {
  // 10 kV network, PT ratio 100: StandVol 57.74 V secondary phase value in a wye wiring.
  EXPECT_NEAR(NominalLineVoltage(57.74, 100, false), 57.74 * 100 * 1.732, 1e-3);
  // Line-voltage wirings store StandVol as a line value already.
  EXPECT_NEAR(NominalLineVoltage(100.0, 100, true), 10000.0, 1e-9);

  const float line[3] = {10001.0f, 9900.0f, 10000.0f};
  const harmonic_analyzer* none[3] = {nullptr, nullptr, nullptr};
  StatRecord r;
  FillStatRecord(none, line, NominalLineVoltage(100.0, 100, true), &r);
  EXPECT_NEAR(r[0], 0.01f, 1e-5);
  EXPECT_NEAR(r[1], -1.0f, 1e-5);
  EXPECT_EQ(r[2], 0.0f);
}

TEST(StatRecordTest, AnalyserValuesLandAtTheirIndexes) {
  std::vector<float> harmonic(51), ratio(51), inter(51);
  for (int k = 0; k < 51; ++k) {
    harmonic[k] = 1000.0f - k;
    ratio[k] = 100.0f + k;
    inter[k] = 0.5f * k;
  }
  harmonic_analyzer a{};
  a.thd = 3.5f;
  a.even_distortion = 1.25f;
  a.odd_distortion = 2.75f;
  a.harmonic_count = 51;
  a.harmonic = harmonic.data();
  a.harmonic_ratio = ratio.data();
  a.interharmonic_count = 51;
  a.interharmonic_ratio = inter.data();
  const harmonic_analyzer* analyzers[3] = {nullptr, &a, nullptr};
  const float line[3] = {0, 0, 0};
  StatRecord r;
  FillStatRecord(analyzers, line, 0.0, &r);
  EXPECT_EQ(r[4], 1000.0f);
  EXPECT_EQ(r[7], 3.5f);
  EXPECT_EQ(r[10], 1.25f);
  EXPECT_EQ(r[13], 2.75f);
  EXPECT_EQ(r[15 + 49], 101.0f);       // order 2 of L2
  EXPECT_EQ(r[15 + 49 + 48], 149.0f);  // order 50 of L2
  EXPECT_EQ(r[162 + 50], 0.0f);        // first interharmonic of L2
  EXPECT_EQ(r[162 + 50 + 49], 24.5f);
  EXPECT_EQ(r[3], 0.0f);  // L1 without analyser
  EXPECT_EQ(r[1], 0.0f);  // no nominal: no deviation
}

}  // namespace
