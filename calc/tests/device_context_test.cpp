// Device context: set-up from a configuration, configuration checks, setters, look-ups, window runs.
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "calvex_test_support.h"

namespace {

using calvex_test::DeviceTest;
using calvex_test::MainConfig;

// Samples per channel in one window: 25600 Hz for 200 ms. The buffers below hold the four channels
// one after the other, channel c starting at c * kN, hence the 4 * kN lengths.
constexpr uint32_t kN = 5120;

// The expected values follow from the configuration: 25600 / 50 gives 512 samples per cycle, 5120
// / 512 gives 10 cycles, and 25600 / 5120 gives 5 Hz bins, which puts 50 Hz on bin 10. A half
// cycle is 256 samples.
TEST_F(DeviceTest, InitDerivesWindowGeometryFromConfiguration) {
  EXPECT_EQ(m_Context.pq_count, 1u);
  EXPECT_EQ(m_Context.cycles_per_window, 10u);
  EXPECT_EQ(m_Context.samples_per_cycle, 512u);
  EXPECT_EQ(m_Context.voltage_fft[0].fundamental_bin, 10u);
  EXPECT_FLOAT_EQ(m_Context.voltage_fft[0].resolution, 5.0f);
  EXPECT_EQ(m_Context.voltage_rms[3].points, kN);
  EXPECT_EQ(m_Context.current_half_rms[0].points, 256u);
  EXPECT_FLOAT_EQ(m_Context.voltage_half_rms[1].scale, 0.02093112f);
  EXPECT_FLOAT_EQ(m_Context.current_fft[2].scale, 0.0004322601f);
  // The switches are read by position from flicker_enabled onwards, so this loop depends on the
  // order and the uint32_t type of those fields in device_context.
  const uint32_t *first = &m_Context.flicker_enabled;
  for (int s = 0; s < 11; ++s) EXPECT_EQ(first[s], 1u) << "switch " << s;

  const pq_context &pq = m_Context.pq_contexts[0];
  EXPECT_STREQ(pq.name, "4U4I");
  EXPECT_EQ(pq.owner, &m_Context);
  EXPECT_EQ(pq.wiring_type, 7u);
  EXPECT_FLOAT_EQ(pq.sample_rate, 25600.0f);
  EXPECT_FLOAT_EQ(pq.power_multiplier, 1.0f);
  // The measurement point refers to the context's own analyzers rather than holding copies, so
  // results of a channel step are visible through both.
  EXPECT_EQ(pq.voltage_harmonics[2], &m_Context.voltage_harmonics[2]);
  // rms_link is a pointer to a pointer, so one dereference must give the meter of the same
  // channel.
  EXPECT_EQ(*m_Context.current_harmonics[1].rms_link, &m_Context.current_rms[1]);
  EXPECT_EQ(pq.two_meter.base.enabled, 0u);
  EXPECT_EQ(pq.two_meter.base.phase_count, 3u);
  EXPECT_EQ(pq.two_meter.base.neutral, 1u);
}

// Every configuration below is refused and leaves the context zeroed.
TEST(DeviceContextConfig, InvalidConfigurationsAreRefused) {
  // A case makes one change to a fresh, valid MainConfig, so a refusal can be put down to that
  // change alone.
  struct Case {
    const char *name;
    std::function<void(MainConfig &)> change;
  };
  // Some limits in numbers: 0x80000000 doubled wraps to 0 in 32 bits; 4096 samples at 25600 Hz are
  // 160 ms, or 8 cycles instead of 10; order 300 would lie on bin 3000, past the last bin at 5120
  // / 2 = 2560, and order 256 lies right on it. At 100 Hz, 200 ms hold 40 half cycles. Map entry 4
  // is one past the last of four channels.
  const Case cases[] = {
      {"no voltage channel", [](MainConfig &m) { m.config.voltage_channel_count = 0; }},
      {"sample rate 0", [](MainConfig &m) { m.config.sample_rate = 0.0f; }},
      {"sample rate NaN", [](MainConfig &m) { m.config.sample_rate = std::nanf(""); }},
      {"negative sample rate", [](MainConfig &m) { m.config.sample_rate = -25600.0f; }},
      {"nominal frequency 0", [](MainConfig &m) { m.config.nominal_frequency = 0; }},
      {"nominal frequency that wraps", [](MainConfig &m) { m.config.nominal_frequency = 0x80000000u; }},
      {"too many current channels", [](MainConfig &m) { m.config.current_channel_count = 65; }},
      {"window not 200 ms of cycles", [](MainConfig &m) { m.config.window_size = 4096; }},
      {"window 0", [](MainConfig &m) { m.config.window_size = 0; }},
      {"no harmonic values", [](MainConfig &m) { m.config.harmonic_count = 0; }},
      {"no harmonic subgroups", [](MainConfig &m) { m.config.harmonic_subgroup_count = 0; }},
      {"harmonics beyond the spectrum", [](MainConfig &m) { m.config.harmonic_count = 300; }},
      {"subgroups beyond the spectrum", [](MainConfig &m) { m.config.harmonic_subgroup_count = 256; }},
      {"interharmonics beyond the spectrum", [](MainConfig &m) { m.config.interharmonic_count = 300; }},
      {"bands beyond the spectrum", [](MainConfig &m) { m.config.band_count = 100; }},
      {"more half cycles than a meter holds", [](MainConfig &m) { m.config.nominal_frequency = 100; }},
      {"voltage map beyond the channels", [](MainConfig &m) { m.table[0].voltage_map[2] = 4; }},
      {"current map beyond the channels", [](MainConfig &m) { m.table[0].current_map[3] = 7; }},
      {"no definition table", [](MainConfig &m) { m.config.definitions = nullptr; }},
  };
  for (const Case &c : cases) {
    MainConfig main;
    c.change(main);
    device_context context;
    // The context starts out as non-zero bytes, so the null pointer and zero count checked below
    // can only come from init clearing it, even when it refuses the configuration.
    std::memset(&context, 0x5A, sizeof context);
    EXPECT_EQ(device_context_init(&context, &main.config), CALVEX_EINVAL) << c.name;
    EXPECT_EQ(context.voltage_fft, nullptr) << c.name;
    EXPECT_EQ(context.pq_count, 0u) << c.name;
  }
  // Null arguments are tried with a valid counterpart, so the null alone causes the refusal.
  MainConfig main;
  EXPECT_EQ(device_context_init(nullptr, &main.config), CALVEX_EINVAL);
  device_context context;
  EXPECT_EQ(device_context_init(&context, nullptr), CALVEX_EINVAL);
}

// 30720 / 60 is again 512 samples per cycle, so the half-cycle meters keep 256 points while the
// window grows to 6144 / 512 = 12 cycles. Bins stay 5 Hz wide and 60 Hz moves to bin 12.
TEST(DeviceContextConfig, SixtyHertzWindowIsTwelveCycles) {
  MainConfig main;
  main.config.sample_rate = 30720.0f;
  main.config.window_size = 6144;
  main.config.nominal_frequency = 60;
  device_context context;
  ASSERT_EQ(device_context_init(&context, &main.config), CALVEX_OK);
  EXPECT_EQ(context.cycles_per_window, 12u);
  EXPECT_EQ(context.voltage_fft[0].fundamental_bin, 12u);
  EXPECT_EQ(context.voltage_half_rms[0].points, 256u);
  device_context_destroy(&context);
}

// A window must hold exactly the nominal cycles in 200 ms; the fundamental then lies on the bin of
// that cycle count, and a clean sine reads its r.m.s. there with no other order.
TEST(DeviceContextConfig, WindowOfWholeNominalCycles) {
  // For accepted rows bin serves twice, as the expected cycle count and as the expected
  // fundamental bin, because a window of n whole cycles puts the fundamental on bin n.
  struct Case {
    float rate;
    uint32_t frequency;
    uint32_t window;
    uint32_t bin;  // 0: refused
  };
  // The cycle count is frequency * window / rate. 60 * 5120 / 25600 is exactly 12 although a cycle
  // is 426.67 samples, so samples per cycle need not be whole. 51 * 5000 / 25500 is 10, and at 51
  // Hz 200 ms hold 10 whole cycles. 50 * 5120 / 25600.5 falls just short of 10 and is refused.
  const Case cases[] = {
      {25600.0f, 50, 5120, 10},   {30720.0f, 60, 6144, 12},  {25600.0f, 60, 5120, 12},
      {102400.0f, 50, 20480, 10}, {51200.0f, 60, 10240, 12}, {28000.0f, 55, 5600, 11},
      {25500.0f, 51, 5000, 10},  // 5.1 Hz bins: a float division would give bin 9
      {25600.0f, 60, 5112, 0},   // 426 samples per cycle: 11.98 cycles
      {25600.0f, 50, 5119, 0},    {25600.0f, 50, 5121, 0},   {25600.5f, 50, 5120, 0},
      {25600.0f, 50, 6144, 0},  // whole cycles, but 12 of them in 240 ms
  };
  for (const Case &c : cases) {
    MainConfig main;
    main.config.sample_rate = c.rate;
    main.config.nominal_frequency = c.frequency;
    main.config.window_size = c.window;
    device_context context{};
    const int result = device_context_init(&context, &main.config);
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.frequency << " Hz, " << c.window);
    // A refused row has no result to measure, so the loop moves on before any input is run.
    if (c.bin == 0) {
      EXPECT_EQ(result, CALVEX_EINVAL);
      EXPECT_STREQ(calvex_strerror(result), calvex_strerror(CALVEX_EINVAL));
      continue;
    }
    ASSERT_EQ(result, CALVEX_OK);
    EXPECT_EQ(context.cycles_per_window, c.bin);
    EXPECT_EQ(context.voltage_fft[0].fundamental_bin, c.bin);
    // Both buffers start at zero and the loop below writes only the first c.window entries of v,
    // so voltage channel 0 alone carries a signal.
    std::vector<int16_t> v(4 * c.window), i(4 * c.window);
    // Peak value in raw counts: 230 V r.m.s. is about 325.27 V peak, and divided by 0.02093112 V
    // per count that is about 15540, which fits int16_t.
    const double amplitude = 230.0 * std::sqrt(2.0) / main.config.voltage_scale;
    for (uint32_t k = 0; k < c.window; ++k)
      v[k] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * c.frequency * k / c.rate)));
    ASSERT_GT(device_context_input(&context, v.data(), 4 * c.window, i.data(), 4 * c.window), 0);
    const harmonic_analyzer &h = context.voltage_harmonics[0];
    // Index 0 is the fundamental here, so subgroup[1] belongs to the next order and must read
    // nothing. The tolerances leave room for rounding the sine to whole counts.
    EXPECT_NEAR(h.harmonic[0], 230.0, 0.05);
    EXPECT_NEAR(h.subgroup[1], 0.0, 0.05);
    EXPECT_NEAR(h.thd, 0.0, 0.02);
    device_context_destroy(&context);
  }
}

TEST(DeviceContextConfig, EmptyTableRunsChannelStepsOnly) {
  MainConfig main;
  // table[1] is the CALVEX_DEFINITION_END entry, so the list ends at once. An empty list is
  // accepted, whereas a null table pointer is refused above.
  main.config.definitions = &main.table[1];
  device_context context;
  ASSERT_EQ(device_context_init(&context, &main.config), CALVEX_OK);
  EXPECT_EQ(context.pq_count, 0u);
  // The r.m.s. of a constant is its magnitude, so 100 counts must read 100 times the voltage
  // scale, about 2.093, which shows that the channel meters run without a measurement point.
  std::vector<int16_t> v(4 * kN, 100), i(4 * kN, -50);
  EXPECT_EQ(device_context_input(&context, v.data(), 4 * kN, i.data(), 4 * kN), 225);
  EXPECT_NEAR(context.voltage_rms[0].rms[0], 100 * 0.02093112f, 1e-5);
  EXPECT_EQ(device_context_get_pq_by_name(&context, "4U4I"), nullptr);
  device_context_destroy(&context);
}

TEST_F(DeviceTest, InputRunsEveryWindowAndRefusesShortBuffers) {
  std::vector<int16_t> v(4 * kN), i(4 * kN);
  // Only channel 0 gets the 50 Hz sine; at 256 samples per half cycle the window yields the 20
  // half-cycle values checked below.
  for (uint32_t k = 0; k < kN; ++k) v[k] = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 50 * k / 25600.0));
  EXPECT_EQ(device_context_input(&m_Context, v.data(), 4 * kN, i.data(), 4 * kN), 225);
  EXPECT_EQ(m_Context.voltage_half_rms[0].value_count, 20u);
  // The lengths count samples over all channels. One sample short in the voltage buffer, or one
  // channel short in the current buffer, is enough to refuse the window.
  EXPECT_EQ(device_context_input(&m_Context, v.data(), 4 * kN - 1, i.data(), 4 * kN), CALVEX_EINVAL);
  EXPECT_EQ(device_context_input(&m_Context, v.data(), 4 * kN, i.data(), 3 * kN), CALVEX_EINVAL);
  EXPECT_EQ(device_context_input(&m_Context, nullptr, 4 * kN, i.data(), 4 * kN), CALVEX_EINVAL);
  EXPECT_EQ(device_context_input(nullptr, v.data(), 4 * kN, i.data(), 4 * kN), CALVEX_EINVAL);
  // The _ex form also takes a frequency, which must arrive in the measurement point's context.
  EXPECT_EQ(device_context_input_ex(&m_Context, v.data(), 4 * kN, i.data(), 4 * kN, 49.98f), 225);
  EXPECT_FLOAT_EQ(m_Context.pq_contexts[0].frequency, 49.98f);
}

// Constant input of 1000 counts would give a non-zero DC value, so a voltage DC that is still 0
// shows that the transform was skipped. The current side, left switched on, is the control that
// the same window was processed.
TEST_F(DeviceTest, SwitchedOffStepsLeaveTheirResults) {
  m_Context.voltage_fft_enabled = 0;
  m_Context.voltage_half_rms_enabled = 0;
  m_Context.voltage_change_enabled = 0;
  std::vector<int16_t> v(4 * kN, 1000), i(4 * kN, 1000);
  // With these three steps off, CALVEX_WINDOW_DONE is the whole return value; the full run in the
  // test above returns more than that.
  EXPECT_EQ(device_context_input(&m_Context, v.data(), 4 * kN, i.data(), 4 * kN), CALVEX_WINDOW_DONE);
  EXPECT_EQ(m_Context.voltage_harmonics[0].dc, 0.0f);
  EXPECT_EQ(m_Context.voltage_half_rms[0].value_count, 0u);
  EXPECT_GT(m_Context.current_harmonics[0].dc, 0.0f);
}

struct ScaleCall {
  uint32_t entry;
  float scale;
};

// base must stay the first member: the library passes a calculator pointer to the callbacks, and
// they cast it back to the recorder.
struct RecordingCalculator {
  calculator base;
  std::vector<ScaleCall> voltage, current;
  int resets = 0;
};

// Keeps the calls in order, so a test can tell those made on insertion from those made by a setter
// afterwards.
int RecordVoltage(calculator *c, uint32_t entry, float scale) {
  reinterpret_cast<RecordingCalculator *>(c)->voltage.push_back({entry, scale});
  return 0;
}

int RecordCurrent(calculator *c, uint32_t entry, float scale) {
  reinterpret_cast<RecordingCalculator *>(c)->current.push_back({entry, scale});
  return 0;
}

int RecordReset(calculator *c) {
  ++reinterpret_cast<RecordingCalculator *>(c)->resets;
  return 0;
}

// Inserting the calculator already reports the current scale of the four voltage and four current
// entries. The setters must then add one call, for the changed channel only, so the new record is
// always at index 4.
TEST_F(DeviceTest, ScaleSettersReachMetersTransformsAndCalculators) {
  RecordingCalculator rec;
  calculator_init(&rec.base);
  rec.base.map_voltage = RecordVoltage;
  rec.base.map_current = RecordCurrent;
  pq_context *pq = device_context_get_pq_by_index(&m_Context, 0);
  ASSERT_EQ(pq_context_insert_calculator(pq, &rec.base), CALVEX_OK);
  // A fatal check, because the next line indexes entry 3.
  ASSERT_EQ(rec.voltage.size(), 4u);
  EXPECT_FLOAT_EQ(rec.voltage[3].scale, 0.02093112f);

  EXPECT_EQ(device_context_set_voltage_scale(&m_Context, 2, 0.5f), CALVEX_OK);
  EXPECT_FLOAT_EQ(m_Context.voltage_rms[2].scale, 0.5f);
  EXPECT_FLOAT_EQ(m_Context.voltage_half_rms[2].scale, 0.5f);
  // The r.m.s., half-cycle and transform stages keep separate copies of the scale, so a setter
  // that misses one would leave results of the same channel in different units.
  EXPECT_FLOAT_EQ(m_Context.voltage_fft[2].scale, 0.5f);
  ASSERT_EQ(rec.voltage.size(), 5u);
  EXPECT_EQ(rec.voltage[4].entry, 2u);
  EXPECT_FLOAT_EQ(rec.voltage[4].scale, 0.5f);

  EXPECT_EQ(device_context_set_current_scale(&m_Context, 1, 0.25f), CALVEX_OK);
  ASSERT_EQ(rec.current.size(), 5u);
  EXPECT_EQ(rec.current[4].entry, 1u);

  // Channels run from 0 to 3, so 4 is the first index refused. A refused call must neither notify
  // the calculator nor touch the last valid channel, as the two checks further down show.
  EXPECT_EQ(device_context_set_voltage_scale(&m_Context, 4, 9.0f), CALVEX_EINVAL);
  EXPECT_EQ(device_context_set_current_scale(&m_Context, 4, 9.0f), CALVEX_EINVAL);
  EXPECT_EQ(device_context_set_voltage_scale(nullptr, 0, 9.0f), CALVEX_EINVAL);
  EXPECT_EQ(rec.voltage.size(), 5u);
  EXPECT_FLOAT_EQ(m_Context.voltage_rms[3].scale, 0.02093112f);
  // The measurement point holds the address of rec, which ends with this function, while TearDown
  // destroys the context only later; it must be taken out here.
  pq_context_delete_calculator(pq, &rec.base);
}

// Names match by exact case, and a failed look-up by name or index gives null. Index 1 equals
// pq_count and is already out of range.
TEST_F(DeviceTest, LookupsAndMeasurementPointReset) {
  EXPECT_EQ(device_context_get_pq_by_name(&m_Context, "4U4I"), &m_Context.pq_contexts[0]);
  EXPECT_EQ(device_context_get_pq_by_name(&m_Context, "4u4i"), nullptr);
  EXPECT_EQ(device_context_get_pq_by_name(&m_Context, nullptr), nullptr);
  EXPECT_EQ(device_context_get_pq_by_index(&m_Context, 0), &m_Context.pq_contexts[0]);
  EXPECT_EQ(device_context_get_pq_by_index(&m_Context, 1), nullptr);

  RecordingCalculator rec;
  calculator_init(&rec.base);
  rec.base.reset = RecordReset;
  pq_context *pq = &m_Context.pq_contexts[0];
  ASSERT_EQ(pq_context_insert_calculator(pq, &rec.base), CALVEX_OK);
  // Carry values are planted by hand so that a reset by name can be seen to clear them in voltage
  // and current meters, besides calling the calculator's own reset.
  m_Context.voltage_half_rms[1].carry_count = 7;
  m_Context.current_rms[3].carry_sum_squares = 99;
  EXPECT_EQ(device_context_pq_reset_by_name(&m_Context, "4U4I"), CALVEX_OK);
  EXPECT_EQ(rec.resets, 1);
  EXPECT_EQ(m_Context.voltage_half_rms[1].carry_count, 0u);
  EXPECT_EQ(m_Context.current_rms[3].carry_sum_squares, 0u);
  EXPECT_EQ(device_context_pq_reset_by_name(&m_Context, "other"), CALVEX_EINVAL);
  pq_context_delete_calculator(pq, &rec.base);
}

TEST_F(DeviceTest, RmsPointsChangeWindowMetersWithinTheirCapacity) {
  // A carry belongs to the old block length. It has to be dropped when points changes, or the next
  // block would mix samples counted against two lengths.
  m_Context.voltage_rms[0].carry_count = 12;
  EXPECT_EQ(device_context_set_rms_points(&m_Context, 3000), CALVEX_OK);
  EXPECT_EQ(m_Context.voltage_rms[0].points, 3000u);
  EXPECT_EQ(m_Context.current_rms[3].points, 3000u);
  EXPECT_EQ(m_Context.voltage_rms[0].carry_count, 0u);
  // The half-cycle meters have their own length, which this setter leaves at 256.
  EXPECT_EQ(m_Context.voltage_half_rms[0].points, 256u);
  EXPECT_EQ(device_context_set_rms_points(&m_Context, 100), CALVEX_EINVAL);
  EXPECT_EQ(device_context_set_rms_points(&m_Context, 0), CALVEX_EINVAL);
  // The refused values 100 and 0 must leave the last accepted length in force.
  EXPECT_EQ(m_Context.voltage_rms[0].points, 3000u);
}

TEST_F(DeviceTest, PreprocessorChainOwnership) {
  wiring_type_preprocessor first, second;
  preproccessor_wiring_type_init(&first);
  preproccessor_wiring_type_init(&second);
  // The two nodes are linked before the call, so adding the head has to walk next and set the
  // owner of the second node too.
  first.head.next = &second.head;
  EXPECT_EQ(device_context_add_preproccessor(&m_Context, &first.head), CALVEX_OK);
  EXPECT_EQ(second.head.owner, &m_Context);
  EXPECT_EQ(device_context_add_preproccessor(&m_Context, nullptr), CALVEX_EINVAL);

  wiring_type_preprocessor other;
  preproccessor_wiring_type_init(&other);
  // Adding installs a new chain in place of the old one and does not append to it. Both former
  // nodes must lose their owner, otherwise they would still point at a context that no longer
  // lists them.
  EXPECT_EQ(device_context_add_preproccessor(&m_Context, &other.head), CALVEX_OK);
  EXPECT_EQ(first.head.owner, nullptr);
  EXPECT_EQ(second.head.owner, nullptr);
  EXPECT_EQ(m_Context.preprocessors, &other.head);

  // Destroying an installed node detaches the owner's whole chain.
  preproccessor_wiring_type_destroy(&other.head);
  EXPECT_EQ(m_Context.preprocessors, nullptr);
  EXPECT_EQ(other.head.run, nullptr);
}

TEST_F(DeviceTest, WiringTypeFivePreprocessorFeedsLineVoltages) {
  wiring_type_preprocessor node;
  preproccessor_wiring_type_init(&node);
  preproccessor_wiring_type_set(&node, 5);
  ASSERT_EQ(device_context_add_preproccessor(&m_Context, &node.head), CALVEX_OK);
  std::vector<int16_t> v(4 * kN), i(4 * kN, 3);
  // Constant levels for the four channels make the differences easy to follow: 100 - 30 = 70, 30 -
  // (-130) = 160 and -130 - 100 = -230, which the r.m.s. reads as 230.
  std::fill(v.begin(), v.begin() + kN, 100);
  std::fill(v.begin() + kN, v.begin() + 2 * kN, 30);
  std::fill(v.begin() + 2 * kN, v.begin() + 3 * kN, -130);
  std::fill(v.begin() + 3 * kN, v.end(), 55);
  EXPECT_EQ(device_context_input(&m_Context, v.data(), 4 * kN, i.data(), 4 * kN), 225);
  EXPECT_NEAR(m_Context.voltage_rms[0].rms[0], 70 * 0.02093112f, 1e-5);
  EXPECT_NEAR(m_Context.voltage_rms[1].rms[0], 160 * 0.02093112f, 1e-5);
  EXPECT_NEAR(m_Context.voltage_rms[2].rms[0], 230 * 0.02093112f, 1e-5);
  // The fourth channel went in as 55 counts of voltage and 3 of current, so zero here means the
  // preprocessor cleared it before the meters ran.
  EXPECT_EQ(m_Context.voltage_rms[3].rms[0], 0.0f);
  EXPECT_EQ(m_Context.current_rms[3].rms[0], 0.0f);
  // node is a local variable and the context is destroyed later, in TearDown, so the chain is
  // detached while node still exists.
  device_context_del_preproccessor(&m_Context);
}

}  // namespace
