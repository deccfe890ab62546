// The DSP's flicker channel against the published test points of IEC 61000-4-15 Ed. 2 (both lamps
// on both networks), fed converter counts at 25.6 kHz as the measure engine feeds it: maximum
// instantaneous sensation 1 +- 8 % (tables 1 and 2), Pst 1 +- 5 % (table 5). The fluctuation meter
// beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "flicker_channel.h"
#include "fluctuation_meter.h"

namespace loop {
namespace {

struct Point {
  int table;
  int lamp;
  uint32_t line;  // Hz
  bool rectangular;
  double fm;
  double dv;  // percent, peak to peak
};

std::vector<Point> LoadPoints() {
  std::ifstream in(KX_FLICKER_TABLE);
  std::vector<Point> points;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream row(line);
    Point p{};
    std::string modulation, changes;
    row >> p.table >> p.lamp >> p.line >> modulation >> p.fm >> changes >> p.dv;
    p.rectangular = modulation == "rectangular";
    points.push_back(p);
  }
  return points;
}

constexpr float kVoltsPerCount = 0.0125F;  // 230 V r.m.s. is 26,022 counts peak
constexpr int16_t kDcOffset = 40;          // counts the converter adds

// u(t) = U sqrt2 sin(2 pi f t) (1 + dv/2 m(t)), second by second, in volts and in counts.
class Modulated {
 public:
  explicit Modulated(const Point& p) : m_P(p) {}
  const std::vector<float>& NextSecond() {
    m_Buffer.resize(25600);
    const std::complex<double> step = std::polar(1.0, 2 * std::numbers::pi * m_P.line / 25600);
    for (float& v : m_Buffer) {
      const double t = static_cast<double>(m_N++) / 25600;
      const double s = std::sin(2 * std::numbers::pi * m_P.fm * t);
      const double m = m_P.rectangular ? (s >= 0 ? 1.0 : -1.0) : s;
      v = static_cast<float>(230 * std::numbers::sqrt2 * m_Carrier.imag() * (1 + m_P.dv / 200 * m));
      m_Carrier *= step;
    }
    m_Carrier /= std::abs(m_Carrier);
    return m_Buffer;
  }
  std::vector<int16_t> NextSecondCounts() {
    const std::vector<float>& volts = NextSecond();
    std::vector<int16_t> counts(volts.size());
    std::transform(volts.begin(), volts.end(), counts.begin(),
                   [](float v) { return static_cast<int16_t>(std::lround(v / kVoltsPerCount) + kDcOffset); });
    return counts;
  }

 private:
  Point m_P;
  std::vector<float> m_Buffer;
  std::complex<double> m_Carrier{1, 0};
  int64_t m_N = 0;
};

class FlickerPoint : public ::testing::TestWithParam<Point> {};

// One second of counts in blocks of 1024, with the r.m.s. of its five 200 ms windows.
void FeedSecond(FlickerChannel& channel, Modulated& signal) {
  const std::vector<int16_t> counts = signal.NextSecondCounts();
  for (size_t i = 0; i < counts.size(); i += 1024) channel.Feed(counts.data() + i, 1024);
  for (size_t w = 0; w < counts.size(); w += 5120) {
    double sum2 = 0;
    for (size_t i = w; i < w + 5120; ++i) {
      const double v = (counts[i] - kDcOffset) * static_cast<double>(kVoltsPerCount);
      sum2 += v * v;
    }
    channel.AddWindowRms(std::sqrt(sum2 / 5120));
  }
}

TEST_P(FlickerPoint, MeetsThePublishedResponse) {
  const Point p = GetParam();
  FlickerChannel channel(p.line, p.lamp, kVoltsPerCount, kDcOffset);
  Modulated signal(p);
  if (p.table == 5) {
    for (int s = 0; s < 120; ++s) FeedSecond(channel, signal);
    const double settling = channel.ClosePst();
    for (int s = 0; s < 600; ++s) FeedSecond(channel, signal);
    const double pst = channel.ClosePst();
    EXPECT_NEAR(pst, 1.0, 0.05) << p.fm << " Hz";
    // Plt: cube root of the mean cube of the Pst since the last Plt.
    EXPECT_NEAR(channel.ClosePlt(), std::cbrt((std::pow(settling, 3) + std::pow(pst, 3)) / 2), 1e-3);
  } else {
    // The meter settles for a minute before it classifies.
    for (int s = 0; s < 80; ++s) FeedSecond(channel, signal);
    channel.TakePinstMax();
    for (int s = 0; s < 20; ++s) FeedSecond(channel, signal);
    EXPECT_NEAR(channel.TakePinstMax(), 1.0, 0.08) << p.fm << " Hz";
  }
}

INSTANTIATE_TEST_SUITE_P(Iec61000_4_15, FlickerPoint, ::testing::ValuesIn(LoadPoints()),
                         [](const ::testing::TestParamInfo<Point>& case_info) {
                           const Point& p = case_info.param;
                           return "Table" + std::to_string(p.table) + "_" + std::to_string(p.lamp) + "V" +
                                  std::to_string(p.line) + "Hz_" + std::to_string(case_info.index);
                         });

TEST(FlickerChannel, SteadyVoltageHasNoFlicker) {
  FlickerChannel channel(50, 230, kVoltsPerCount, kDcOffset);
  Modulated signal({1, 230, 50, false, 1.0, 0.0});
  EXPECT_EQ(channel.ClosePst(), 0.0);  // settling
  for (int s = 0; s < 90; ++s) FeedSecond(channel, signal);
  EXPECT_LT(channel.ClosePst(), 0.01);
  EXPECT_LT(channel.ClosePlt(), 0.01);
}

TEST(FluctuationMeter, SteadyVoltageHasNoFluctuationOrChanges) {
  FluctuationMeter meter(50.0);
  Modulated signal({1, 230, 50, false, 1.0, 0.0});
  for (int s = 0; s < 30; ++s) meter.Feed(signal.NextSecond().data(), 25600, 230);
  const FluctuationResult r = meter.CloseInterval();
  EXPECT_LT(r.range, 0.01);
  EXPECT_EQ(r.changes, 0u);
}

TEST(FluctuationMeter, RectangularStepsGiveTheirRangeAndTwoChangesPerPeriod) {
  FluctuationMeter meter(50.0);
  Modulated signal({2, 230, 50, true, 0.5, 2.0});  // 230 V +- 1 %, one period every 2 s
  for (int s = 0; s < 10; ++s) meter.Feed(signal.NextSecond().data(), 25600, 230);
  meter.CloseInterval();
  for (int s = 0; s < 20; ++s) meter.Feed(signal.NextSecond().data(), 25600, 230);
  const FluctuationResult r = meter.CloseInterval();
  EXPECT_NEAR(r.range, 4.6, 0.05);
  EXPECT_NEAR(static_cast<double>(r.changes), 20.0, 1.0);
}

}  // namespace
}  // namespace loop
