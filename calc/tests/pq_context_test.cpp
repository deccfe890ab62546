// Measurement point: calculator list order and limits, wiring types, two-wattmeter calculator.
#include <cmath>
#include <vector>

#include "calvex_test_support.h"

namespace {

using calvex_test::DeviceTest;

struct Calc {
  calculator base;
  std::vector<uint32_t> wiring_calls;
};

int RecordWiring(calculator *c, uint32_t type) {
  reinterpret_cast<Calc *>(c)->wiring_calls.push_back(type);
  return 0;
}

class PqTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    m_Pq = &m_Context.pq_contexts[0];
  }
  static void Init(Calc &c, int32_t order) {
    calculator_init(&c.base);
    c.base.order = order;
    c.base.wiring = RecordWiring;
  }

  pq_context *m_Pq = nullptr;
};

TEST_F(PqTest, InsertionFollowsOrderThenArrival) {
  Calc a, b, c;
  Init(a, 9);
  Init(b, 51);
  Init(c, 10);
  for (Calc *x : {&a, &b, &c}) ASSERT_EQ(pq_context_insert_calculator(m_Pq, &x->base), CALVEX_OK);
  ASSERT_EQ(m_Pq->calculator_count, 4u);
  EXPECT_EQ(m_Pq->calculators[0], &a.base);
  EXPECT_STREQ(m_Pq->calculators[1]->name, "two meter");
  EXPECT_EQ(m_Pq->calculators[2], &c.base);
  EXPECT_EQ(m_Pq->calculators[3], &b.base);
  EXPECT_EQ(c.base.owner, m_Pq);
  EXPECT_STREQ(c.base.name, "unkown");
  EXPECT_EQ(c.wiring_calls, std::vector<uint32_t>{7});
  EXPECT_EQ(c.base.phase_count, 3u);

  EXPECT_EQ(pq_context_delete_calculator(m_Pq, &a.base), CALVEX_OK);
  EXPECT_EQ(a.base.owner, nullptr);
  EXPECT_EQ(m_Pq->calculators[0], &m_Pq->two_meter.base);
  EXPECT_EQ(m_Pq->calculators[1], &c.base);
  EXPECT_EQ(m_Pq->calculators[2], &b.base);
  EXPECT_EQ(pq_context_delete_calculator(m_Pq, &a.base), CALVEX_EINVAL);
}

TEST_F(PqTest, ListLimitsAndOwnership) {
  std::vector<Calc> calcs(32);
  for (uint32_t k = 0; k < 31; ++k) {
    Init(calcs[k], static_cast<int32_t>(k));
    ASSERT_EQ(pq_context_insert_calculator(m_Pq, &calcs[k].base), CALVEX_OK) << k;
  }
  Init(calcs[31], 0);
  EXPECT_EQ(pq_context_insert_calculator(m_Pq, &calcs[31].base), CALVEX_EINVAL);
  EXPECT_EQ(calcs[31].base.owner, nullptr);

  pq_context other{};
  Calc foreign;
  Init(foreign, 0);
  foreign.base.owner = &other;
  pq_context_delete_calculator(m_Pq, &calcs[30].base);
  EXPECT_EQ(pq_context_insert_calculator(m_Pq, &foreign.base), CALVEX_EINVAL);

  // A listed calculator whose owner was cleared is already present.
  calcs[5].base.owner = nullptr;
  EXPECT_EQ(pq_context_insert_calculator(m_Pq, &calcs[5].base), CALVEX_EEXIST);
  calcs[5].base.owner = m_Pq;
}

TEST_F(PqTest, WiringTypesSetSwitchesAndCalculators) {
  struct Case {
    uint32_t type, phases, neutral;
    uint32_t power[4];
    uint32_t two_meter;
  };
  const Case cases[] = {
      {0, 1, 1, {1, 0, 0, 1}, 0}, {1, 1, 0, {1, 0, 0, 0}, 0}, {2, 2, 1, {1, 1, 0, 1}, 0},
      {3, 3, 0, {0, 0, 0, 0}, 1}, {5, 3, 0, {0, 0, 0, 0}, 1}, {7, 3, 1, {1, 1, 1, 1}, 0},
      {8, 3, 1, {1, 1, 1, 1}, 0}, {9, 1, 1, {1, 0, 0, 1}, 0}, {10, 3, 0, {0, 0, 0, 0}, 1},
  };
  Calc c;
  Init(c, 20);
  ASSERT_EQ(pq_context_insert_calculator(m_Pq, &c.base), CALVEX_OK);
  for (const Case &w : cases) {
    m_Pq->k_factor[2] = 5.0f;
    m_Pq->total_active_power[3] = 5.0f;
    m_Pq->total_active_power[4] = 5.0f;
    m_Pq->powers[3].harmonic_power_enabled = 1;
    ASSERT_EQ(pq_context_set_wiring_type(m_Pq, w.type), CALVEX_OK);
    EXPECT_EQ(m_Pq->wiring_type, w.type);
    EXPECT_EQ(c.base.phase_count, w.phases) << w.type;
    EXPECT_EQ(c.base.neutral, w.neutral) << w.type;
    EXPECT_EQ(c.wiring_calls.back(), w.type);
    EXPECT_EQ(m_Pq->two_meter.base.enabled, w.two_meter) << w.type;
    EXPECT_EQ(m_Pq->two_meter.base.phase_count, w.phases) << w.type;
    for (int e = 0; e < 4; ++e) {
      EXPECT_EQ(m_Pq->powers[e].power_enabled, w.power[e]) << w.type << " entry " << e;
      EXPECT_EQ(m_Pq->powers[e].harmonic_power_enabled, e < 3 ? 1u : 0u);
    }
    EXPECT_EQ(m_Pq->k_factor[2], 0.0f);
    EXPECT_EQ(m_Pq->total_active_power[3], 0.0f);
    EXPECT_EQ(m_Pq->total_active_power[4], 5.0f);
  }
  const size_t calls = c.wiring_calls.size();
  EXPECT_EQ(pq_context_set_wiring_type(m_Pq, 11), CALVEX_EINVAL);
  EXPECT_EQ(pq_context_set_wiring_type(m_Pq, static_cast<uint32_t>(-1)), CALVEX_EINVAL);
  EXPECT_EQ(m_Pq->wiring_type, 10u);
  EXPECT_EQ(c.wiring_calls.size(), calls);
}

TEST_F(PqTest, IndexAndEntryMaps) {
  EXPECT_EQ(pq_context_get_this_index(m_Pq), 0);
  EXPECT_EQ(pq_context_map_voltage_entry(m_Pq, 3), 3);
  EXPECT_EQ(pq_context_map_current_entry(m_Pq, 1), 1);
  EXPECT_EQ(pq_context_map_current_entry(m_Pq, 4), CALVEX_EINVAL);
  pq_context loose{};
  EXPECT_EQ(pq_context_get_this_index(&loose), CALVEX_EINVAL);
  EXPECT_EQ(pq_context_map_voltage_entry(&loose, 0), CALVEX_EINVAL);
}

constexpr uint32_t kContextN = 5120;

TEST_F(PqTest, TwoWattmeterPowerOfThreeWirePoint) {
  ASSERT_EQ(pq_context_set_wiring_type(m_Pq, 5), CALVEX_OK);
  std::vector<int16_t> v(4 * kContextN), i(4 * kContextN);
  for (uint32_t k = 0; k < kContextN; ++k) {
    const double w = 2 * M_PI * 50 * k / 25600.0;
    v[k] = static_cast<int16_t>(std::lround(10000 * std::sin(w)));
    v[kContextN + k] = static_cast<int16_t>(std::lround(10000 * std::sin(w - 2 * M_PI / 3)));
    i[k] = static_cast<int16_t>(std::lround(4000 * std::sin(w)));
    i[2 * kContextN + k] = static_cast<int16_t>(std::lround(4000 * std::sin(w - 2 * M_PI / 3)));
  }
  ASSERT_EQ(device_context_input(&m_Context, v.data(), 4 * kContextN, i.data(), 4 * kContextN), 225);
  const two_meter_calculator &tm = m_Pq->two_meter;
  int64_t s0 = 0, s1 = 0;
  for (uint32_t k = 0; k < kContextN; ++k) {
    s0 += static_cast<int64_t>(v[k]) * i[k];
    s1 += static_cast<int64_t>(v[kContextN + k]) * i[2 * kContextN + k];
  }
  const double p =
      static_cast<double>(s0 / kContextN - s1 / kContextN) * static_cast<double>(0.0004322601f * 0.02093112f);
  EXPECT_NEAR(tm.active_power, p, 1e-9 * std::fabs(p));
  const double s = (m_Context.current_rms[2].rms[0] * static_cast<double>(m_Context.voltage_rms[1].rms[0]) +
                    m_Context.current_rms[0].rms[0] * static_cast<double>(m_Context.voltage_rms[0].rms[0])) *
                   0.866025403785;
  EXPECT_NEAR(tm.apparent_power, s, 1e-9 * s);
  EXPECT_NEAR(tm.reactive_power, std::sqrt(std::max(s * s - p * p, 0.0)), 1e-6 * s);
  EXPECT_NEAR(tm.power_factor, p / s, 1e-9);
  EXPECT_FLOAT_EQ(m_Pq->total_active_power[0], static_cast<float>(p));
  EXPECT_FLOAT_EQ(m_Pq->total_apparent_energy[0], static_cast<float>(s * 0.00005555555617320351f));

  // No voltage: S = 0 gives Q = 0 and keeps the power factor.
  const double pf = tm.power_factor;
  std::vector<int16_t> quiet(4 * kContextN);
  ASSERT_EQ(device_context_input(&m_Context, quiet.data(), 4 * kContextN, i.data(), 4 * kContextN), 225);
  EXPECT_EQ(tm.apparent_power, 0.0);
  EXPECT_EQ(tm.reactive_power, 0.0);
  EXPECT_EQ(tm.power_factor, pf);
}

TEST(TwoMeter, WithoutOwnerUsesItsOwnFactors) {
  calvex_test::MainConfig main;
  device_context context;
  ASSERT_EQ(device_context_init(&context, &main.config), CALVEX_OK);
  two_meter_calculator tm = context.pq_contexts[0].two_meter;
  tm.base.owner = nullptr;
  tm.factor1 = 2.0;
  tm.factor2 = 0.5;
  const int16_t v0[2] = {100, 100}, i0[2] = {3, 5}, v1[2] = {10, 10}, i2[2] = {1, 1};
  tm.base.compute(&tm.base, v0, i0, v1, nullptr, nullptr, i2, nullptr, nullptr, 2);
  EXPECT_DOUBLE_EQ(tm.active_power, (400 - 10) * 1.0);
  device_context_destroy(&context);
}

}  // namespace
