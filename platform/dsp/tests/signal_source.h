// Synthetic three-phase signals quantised to converter counts, one second (25 blocks) at a time,
// in the sample-message channel order (UA UB UC UN IA IB IC IN, 1024 samples per channel).
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace loop::test {

struct Tone {
  double order;     // multiple of the fundamental (may be fractional)
  double rms;       // primary units
  double phaseDeg;  // at t = 0
};

struct ThreePhase {
  double frequency = 50.0;
  std::array<std::vector<Tone>, 8> channels;  // primary volts / amperes
};

inline constexpr double kRate = 25600.0;
inline constexpr double kVoltCount = 20.0 / 65536.0 * 10.0 * 100.0;  // PT 10, PtRatio 100
inline constexpr double kCurCount = 20.0 / 65536.0 * 1.0 * 40.0;     // CT 1, CtRatio 40

// Balanced phases: phase p lags by 120 p degrees for order h times h.
inline ThreePhase Balanced(double f, double u, double i, double lagDeg) {
  ThreePhase s;
  s.frequency = f;
  for (int p = 0; p < 3; ++p) {
    s.channels[p].push_back({1, u, -120.0 * p});
    s.channels[4 + p].push_back({1, i, -120.0 * p - lagDeg});
  }
  return s;
}

class SignalSource {
 public:
  explicit SignalSource(ThreePhase s) : m_S(std::move(s)) {}

  // Next second: 25 blocks of 8 x 1024 counts.
  std::vector<int16_t> NextSecond() {
    std::vector<int16_t> out(25 * 8 * 1024);
    for (int b = 0; b < 25; ++b) {
      for (int ch = 0; ch < 8; ++ch) {
        const double scale = ch < 4 ? kVoltCount : kCurCount;
        for (int n = 0; n < 1024; ++n) {
          const double t = static_cast<double>(m_Sample + b * 1024 + n) / kRate;
          double v = 0;
          for (const Tone& tone : m_S.channels[ch]) {
            v += tone.rms * std::numbers::sqrt2 *
                 std::cos(2 * std::numbers::pi * tone.order * m_S.frequency * t +
                          tone.phaseDeg * std::numbers::pi / 180);
          }
          const long count = std::lround(v / scale);
          if (count < -32768 || count > 32767) throw std::out_of_range("signal beyond the converter's range");
          out[(b * 8 + ch) * 1024 + n] = static_cast<int16_t>(count);
        }
      }
    }
    m_Sample += 25 * 1024;
    return out;
  }

 private:
  ThreePhase m_S;
  int64_t m_Sample = 0;
};

}  // namespace loop::test
