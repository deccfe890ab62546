// Zero-crossing and half-cycle r.m.s. calculators on known sines over consecutive windows, at 50 Hz
// (25600 samples/s, 5120-sample windows), 60 Hz (30720 samples/s, 6144-sample windows; 25600
// samples/s, 5120-sample windows, 426.67 samples a cycle) and 80 Hz (32 half cycles per window, the
// most a device context accepts). The expected values are computed directly from the samples handed
// to the device context.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "calvex.h"

namespace {

constexpr uint32_t kRows = CALVEX_HALF_CYCLE_ROWS;
// Zero crossing of each row's sine (voltages of entries 0-3, then currents) in 256ths of a half cycle.
constexpr uint32_t kCrossing256[kRows] = {0, 37, 128, 200, 5, 64, 255, 100};

struct WindowSetup {
  const char *name;
  float rate;
  uint32_t window;
  uint32_t frequency;
};

class ZeroCrossingTest : public ::testing::TestWithParam<WindowSetup> {
 protected:
  void SetUp() override {
    const WindowSetup &s = GetParam();
    m_Config = {4, 4, s.rate, s.window, 0.02f, 0.001f, "KX310", 50, 50, 50, 35, {0, 0, 0, 0}, s.frequency, m_Table};
    ASSERT_EQ(device_context_init(&m_Context, &m_Config), CALVEX_OK);
    m_N = s.window;
    m_HalfCycle = static_cast<uint32_t>(s.rate) / (2 * s.frequency);
    m_LineHalfCycle = static_cast<double>(s.rate) / (2 * s.frequency);
    for (uint32_t r = 0; r < kRows; ++r) m_Crossing[r] = kCrossing256[r] * m_HalfCycle / 256;
    zero_crossing_calculator_init(&m_Zero);
    zero_crossing_halfrms_calculator_init(&m_Half);
    ASSERT_EQ(zero_crossing_halfrms_calculator_register_zcc(&m_Half, &m_Zero), CALVEX_OK);
    ASSERT_EQ(pq_context_insert_calculator(&m_Context.pq_contexts[0], &m_Half.base), CALVEX_OK);
  }
  void TearDown() override {
    device_context_destroy(&m_Context);
    zero_crossing_halfrms_calculator_destroy(&m_Half);
    zero_crossing_calculator_destroy(&m_Zero);
  }

  static float Scale(uint32_t row) { return row < 4 ? 0.02f : 0.001f; }

  // Window w of the stream: row r is a sine through zero at m_Crossing[r] whose amplitude steps up
  // from window to window.
  void RunWindow(uint32_t w) {
    std::vector<int16_t> v(4 * m_N), i(4 * m_N);
    for (uint32_t r = 0; r < kRows; ++r) {
      int16_t *row = r < 4 ? &v[r * m_N] : &i[(r - 4) * m_N];
      const double amplitude = 8000.0 + 1000.0 * r + 1500.0 * w;
      for (uint32_t k = 0; k < m_N; ++k)
        row[k] = static_cast<int16_t>(
            std::lround(amplitude * std::sin(M_PI * (static_cast<double>(k) - m_Crossing[r]) / m_LineHalfCycle)));
      m_Stream[r].insert(m_Stream[r].end(), row, row + m_N);
    }
    ASSERT_GT(device_context_input(&m_Context, v.data(), 4 * m_N, i.data(), 4 * m_N), 0);
  }

  // The previous window's samples after its last full half cycle and row r's lead-in make one half
  // cycle (always when a window holds whole half cycles).
  bool Joins(uint32_t r) const {
    const uint32_t offset = m_Crossing[r];
    return offset > 0 && (m_N - offset) % m_HalfCycle + offset == m_HalfCycle;
  }

  // r.m.s. of stream samples [first, first + count) of row r, scaled.
  double StreamRms(uint32_t r, int64_t first, uint32_t count) const {
    double sum = 0.0;
    for (uint32_t k = 0; k < count; ++k) {
      const double x = m_Stream[r][first + k];
      sum += x * x;
    }
    return std::sqrt(sum / count) * Scale(r);
  }

  pq_context_definition m_Table[2] = {{{0, 1, 2, 3}, {0, 1, 2, 3}, "4U4I"},
                                      {{CALVEX_DEFINITION_END, 0, 0, 0}, {0, 0, 0, 0}, nullptr}};
  device_context_config m_Config{};
  device_context m_Context{};
  uint32_t m_N = 0;
  uint32_t m_HalfCycle = 0;         // samples per half cycle, truncated
  double m_LineHalfCycle = 0.0;     // samples per half cycle of the line
  uint32_t m_Crossing[kRows] = {};  // zero crossing of each row
  zero_crossing_calculator m_Zero{};
  zero_crossing_halfrms_calculator m_Half{};
  std::vector<int16_t> m_Stream[kRows];
};

TEST_P(ZeroCrossingTest, ZeroCalculatorRunsFirstAndFindsTheCrossings) {
  const pq_context &pq = m_Context.pq_contexts[0];
  ASSERT_EQ(pq.calculator_count, 3u);
  EXPECT_EQ(pq.calculators[0], &m_Zero.base);
  EXPECT_EQ(m_Zero.base.owner, &pq);
  EXPECT_EQ(m_Zero.voltage_fft[2], &m_Context.voltage_fft[2]);
  EXPECT_EQ(m_Zero.current_fft[3], &m_Context.current_fft[3]);
  EXPECT_EQ(m_Half.window_size, m_N);
  EXPECT_FLOAT_EQ(m_Half.voltage_scale[1], 0.02f);
  EXPECT_FLOAT_EQ(m_Half.current_scale[1], 0.001f);

  RunWindow(0);
  for (uint32_t e = 0; e < 4; ++e) {
    EXPECT_EQ(m_Zero.voltage_index[e], m_Crossing[e]) << "voltage " << e;
    EXPECT_EQ(m_Zero.current_index[e], m_Crossing[4 + e]) << "current " << e;
  }
}

TEST_P(ZeroCrossingTest, HalfCyclesJoinAcrossWindowBoundaries) {
  for (uint32_t w = 0; w < 3; ++w) {
    RunWindow(w);
    const int64_t start = static_cast<int64_t>(w) * m_N;
    for (uint32_t r = 0; r < kRows; ++r) {
      SCOPED_TRACE(testing::Message() << "window " << w << " row " << r);
      const uint32_t offset = m_Crossing[r];
      const uint32_t count = (m_N - offset) / m_HalfCycle;
      const bool joined = w > 0 && Joins(r);
      ASSERT_EQ(m_Half.offset[r], offset);
      ASSERT_EQ(m_Half.value_count[r], count + (joined ? 1 : 0));
      ASSERT_LE(m_Half.value_count[r], static_cast<uint32_t>(CALVEX_HALF_CYCLE_MAX_VALUES));
      EXPECT_EQ(m_Half.last_sample[r], static_cast<int32_t>(count * m_HalfCycle + offset) - 1);
      uint32_t v = 0;
      if (joined) {
        // The previous window's tail after its last full half cycle, then this window's lead-in.
        EXPECT_NEAR(m_Half.half_cycle[r][v], StreamRms(r, start - (m_HalfCycle - offset), m_HalfCycle), 1e-4);
        ++v;
      }
      for (uint32_t j = 0; j < count; ++j, ++v)
        EXPECT_NEAR(m_Half.half_cycle[r][v], StreamRms(r, start + offset + j * m_HalfCycle, m_HalfCycle), 1e-4) << j;

      const uint32_t cycles = m_N / (2 * m_HalfCycle);
      ASSERT_EQ(m_Half.one_cycle_count, 2 * cycles);
      for (uint32_t i = 0; i < 2 * cycles; ++i) {
        // Value i covers the cycle that ends with half cycle i; the first window's first
        // value takes its second half cycle in place of the missing previous one.
        const int64_t first = (w == 0 && i == 0) ? 0 : start + (static_cast<int64_t>(i) - 1) * m_HalfCycle;
        EXPECT_NEAR(m_Half.one_cycle[r][i], StreamRms(r, first, 2 * m_HalfCycle), 1e-4) << i;
      }
    }
    EXPECT_EQ(m_Half.half_cycle_count, (m_N - m_Crossing[3]) / m_HalfCycle);
  }
}

TEST_P(ZeroCrossingTest, ResetStartsWithoutAJoinedHalfCycle) {
  RunWindow(0);
  RunWindow(1);
  EXPECT_EQ(m_Half.value_count[1], (m_N - m_Crossing[1]) / m_HalfCycle + (Joins(1) ? 1 : 0));
  ASSERT_EQ(device_context_pq_reset(&m_Context.pq_contexts[0]), CALVEX_OK);
  RunWindow(2);
  EXPECT_EQ(m_Half.value_count[1], (m_N - m_Crossing[1]) / m_HalfCycle);
  EXPECT_NEAR(m_Half.half_cycle[1][0], StreamRms(1, 2 * m_N + m_Crossing[1], m_HalfCycle), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Frequencies, ZeroCrossingTest,
    ::testing::Values(WindowSetup{"50Hz", 25600.0f, 5120, 50}, WindowSetup{"60Hz", 30720.0f, 6144, 60},
                      WindowSetup{"60Hz25600", 25600.0f, 5120, 60}, WindowSetup{"80Hz", 25600.0f, 5120, 80}),
    [](const ::testing::TestParamInfo<WindowSetup> &case_info) { return std::string(case_info.param.name); });

TEST(ZeroCrossingCalculators, InitAndLinking) {
  zero_crossing_calculator zero;
  zero_crossing_calculator_init(&zero);
  EXPECT_EQ(zero.base.order, 9);
  EXPECT_STREQ(zero.base.name, "zero crossing");
  EXPECT_EQ(zero.base.enabled, 1u);
  zero_crossing_halfrms_calculator half;
  zero_crossing_halfrms_calculator_init(&half);
  EXPECT_EQ(half.base.order, 10);
  EXPECT_STREQ(half.base.name, "zero crossing rms");
  EXPECT_EQ(half.one_cycle_enabled, 1u);

  zero.base.order = 10;  // equal order is refused
  EXPECT_EQ(zero_crossing_halfrms_calculator_register_zcc(&half, &zero), CALVEX_EINVAL);
  EXPECT_EQ(half.zero_crossing, nullptr);
  EXPECT_EQ(zero_crossing_halfrms_calculator_register_zcc(&half, nullptr), CALVEX_EINVAL);
  zero.base.order = 9;
  EXPECT_EQ(zero_crossing_halfrms_calculator_register_zcc(&half, &zero), CALVEX_OK);
  EXPECT_EQ(half.zero_crossing, &zero);
  // Without a measurement point there is no window: compute refuses.
  int16_t x[4] = {};
  EXPECT_EQ(half.base.compute(&half.base, x, x, x, x, x, x, x, x, 4), CALVEX_EINVAL);
  zero_crossing_halfrms_calculator_destroy(&half);
  zero_crossing_calculator_destroy(&zero);
}

}  // namespace
