// Preprocessor chains, the wiring-type table on single samples, line voltages and DC removal on a
// clean three-phase system at every accepted window, and sample-correction edge cases.
#include <cmath>
#include <string>
#include <vector>

#include "calvex_test_support.h"
#include "preprocessor_chain.h"

namespace {

using calvex_test::DeviceTest;

constexpr uint32_t kChainN = 5120;

class Chain : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    m_V.assign(4 * kChainN, 0);
    m_I.assign(4 * kChainN, 0);
  }
  void TearDown() override {
    device_context_del_preproccessor(&m_Context);
    DeviceTest::TearDown();
  }
  // Sample 0 of each channel; every other sample stays 0.
  void Set(std::initializer_list<int16_t> v, std::initializer_list<int16_t> i) {
    int c = 0;
    for (int16_t x : v) m_V[c++ * kChainN] = x;
    c = 0;
    for (int16_t x : i) m_I[c++ * kChainN] = x;
  }
  std::vector<int16_t> V0() const { return {m_V[0], m_V[kChainN], m_V[2 * kChainN], m_V[3 * kChainN]}; }
  std::vector<int16_t> I0() const { return {m_I[0], m_I[kChainN], m_I[2 * kChainN], m_I[3 * kChainN]}; }
  int Run(preprocessor_node *first) {
    device_context_add_preproccessor(&m_Context, first);
    return preproccess_run(first, m_V.data(), 4 * kChainN, m_I.data(), 4 * kChainN);
  }

  std::vector<int16_t> m_V, m_I;
};

TEST_F(Chain, WiringTypeTable) {
  struct WiringCase {
    uint32_t type;
    std::vector<int16_t> v, i;
    int result;
  };
  const std::vector<int16_t> in_v = {100, 30, -130, 7}, in_i = {11, 22, 33, 44};
  const WiringCase cases[] = {
      {0, {93, 0, 0, 7}, {11, 0, 0, 44}, 1},
      {1, {70, 0, 0, 0}, {11, 0, 0, 0}, 1},
      {2, {93, 23, 0, 7}, {11, 22, 0, 44}, 1},
      {4, {70, 160, -230, 0}, {11, -44, 33, 0}, 1},
      {5, {70, 160, -230, 0}, {11, 22, 33, 0}, 1},
      {6, {93, 23, -137, 7}, {11, 22, 33, 44}, 1},
      {8, in_v, in_i, 1},
      {9, {100, 0, 0, 137}, {11, 0, 0, 44}, 1},
      {10, {70, 160, -230, 137}, in_i, 1},
      {11, in_v, in_i, 1},
      {12, in_v, in_i, 0},
  };
  for (const WiringCase &c : cases) {
    Set({100, 30, -130, 7}, {11, 22, 33, 44});
    wiring_type_preprocessor node;
    preproccessor_wiring_type_init(&node);
    preproccessor_wiring_type_set(&node, c.type);
    EXPECT_EQ(Run(&node.head), c.result) << c.type;
    EXPECT_EQ(V0(), c.v) << "type " << c.type;
    EXPECT_EQ(I0(), c.i) << "type " << c.type;
  }
}

TEST_F(Chain, ChainStopsAfterDisabledOrZeroNode) {
  Set({100, 30, -130, 7}, {1000, 0, 0, 0});
  for (int k = 1; k < 100; ++k) m_I[k] = 1000;
  wiring_type_preprocessor wiring;
  integral_preprocessor integral;
  preproccessor_wiring_type_init(&wiring);
  preproccessor_wiring_type_set(&wiring, 5);
  preproccessor_integral_init(&integral);
  wiring.head.next = &integral.head;

  // Disabled first node: nothing runs.
  wiring.head.enabled = 0;
  EXPECT_EQ(Run(&wiring.head), 0);
  EXPECT_EQ(V0(), (std::vector<int16_t>{100, 30, -130, 7}));

  // Both run; the integral node needs the line frequency and reports 0.
  wiring.head.enabled = 1;
  m_Context.pq_contexts[0].frequency = 50.0f;
  const std::vector<int16_t> before = m_I;
  EXPECT_EQ(Run(&wiring.head), 0);
  EXPECT_EQ(V0(), (std::vector<int16_t>{70, 160, -230, 0}));
  EXPECT_NE(m_I, before);
  EXPECT_NEAR(integral.factor, 0.00024543694f / 50.0f * 2500.0f, 1e-9);
}

TEST_F(Chain, IntegralWithoutFrequencyOrOwnerLeavesSamples) {
  for (int k = 0; k < 100; ++k) m_I[k] = 1000;
  const std::vector<int16_t> before = m_I;
  integral_preprocessor integral;
  preproccessor_integral_init(&integral);
  EXPECT_FLOAT_EQ(integral.step, 0.00024543694f);
  EXPECT_EQ(Run(&integral.head), 0);  // frequency still 0
  EXPECT_EQ(m_I, before);
  device_context_del_preproccessor(&m_Context);
  m_Context.pq_contexts[0].frequency = 50.0f;
  EXPECT_EQ(preproccess_run(&integral.head, m_V.data(), 4 * kChainN, m_I.data(), 4 * kChainN), 0);
  EXPECT_EQ(m_I, before);

  wiring_type_preprocessor wiring;  // without an owner there is no window length
  preproccessor_wiring_type_init(&wiring);
  Set({5, 1, 0, 0}, {});
  EXPECT_EQ(preproccess_run(&wiring.head, m_V.data(), 4 * kChainN, m_I.data(), 4 * kChainN), 0);
  EXPECT_EQ(m_V[0], 5);
}

TEST_F(Chain, ShortBuffersAreLeftAlone) {
  Set({100, 30, -130, 7}, {});
  wiring_type_preprocessor node;
  preproccessor_wiring_type_init(&node);
  device_context_add_preproccessor(&m_Context, &node.head);
  EXPECT_EQ(preproccess_run(&node.head, m_V.data(), 3 * kChainN, m_I.data(), 4 * kChainN), 0);
  EXPECT_EQ(V0(), (std::vector<int16_t>{100, 30, -130, 7}));
}

// A window configuration the device context accepts.
struct AcceptedWindow {
  const char *name;
  float rate;
  uint32_t window;
  uint32_t frequency;
};

constexpr double kPhaseVolts = 230.0;
constexpr double kPhaseAmperes = 5.0;
constexpr int16_t kCurrentOffset[4] = {0, 1000, -2000, 3000};

// A balanced three-phase system at the nominal frequency (neutral voltage and current 0) over one
// window; the currents carry a different DC offset on each channel.
class CleanSystem : public ::testing::TestWithParam<AcceptedWindow> {
 protected:
  void SetUp() override {
    const AcceptedWindow &w = GetParam();
    m_Main.config.sample_rate = w.rate;
    m_Main.config.window_size = w.window;
    m_Main.config.nominal_frequency = w.frequency;
    ASSERT_EQ(device_context_init(&m_Context, &m_Main.config), CALVEX_OK);
    m_N = w.window;
    m_V.assign(4 * m_N, 0);
    m_I.assign(4 * m_N, 0);
    const double volts = kPhaseVolts * M_SQRT2 / m_Main.config.voltage_scale;
    const double amperes = kPhaseAmperes * M_SQRT2 / m_Main.config.current_scale;
    for (uint32_t p = 0; p < 3; ++p)
      for (uint32_t k = 0; k < m_N; ++k) {
        const double angle = 2.0 * M_PI * w.frequency * k / w.rate + 0.35 - 2.0 * M_PI * p / 3.0;
        m_V[p * m_N + k] = static_cast<int16_t>(std::lround(volts * std::sin(angle)));
        m_I[p * m_N + k] = static_cast<int16_t>(std::lround(amperes * std::sin(angle - 0.5)) + kCurrentOffset[p]);
      }
    for (uint32_t k = 0; k < m_N; ++k) m_I[3 * m_N + k] = kCurrentOffset[3];
  }
  void TearDown() override {
    device_context_del_preproccessor(&m_Context);
    device_context_destroy(&m_Context);
  }
  int Run(preprocessor_node *first) {
    EXPECT_EQ(device_context_add_preproccessor(&m_Context, first), CALVEX_OK);
    return device_context_input(&m_Context, m_V.data(), 4 * m_N, m_I.data(), 4 * m_N);
  }

  calvex_test::MainConfig m_Main;
  device_context m_Context{};
  uint32_t m_N = 0;
  std::vector<int16_t> m_V, m_I;
};

TEST_P(CleanSystem, LineVoltagesAreBalanced) {
  wiring_type_preprocessor node;
  preproccessor_wiring_type_init(&node);
  preproccessor_wiring_type_set(&node, 5);
  ASSERT_GT(Run(&node.head), 0);
  const double line = std::sqrt(3.0) * kPhaseVolts;
  for (uint32_t ch = 0; ch < 3; ++ch) EXPECT_NEAR(m_Context.voltage_rms[ch].rms[0], line, 0.001 * line) << "U" << ch;
  EXPECT_EQ(m_Context.voltage_rms[3].rms[0], 0.0f);
  EXPECT_LT(m_Context.pq_contexts[0].voltage_negative_unbalance, 0.05f);
}

TEST_P(CleanSystem, DcRemovalLeavesEachCurrentSine) {
  dc_removal_preprocessor node;
  calvex::dc_removal_preprocessor_init(&node);
  ASSERT_GT(Run(&node.head), 0);
  for (uint32_t ch = 0; ch < 3; ++ch)
    EXPECT_NEAR(m_Context.current_rms[ch].rms[0], kPhaseAmperes, 0.001 * kPhaseAmperes) << "I" << ch;
  EXPECT_EQ(m_Context.current_rms[3].rms[0], 0.0f);
}

// Every window Calvex accepts: the main program's two, and 5120 samples at 25600 Hz and 60 Hz
// (426.67 samples a cycle).
INSTANTIATE_TEST_SUITE_P(AcceptedWindows, CleanSystem,
                         ::testing::Values(AcceptedWindow{"Main50Hz", 25600.0f, 5120, 50},
                                           AcceptedWindow{"Main60Hz", 30720.0f, 6144, 60},
                                           AcceptedWindow{"Rate25600At60Hz", 25600.0f, 5120, 60}),
                         [](const ::testing::TestParamInfo<AcceptedWindow> &window_info) {
                           return std::string(window_info.param.name);
                         });

TEST(SampleFixing, TableAndDirectEdgeCases) {
  sample_fixing f;
  ASSERT_EQ(sample_fixing_init(&f), CALVEX_OK);
  EXPECT_EQ(f.mode, static_cast<uint32_t>(SAMPLE_FIXING_TABLE));
  ASSERT_EQ(sample_fixing_set(&f, 1.0f, 0.0f), 1);
  for (int x = -32768; x < 32768; x += 97) EXPECT_EQ(f.table_centre[x], x);
  EXPECT_EQ(f.table_centre[32767], 32767);
  EXPECT_EQ(f.table_centre[-32768], -32768);

  sample_fixing_set(&f, 2.0f, 0.0f);
  EXPECT_EQ(f.table_centre[20000], 32767);
  EXPECT_EQ(f.table_centre[-20000], -32768);

  sample_fixing_set(&f, 1.0f, 0.5f);
  int16_t table[2] = {10, -10};
  sample_fixing_fix(&f, table, 2);
  EXPECT_EQ(table[0], 10);  // 9.5 rounds away from zero
  EXPECT_EQ(table[1], -11);
  f.mode = SAMPLE_FIXING_DIRECT;
  int16_t direct[2] = {10, -10};
  sample_fixing_fix(&f, direct, 2);  // the offset truncates to 0
  EXPECT_EQ(direct[0], 10);
  EXPECT_EQ(direct[1], -10);

  f.mode = 7;
  int16_t other[1] = {123};
  sample_fixing_fix(&f, other, 1);
  EXPECT_EQ(other[0], 123);

  sample_fixing_destroy(&f);
  EXPECT_EQ(f.table, nullptr);
  f.mode = SAMPLE_FIXING_DIRECT;
  EXPECT_EQ(sample_fixing_set(&f, 1.0f, 0.0f), 1);  // direct mode needs no table
  f.mode = SAMPLE_FIXING_TABLE;
  EXPECT_EQ(sample_fixing_set(&f, 1.0f, 0.0f), 0);
  sample_fixing_fix(&f, other, 1);
  EXPECT_EQ(other[0], 123);
}

TEST(SampleFixing, SystemSetCorrectsEightChannelBlocks) {
  system_sample_fixing set;
  ASSERT_EQ(system_sample_fixing_init(&set), CALVEX_OK);
  for (int c = 0; c < 8; ++c) sample_fixing_set(&set.channel[c], static_cast<float>(c + 1), 0.0f);
  std::vector<int16_t> x(8 * 3, 10);
  system_sample_fixing_fix(&set, x.data(), 3);
  for (int c = 0; c < 8; ++c)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(x[c * 3 + k], 10 * (c + 1));
  system_sample_fixing_disable(&set);
  system_sample_fixing_fix(&set, x.data(), 3);
  EXPECT_EQ(x[3], 20);
  system_sample_fixing_enable(&set);
  system_sample_fixing_fix(&set, x.data(), 3);
  EXPECT_EQ(x[3], 40);
  system_sample_fixing_destroy(&set);
  EXPECT_EQ(set.channel[7].table, nullptr);
}

}  // namespace
