// The flicker meter against the published test points of IEC 61000-4-15 Ed. 2 (230 V lamp,
// 50 Hz): maximum instantaneous sensation 1 +- 8 % (tables 1 and 2), Pst 1 +- 5 % (table 5).
#include "flicker_meter.h"

#include <gtest/gtest.h>

#include <complex>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace loop {
namespace {

struct Point {
  int table;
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
    std::string lamp, hz, modulation, changes;
    row >> p.table >> lamp >> hz >> modulation >> p.fm >> changes >> p.dv;
    p.rectangular = modulation == "rectangular";
    points.push_back(p);
  }
  return points;
}

// u(t) = U sqrt2 sin(2 pi 50 t) (1 + dv/2 m(t)), fed second by second.
class Modulated {
 public:
  explicit Modulated(const Point& p) : m_P(p) {}
  const std::vector<float>& NextSecond() {
    m_Buffer.resize(25600);
    const std::complex<double> step = std::polar(1.0, 2 * std::numbers::pi * 50 / 25600);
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

 private:
  Point m_P;
  std::vector<float> m_Buffer;
  std::complex<double> m_Carrier{1, 0};
  int64_t m_N = 0;
};

class FlickerPoint : public ::testing::TestWithParam<Point> {};

TEST_P(FlickerPoint, MeetsThePublishedResponse) {
  const Point p = GetParam();
  FlickerMeter meter(50.0);
  Modulated signal(p);
  if (p.table == 5) {
    for (int s = 0; s < 120; ++s) meter.Feed(signal.NextSecond().data(), 25600, 230);
    meter.CloseInterval();
    for (int s = 0; s < 600; ++s) meter.Feed(signal.NextSecond().data(), 25600, 230);
    EXPECT_NEAR(meter.CloseInterval().pst, 1.0, 0.05) << p.fm << " Hz";
  } else {
    double maximum = 0;
    for (int s = 0; s < 60; ++s) {
      const std::vector<float>& second = signal.NextSecond();
      for (size_t i = 0; i < second.size(); i += 256) {
        meter.Feed(second.data() + i, 256, 230);
        if (s >= 40) maximum = std::max(maximum, meter.LastPinst());
      }
    }
    EXPECT_NEAR(maximum, 1.0, 0.08) << p.fm << " Hz";
  }
}

INSTANTIATE_TEST_SUITE_P(Iec61000_4_15, FlickerPoint, ::testing::ValuesIn(LoadPoints()),
                         [](const ::testing::TestParamInfo<Point>& info) {
                           return "Table" + std::to_string(info.param.table) + "_" + std::to_string(info.index);
                         });

TEST(FlickerMeter, SteadyVoltageHasNoFlickerFluctuationOrChanges) {
  FlickerMeter meter(50.0);
  Modulated signal({1, false, 1.0, 0.0});
  for (int s = 0; s < 30; ++s) meter.Feed(signal.NextSecond().data(), 25600, 230);
  const FluctuationResult r = meter.CloseInterval();
  EXPECT_LT(r.pst, 0.01);
  EXPECT_LT(r.range, 0.01);
  EXPECT_EQ(r.changes, 0u);
}

TEST(FlickerMeter, RectangularStepsGiveTheirRangeAndTwoChangesPerPeriod) {
  FlickerMeter meter(50.0);
  Modulated signal({2, true, 0.5, 2.0});  // 230 V +- 1 %, one period every 2 s
  for (int s = 0; s < 10; ++s) meter.Feed(signal.NextSecond().data(), 25600, 230);
  meter.CloseInterval();
  for (int s = 0; s < 20; ++s) meter.Feed(signal.NextSecond().data(), 25600, 230);
  const FluctuationResult r = meter.CloseInterval();
  EXPECT_NEAR(r.range, 4.6, 0.05);
  EXPECT_NEAR(static_cast<double>(r.changes), 20.0, 1.0);
  EXPECT_DOUBLE_EQ(LongTermFlicker({1.0, 1.0, 1.0}), 1.0);
  EXPECT_NEAR(LongTermFlicker({2.0, 0.0}), std::cbrt(4.0), 1e-12);
}

}  // namespace
}  // namespace loop
