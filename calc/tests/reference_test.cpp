// Calvex against the numpy reference of data/gen_reference.py: one window of eight synthetic channels
// (harmonics, interharmonics, a band tone, DC, noise), the preprocessors and sample correction.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "calvex_test_support.h"
#include "data/reference_data.h"
#include "preprocessor_chain.h"

namespace {

using calvex_test::DeviceTest;

// Reads the whole file as 16-bit samples in the machine's own byte order. A file that cannot be
// opened gives an empty vector rather than an error, which Block() then reports; an odd last byte
// is dropped.
std::vector<int16_t> LoadSignals() {
  std::ifstream in(std::string(CALVEX_TEST_DATA) + "/reference_signals.bin", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The file is read on the first call and then shared by the tests of this program, so callers get
// a const reference and must copy what they change.
const std::vector<int16_t> &Signals() {
  static const std::vector<int16_t> samples = LoadSignals();
  return samples;
}

// Cuts one block out of the shared samples: where[0] is its first sample and where[1] its length.
// The result is a copy, so a test may change it in place.
std::vector<int16_t> Block(const uint32_t (&where)[2]) {
  const std::vector<int16_t> &all = Signals();
  EXPECT_GE(all.size(), static_cast<size_t>(where[0]) + where[1]) << "reference_signals.bin is short";
  // A block past the end of the file has already failed the test above. Zeros of the requested
  // length keep the callers' sizes right, so they do not read outside the vector.
  if (all.size() < static_cast<size_t>(where[0]) + where[1]) return std::vector<int16_t>(where[1]);
  return std::vector<int16_t>(all.begin() + where[0], all.begin() + where[0] + where[1]);
}

constexpr int kChannels = 8;  // V0..V3, I0..I3

// Relative tolerance plus an absolute floor taken as a share of the channel's largest harmonic value.
struct Row {
  // Also decides how the tolerance is built: ChannelResultsMatchNumpy looks for parts of this name
  // to tell percentages from plain values.
  const char *name;
  // Called after the window has run; returns the first of count values that belong to the channel.
  std::function<const float *(int channel)> actual;
  // Holds the channels one after another, count values each: with a count of 20, channel 3 starts
  // at index 60.
  const float *expected;
  uint32_t count;
  double relative;
  // 0 for the values taken straight from the r.m.s. meters, which are held to the relative
  // tolerance alone.
  double floor_share;
};

class ReferenceWindow : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    m_Voltage = Block(reference::kWindowVoltage);
    m_Current = Block(reference::kWindowCurrent);
  }

  // Feeds the stored window to the device. The input call takes pointers it could write through,
  // so it gets copies, and a test can run the same window again after changing a setting.
  int Run() {
    std::vector<int16_t> v = m_Voltage, i = m_Current;
    return device_context_input(&m_Context, v.data(), static_cast<uint32_t>(v.size()), i.data(),
                                static_cast<uint32_t>(i.size()));
  }

  // Maps the channel numbers of the reference tables to the device: 0 to 3 are voltages, 4 to 7
  // are currents 0 to 3. Window() and Half() split them the same way.
  harmonic_analyzer &Analyzer(int c) {
    return c < 4 ? m_Context.voltage_harmonics[c] : m_Context.current_harmonics[c - 4];
  }
  rms_meter &Window(int c) { return c < 4 ? m_Context.voltage_rms[c] : m_Context.current_rms[c - 4]; }
  rms_meter &Half(int c) { return c < 4 ? m_Context.voltage_half_rms[c] : m_Context.current_half_rms[c - 4]; }

  std::vector<int16_t> m_Voltage, m_Current;
};

TEST_F(ReferenceWindow, ChannelResultsMatchNumpy) {
  // Exact equality: both flags must be set and no other bit may be.
  ASSERT_EQ(Run(), CALVEX_WINDOW_DONE | CALVEX_VOLTAGE_CHANGE_STEP);
  using namespace reference;
  auto a = [this](int c) -> harmonic_analyzer & { return Analyzer(c); };
  // One row per result, with the reference array it is compared to. The meters' values are held to
  // 1e-6 or 2e-6, the analyzer's to 1e-4 plus the floor. A new row that holds percentages needs a
  // name that the check for percent below recognizes.
  const Row rows[] = {
      {"rms", [this](int c) { return &Window(c).rms[0]; }, k_rms, 1, 2e-6, 0},
      {"maximum", [this](int c) { return &Window(c).maximum[0]; }, k_maximum, 1, 1e-6, 0},
      {"minimum", [this](int c) { return &Window(c).minimum[0]; }, k_minimum, 1, 1e-6, 0},
      {"crest_factor", [this](int c) { return &Window(c).crest_factor[0]; }, k_crest_factor, 1, 2e-6, 0},
      {"rectified_mean", [this](int c) { return &Window(c).rectified_mean[0]; }, k_rectified_mean, 1, 2e-6, 0},
      {"form_factor", [this](int c) { return &Window(c).form_factor[0]; }, k_form_factor, 1, 2e-6, 0},
      {"half_rms", [this](int c) { return Half(c).rms; }, k_half_rms, k_half_rms_count, 2e-6, 0},
      {"dc", [a](int c) { return &a(c).dc; }, k_dc, 1, 1e-4, 1e-6},
      {"dc_ratio", [a](int c) { return &a(c).dc_ratio; }, k_dc_ratio, 1, 1e-4, 1e-6},
      {"harmonic", [a](int c) { return a(c).harmonic; }, k_harmonic, k_harmonic_count, 1e-4, 1e-6},
      {"harmonic_ratio", [a](int c) { return a(c).harmonic_ratio; }, k_harmonic_ratio, k_harmonic_ratio_count, 1e-4,
       1e-6},
      {"subgroup", [a](int c) { return a(c).subgroup; }, k_subgroup, k_subgroup_count, 1e-4, 1e-6},
      {"subgroup_ratio", [a](int c) { return a(c).subgroup_ratio; }, k_subgroup_ratio, k_subgroup_ratio_count, 1e-4,
       1e-6},
      {"interharmonic", [a](int c) { return a(c).interharmonic; }, k_interharmonic, k_interharmonic_count, 1e-4, 1e-6},
      {"band", [a](int c) { return a(c).band; }, k_band, k_band_count, 1e-4, 1e-6},
      {"thd", [a](int c) { return &a(c).thd; }, k_thd, 1, 1e-4, 1e-6},
      {"harmonic_total", [a](int c) { return &a(c).harmonic_total; }, k_harmonic_total, 1, 1e-4, 1e-6},
      {"interharmonic_distortion", [a](int c) { return &a(c).interharmonic_distortion; }, k_interharmonic_distortion, 1,
       1e-4, 1e-6},
      {"band_distortion", [a](int c) { return &a(c).band_distortion; }, k_band_distortion, 1, 1e-4, 1e-6},
      {"even_distortion", [a](int c) { return &a(c).even_distortion; }, k_even_distortion, 1, 1e-4, 1e-6},
      {"odd_distortion", [a](int c) { return &a(c).odd_distortion; }, k_odd_distortion, 1, 1e-4, 1e-6},
  };
  for (const Row &row : rows) {
    for (int c = 0; c < kChannels; ++c) {
      const float *got = row.actual(c);
      const float *want = row.expected + c * row.count;
      // The floor follows the channel's largest component, for percentages relative to the
      // channel's reference (a noise-only fundamental makes its ratios ill-conditioned).
      const float *harmonic = k_harmonic + c * k_harmonic_count;
      // Small components carry errors that come from the large ones in the same channel, so the
      // largest sets the scale for what counts as near zero.
      const double largest = *std::max_element(harmonic, harmonic + k_harmonic_count);
      const bool percent = std::strstr(row.name, "ratio") != nullptr || std::strstr(row.name, "distortion") ||
                           std::strcmp(row.name, "thd") == 0;
      // The percentages have two different bases: harmonic_ratio uses the first harmonic, the
      // others the first subgroup.
      const double reference =
          std::strcmp(row.name, "harmonic_ratio") == 0 ? harmonic[0] : k_subgroup[c * k_subgroup_count];
      // Puts the floor in the unit of the row. With a largest harmonic of 230 and a base of 230
      // the level is 100 percent; with 0.02 over a noisy base of 0.004 it rises to 500, and the
      // tolerance with it.
      const double level = percent ? 100.0 * largest / reference : largest;
      for (uint32_t k = 0; k < row.count; ++k) {
        // For an expected 100 percent at level 100 this gives 1e-4 * 100 + 1e-6 * 100 = 0.0101.
        // For an expected 0 the floor of 0.0001 is what remains; without it the result would have
        // to be exactly 0.
        const double tolerance = row.relative * std::fabs(want[k]) + row.floor_share * level;
        EXPECT_NEAR(got[k], want[k], tolerance) << row.name << " channel " << c << " index " << k;
      }
    }
  }
}

TEST_F(ReferenceWindow, PhasesRelativeToVoltageFundamental) {
  Run();
  using namespace reference;
  for (int c = 0; c < kChannels; ++c) {
    for (uint32_t h = 0; h < k_phase_degrees_count; ++h) {
      const float want = k_phase_degrees[c * k_phase_degrees_count + h];
      // NaN in the table marks a harmonic without a phase to compare. Without the skip each
      // comparison with NaN would fail.
      if (std::isnan(want)) continue;
      const float got = Analyzer(c).phase[h];
      EXPECT_GE(got, 0.0f);
      EXPECT_LT(got, 360.0f);
      // Compares angles around the circle: 359.999 against 0.001 differs by 359.998 directly, but
      // by 0.002 the short way, and that is what the limit of 0.01 applies to.
      double difference = std::fmod(std::fabs(got - want), 360.0);
      difference = std::min(difference, 360.0 - difference);
      EXPECT_LT(difference, 0.01) << "channel " << c << " order " << h + 1 << " got " << got << " want " << want;
    }
  }
  // Voltage 0's fundamental is the zero point of the other phases, so its own phase must be 0.
  EXPECT_FLOAT_EQ(Analyzer(0).phase[0], 0.0f);
}

TEST_F(ReferenceWindow, KFactorAndDisplacementFactor) {
  Run();
  // A reference into the context, so after the second Run() it shows the new results without being
  // fetched again.
  const pq_context &pq = m_Context.pq_contexts[0];
  for (int e = 0; e < 4; ++e) {
    EXPECT_NEAR(pq.k_factor[e], reference::kKFactorWeighted[e], 1e-4 * reference::kKFactorWeighted[e]) << e;
    // Entry 3's fundamentals are noise only: their angle is ill-conditioned.
    EXPECT_NEAR(pq.displacement_factor[e], reference::kDisplacementFactor[e], e < 3 ? 1e-5 : 1e-4) << e;
  }
  // The setting takes no context, so it is not tied to this device. It must come before Run(),
  // because the factors are worked out while the window is processed.
  calvex_set_kfactor_method(1, reference::kKFactorE, reference::kKFactorQ);
  Run();
  for (int e = 0; e < 4; ++e)
    EXPECT_NEAR(pq.k_factor[e], reference::kKFactorOdd[e], 1e-4 * reference::kKFactorOdd[e]) << e;
}

// Switches the base of the distortion from the fundamental to the total r.m.s. value, which gives
// a smaller figure: 10 percent of the fundamental is about 9.95 percent of the total.
TEST_F(ReferenceWindow, ThdRelativeToTotalRms) {
  calvex_set_harm_relative(1);
  Run();
  EXPECT_NEAR(Analyzer(0).thd, reference::kThdToRmsV0[0], 1e-4 * reference::kThdToRmsV0[0]);
}

// Device context of the preprocessor window: 6400 Hz, 50 Hz, 1280 samples, no bands.
class ReferencePreprocessing : public calvex_test::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // The configuration has to be complete before device_context_init, which receives it.
    m_Main.config.sample_rate = static_cast<float>(reference::kPreRate);
    m_Main.config.window_size = reference::kPreN;
    m_Main.config.band_count = 0;
    // If this fails GoogleTest skips the test body, but TearDown() still runs.
    ASSERT_EQ(device_context_init(&m_Context, &m_Main.config), CALVEX_OK);
    m_Voltage = Block(reference::kPreVoltage);
    m_Current = Block(reference::kPreCurrent);
  }
  void TearDown() override {
    device_context_del_preproccessor(&m_Context);
    device_context_destroy(&m_Context);
    SettingsTest::TearDown();
  }
  // Attaches the chain to the context and runs it over the member vectors. The nodes change the
  // samples in place, so a test compares m_Voltage and m_Current with the expected blocks
  // afterwards and must first save what it expects to stay the same.
  int RunChain(preprocessor_node *first) {
    device_context_add_preproccessor(&m_Context, first);
    return preproccess_run(first, m_Voltage.data(), static_cast<uint32_t>(m_Voltage.size()), m_Current.data(),
                           static_cast<uint32_t>(m_Current.size()));
  }

  calvex_test::MainConfig m_Main;
  device_context m_Context{};
  std::vector<int16_t> m_Voltage, m_Current;
};

// Type 4 rewrites both voltages and currents, and the chain returns 1. The integral and mean
// removal chains return 0.
TEST_F(ReferencePreprocessing, WiringTypeFourDerivesCurrentAndLineVoltages) {
  wiring_type_preprocessor node;
  preproccessor_wiring_type_init(&node);
  preproccessor_wiring_type_set(&node, 4);
  EXPECT_EQ(RunChain(&node.head), 1);
  EXPECT_EQ(m_Voltage, Block(reference::kWiring4Voltage));
  EXPECT_EQ(m_Current, Block(reference::kWiring4Current));
}

// A result outside the 16-bit range must wrap and not stop at the limit: 30000 + 10000 = 40000 is
// stored as 40000 - 65536 = -25536. Type 10 leaves the currents untouched.
TEST_F(ReferencePreprocessing, WiringTypeTenWrapsLikeInt16) {
  wiring_type_preprocessor node;
  preproccessor_wiring_type_init(&node);
  preproccessor_wiring_type_set(&node, 10);
  const std::vector<int16_t> current = m_Current;
  EXPECT_EQ(RunChain(&node.head), 1);
  EXPECT_EQ(m_Voltage, Block(reference::kWiring10Voltage));
  EXPECT_EQ(m_Current, current);
}

TEST_F(ReferencePreprocessing, IntegralIntegratesEveryCurrentChannel) {
  integral_preprocessor node;
  preproccessor_integral_init(&node);
  preproccessor_integral_set(&node, static_cast<float>(reference::kPreRate), reference::kIntegralGain);
  // No window is measured in this fixture, so the frequency is set by hand in each context before
  // the chain runs.
  for (uint32_t k = 0; k < m_Context.pq_count; ++k) m_Context.pq_contexts[k].frequency = reference::kIntegralFrequency;
  const std::vector<int16_t> voltage = m_Voltage;
  EXPECT_EQ(RunChain(&node.head), 0);
  EXPECT_EQ(m_Current, Block(reference::kIntegralCurrent));
  EXPECT_EQ(m_Voltage, voltage);
}

TEST_F(ReferencePreprocessing, DcRemovalSubtractsEachCurrentMean) {
  dc_removal_preprocessor node;
  calvex::dc_removal_preprocessor_init(&node);
  EXPECT_EQ(RunChain(&node.head), 0);
  EXPECT_EQ(m_Current, Block(reference::kDcRemovalCurrent));
}

TEST(ReferenceSampleFixing, DirectAndTableModes) {
  const std::vector<int16_t> input = Block(reference::kPreVoltage);
  // The first kPreN samples of the voltage block, which is one channel of it.
  const std::vector<int16_t> channel(input.begin(), input.begin() + reference::kPreN);
  sample_fixing fixing;
  ASSERT_EQ(sample_fixing_init(&fixing), CALVEX_OK);
  EXPECT_EQ(sample_fixing_set(&fixing, reference::kFixGain, reference::kFixOffset), 1);

  // No mode has been chosen yet, so this first pass checks the one in force after init and set.
  std::vector<int16_t> table = channel;
  sample_fixing_fix(&fixing, table.data(), static_cast<uint32_t>(table.size()));
  EXPECT_EQ(table, Block(reference::kFixTable));

  // Changing the field is enough to switch modes; the gain and offset set above stay in force. The
  // direct pass starts again from the unchanged channel, since fixing overwrites its input.
  fixing.mode = SAMPLE_FIXING_DIRECT;
  std::vector<int16_t> direct = channel;
  sample_fixing_fix(&fixing, direct.data(), static_cast<uint32_t>(direct.size()));
  EXPECT_EQ(direct, Block(reference::kFixDirect));
  sample_fixing_destroy(&fixing);
}

}  // namespace
