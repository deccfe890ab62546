// The flicker meter against the published IEC 61000-4-15 Ed. 2 test points, through the device
// context: contiguous 200 ms windows of a modulated int16 sine, Pinst read from the channel's output,
// Pst closed with device_context_flicker_done.
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calvex.h"

namespace {

// Feeds the flicker meter a synthetic mains sine with a known modulation and checks what the meter
// reports. Test points come from a tab-separated file, are split by table number into two suites,
// and each test builds one rig around its point. The rig sets up a one-channel device context, and
// its run generates window after window, passes each to the context and reads the flicker channel
// back. The interval is closed twice: once to throw away the settling time, and once at the end so
// that Pst covers the measured part alone.
struct FlickerPoint {
  int table;
  int lamp;
  int frequency;
  bool rectangular;
  double changes_per_minute;
  double dv_percent;
  std::string name;
};

void PrintTo(const FlickerPoint &p, std::ostream *os) { *os << p.name << " dV/V " << p.dv_percent << " %"; }

std::vector<FlickerPoint> LoadPoints(const char *file) {
  std::vector<FlickerPoint> points;
  std::ifstream in(std::string(CALVEX_TEST_DATA) + "/flicker/" + file);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream row(line);
    FlickerPoint p{};
    std::string modulation, expect;
    double fm = 0.0;
    row >> p.table >> p.lamp >> p.frequency >> modulation >> fm >> p.changes_per_minute >> p.dv_percent >> expect;
    // A row that lacks any of the eight columns, or has text where a number belongs, is skipped.
    // The last column is read for this check only.
    if (!row) continue;
    p.rectangular = modulation == "rectangular";
    // Test names must be unique and may hold only letters, digits and underscores, so the rate is
    // cut to a whole number: 39.0 changes in table 5 at 230 V and 50 Hz give
    // T5_230V50Hz_rectangular_39cpm. Two rows differing only in the fraction of the rate, or only
    // in dV/V, would clash.
    p.name = "T" + std::to_string(p.table) + "_" + std::to_string(p.lamp) + "V" + std::to_string(p.frequency) + "Hz_" +
             modulation + "_" + std::to_string(static_cast<int>(p.changes_per_minute)) + "cpm";
    points.push_back(p);
  }
  return points;
}

struct FlickerResult {
  float pinst_max;
  float pst;
  uint32_t output_length;  // instantaneous values per window
};

// One voltage channel, no current channel, no measurement point.
class FlickerRig {
 public:
  // A window is a fifth of a second: 25600 / 5 = 5120 samples at 50 Hz, 30720 / 5 = 6144 at 60 Hz.
  // The scale maps the lamp's peak voltage to 20000 counts, which leaves room below 32767 for the
  // modulation to raise the peak.
  explicit FlickerRig(const FlickerPoint &p)
      : m_Point(p),
        m_Rate(p.frequency == 60 ? 30720.0 : 25600.0),
        m_N(static_cast<uint32_t>(m_Rate / 5.0)),
        m_Scale(static_cast<float>(p.lamp * std::sqrt(2.0) / 20000.0)) {
    m_Config = {1,
                0,
                static_cast<float>(m_Rate),
                m_N,
                m_Scale,
                1.0f,
                "flicker",
                50,
                50,
                50,
                35,
                {0, 0, 0, 0},
                static_cast<uint32_t>(p.frequency),
                m_Table};
    // The lamp is selected only if the context came up. The outcome is kept in a flag because a
    // constructor cannot use ASSERT; tests check Ready() first.
    m_Ready = device_context_init(&m_Context, &m_Config) == CALVEX_OK &&
              device_context_flicker_select_lamp(&m_Context, p.lamp, p.frequency) == CALVEX_OK;
    m_Samples.resize(m_N);
  }
  ~FlickerRig() { device_context_destroy(&m_Context); }
  // The configuration points at this object's own table and the context was initialised from this
  // object's configuration, so a copy would refer back to the original.
  FlickerRig(const FlickerRig &) = delete;
  FlickerRig &operator=(const FlickerRig &) = delete;

  bool Ready() const { return m_Ready; }

  // Runs settle + measure seconds; Pinst maximum over the measured part, Pst of it.
  FlickerResult Run(double settle_seconds, double measure_seconds) {
    FlickerResult r{0.0f, 0.0f, 0};
    // Five windows make a second: 120 s of settling is 600 windows, and 600 s of measuring brings
    // the total to 3600.
    const auto settle = static_cast<uint64_t>(settle_seconds * 5.0);
    const auto total = settle + static_cast<uint64_t>(measure_seconds * 5.0);
    const flicker_channel &channel = m_Context.flicker[0];
    for (uint64_t w = 0; w < total; ++w) {
      if (w == settle) device_context_flicker_done(&m_Context);  // discards what the settling time classified
      Fill(w);
      // The -1 results lie outside both tolerances, so a refused window fails the test.
      if (device_context_input(&m_Context, m_Samples.data(), m_N, nullptr, 0) <= 0)
        return FlickerResult{-1.0f, -1.0f, 0};
      if (w >= settle)
        for (uint32_t k = 0; k < channel.output_length; ++k) r.pinst_max = std::max(r.pinst_max, channel.output[k]);
    }
    device_context_flicker_done(&m_Context);
    r.pst = channel.pst;
    r.output_length = channel.output_length;
    return r;
  }

 private:
  void Fill(uint64_t window) {
    const double amplitude = m_Point.lamp * std::sqrt(2.0) / m_Scale;
    // dV/V is the whole change from low to high, so half of it goes to each side: 1 % gives an
    // envelope from 0.995 to 1.005.
    const double depth = m_Point.dv_percent / 100.0 / 2.0;
    // One modulation period holds two changes, hence 120 and not 60: 120 changes per minute are 1
    // Hz.
    const double fm = m_Point.changes_per_minute / 120.0;
    const double w = 2.0 * M_PI * m_Point.frequency;
    for (uint32_t k = 0; k < m_N; ++k) {
      // Time counts from the first window of the run, so carrier and modulation continue without a
      // jump from one window to the next.
      const double t = static_cast<double>(window * m_N + k) / m_Rate;
      // The phase of the modulation taken modulo one period keeps the square wave exact.
      const double cycle = std::fmod(fm * t, 1.0);
      const double m = m_Point.rectangular ? (cycle < 0.5 ? 1.0 : -1.0) : std::sin(2.0 * M_PI * cycle);
      m_Samples[k] = static_cast<int16_t>(std::lround(amplitude * std::sin(w * t) * (1.0 + depth * m)));
    }
  }

  FlickerPoint m_Point;
  double m_Rate;
  uint32_t m_N;
  float m_Scale;
  pq_context_definition m_Table[1] = {{{CALVEX_DEFINITION_END, 0, 0, 0}, {0, 0, 0, 0}, nullptr}};
  device_context_config m_Config{};
  device_context m_Context{};
  std::vector<int16_t> m_Samples;
  bool m_Ready = false;
};

class FlickerPinst : public ::testing::TestWithParam<FlickerPoint> {};
class FlickerPst : public ::testing::TestWithParam<FlickerPoint> {};

// Tables 1 and 2: the listed modulation gives a maximum instantaneous flicker sensation of 1.
TEST_P(FlickerPinst, MaximumIsOne) {
  FlickerRig rig(GetParam());
  ASSERT_TRUE(rig.Ready());
  const FlickerResult r = rig.Run(120.0, 30.0);
  RecordProperty("pinst_max", std::to_string(r.pinst_max));
  EXPECT_NEAR(r.pinst_max, 1.0, 0.08) << GetParam().name;
}

// Table 5: the listed rectangular modulation gives Pst 1 within 5 %, for both lamps on both networks.
TEST_P(FlickerPst, IsOne) {
  const FlickerPoint &p = GetParam();
  FlickerRig rig(p);
  ASSERT_TRUE(rig.Ready());
  const FlickerResult r = rig.Run(120.0, 600.0);
  RecordProperty("pst", std::to_string(r.pst));
  EXPECT_NEAR(r.pst, 1.0, 0.05) << p.name;
  // Both networks give one value per 64 samples: 6144 / 64 = 96 and 5120 / 64 = 80.
  EXPECT_EQ(r.output_length, p.frequency == 60 ? 96u : 80u);
}

// With pst set, only table 5 is kept; without it, every other table.
std::vector<FlickerPoint> Select(std::vector<FlickerPoint> points, bool pst) {
  std::vector<FlickerPoint> out;
  for (const FlickerPoint &p : points)
    if ((p.table == 5) == pst) out.push_back(p);
  return out;
}

std::string PointName(const ::testing::TestParamInfo<FlickerPoint> &info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Iec61000_4_15, FlickerPinst,
                         ::testing::ValuesIn(Select(LoadPoints("iec61000-4-15-ed2.tsv"), false)), PointName);
INSTANTIATE_TEST_SUITE_P(Iec61000_4_15, FlickerPst,
                         ::testing::ValuesIn(Select(LoadPoints("iec61000-4-15-ed2.tsv"), true)), PointName);

}  // namespace
