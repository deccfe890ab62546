// The measurement record against the analytic values of the signals it was computed from.
#include "measure_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "ce/time.h"
#include "loop/record_layout.h"
#include "signal_source.h"

namespace loop {
namespace {

using test::Tone;
using cd = std::complex<double>;
namespace r = rec;

constexpr double kUn = 5770.0;  // nominal primary voltage
constexpr double kIn = 200.0;   // nominal primary current

DspSettings Settings(uint8_t wiring = 0x32) {
  DspSettings s;
  s.wiring = wiring;
  s.pt = 10;
  s.ptRatio = 100;
  s.ptN = 100;
  s.ct = 1;
  s.ctRatio = 40;
  s.ctN = 40;
  s.volNominal = 57.7F;
  s.curNominal = 5;
  return s;
}

float Word(const std::vector<uint32_t>& record, uint32_t w) {
  float v;
  std::memcpy(&v, &record[w], 4);
  return v;
}

SYSTEMTIME At(int second) {
  SYSTEMTIME t{2026, 12, 4, 17, 10, 0, 0, 0};
  t.wMinute = static_cast<uint16_t>(second / 60);
  t.wSecond = static_cast<uint16_t>(second % 60);
  return t;
}

// r.m.s. phasor of order h of a channel.
cd Phasor(const std::vector<Tone>& tones, double h) {
  cd sum{};
  for (const Tone& t : tones) {
    if (std::abs(t.order - h) < 1e-9) sum += std::polar(t.rms, t.phaseDeg * std::numbers::pi / 180);
  }
  return sum;
}

double Rms(const std::vector<Tone>& tones) {
  double s = 0;
  for (const Tone& t : tones) s += t.rms * t.rms;
  return std::sqrt(s);
}

// Runs three seconds on a network (50 or 60 Hz; 0: the one nearest the signal's frequency) and
// returns the last record.
std::vector<uint32_t> Measure(const test::ThreePhase& s, uint8_t wiring = 0x32, uint32_t network = 0) {
  DspSettings settings = Settings(wiring);
  settings.frequency = network != 0 ? network : (s.frequency > 55.0 ? 60 : 50);
  MeasureEngine engine(settings);
  test::SignalSource source(s);
  std::vector<uint32_t> record(r::kWords);
  for (int second = 1; second <= 3; ++second) engine.Compute(source.NextSecond().data(), At(second), record.data());
  return record;
}

// IEC 61000-4-7 class I: 5 % of the value above 1 % (voltage) or 3 % (current) of the nominal,
// else 0.05 % or 0.15 % of the nominal.
void ExpectHarmonic(double measured, double expected, double nominal, bool voltage, const char* what, int h) {
  const double threshold = nominal * (voltage ? 0.01 : 0.03);
  const double tolerance = expected >= threshold ? 0.05 * expected : nominal * (voltage ? 0.0005 : 0.0015);
  EXPECT_NEAR(measured, expected, tolerance) << what << " order " << h;
}

test::ThreePhase Distorted(double f) {
  test::ThreePhase s = test::Balanced(f, kUn, kIn, 30.0);
  for (int p = 0; p < 3; ++p) {
    s.channels[p].push_back({5, 0.05 * kUn, -600.0 * p + 20});
    s.channels[p].push_back({7, 0.03 * kUn, -840.0 * p - 45});
    s.channels[p].push_back({23, 0.005 * kUn, 10});
    s.channels[4 + p].push_back({3, 0.10 * kIn, -360.0 * p + 60});
    s.channels[4 + p].push_back({5, 0.04 * kIn, -600.0 * p - 10});
    s.channels[4 + p].push_back({11, 0.02 * kIn, 0});
  }
  s.channels[0].push_back({7.5, 0.01 * kUn, 0});  // interharmonic between 7 and 8
  return s;
}

// A line frequency on a network.
struct LineOnNetwork {
  double frequency;
  uint32_t network;
};

class EngineAtFrequency : public ::testing::TestWithParam<LineOnNetwork> {};

TEST_P(EngineAtFrequency, RmsHarmonicsFrequencyAndPowersMatchTheSignal) {
  const double f = GetParam().frequency;
  const test::ThreePhase s = Distorted(f);
  const std::vector<uint32_t> rec = Measure(s, 0x32, GetParam().network);

  EXPECT_NEAR(Word(rec, r::kFreqHz), f, 0.010);
  for (uint32_t p = 0; p < 3; ++p) {
    const auto& u = s.channels[p];
    const auto& i = s.channels[4 + p];
    EXPECT_NEAR(Word(rec, r::kVoltRms + p), Rms(u), 0.001 * kUn) << p;
    EXPECT_NEAR(Word(rec, r::kCurRms + p), Rms(i), 0.001 * kIn) << p;
    // Line voltage: difference of the phase phasors order by order.
    const auto& u2 = s.channels[(p + 1) % 3];
    double line2 = 0;
    for (double h : {1.0, 5.0, 7.0, 23.0, 7.5}) line2 += std::norm(Phasor(u, h) - Phasor(u2, h));
    EXPECT_NEAR(Word(rec, r::kLineVoltRms + p), std::sqrt(line2), 0.001 * kUn * 1.732) << p;

    double uh2 = 0;
    for (uint32_t h = 1; h <= 50; ++h) {
      const double uh = std::abs(Phasor(u, h)), ih = std::abs(Phasor(i, h));
      ExpectHarmonic(Word(rec, r::VoltHarmRms(p, h)), uh, kUn, true, "U", h);
      ExpectHarmonic(Word(rec, r::CurHarm(p, h)), ih, kIn, false, "I", h);
      if (h >= 2) uh2 += uh * uh;
    }
    EXPECT_NEAR(Word(rec, r::VoltThd(p)), 100 * std::sqrt(uh2) / kUn, 0.05 * 100 * std::sqrt(uh2) / kUn);
    EXPECT_NEAR(Word(rec, r::VoltHarmContent(p, 5)), 5.0, 0.25);
    EXPECT_NEAR(Word(rec, r::CurHarmContent(p, 3)), 10.0, 0.5);
    EXPECT_NEAR(Word(rec, r::VoltHarmAngle(p, 1)), p == 0 ? 0.0 : (p == 1 ? -120.0 : 120.0), 0.2);
    EXPECT_NEAR(Word(rec, r::CurHarmAngle(p, 1)), Word(rec, r::VoltHarmAngle(p, 1)) - 30.0, 0.2);

    // Active power: sum over the orders present in both; reactive: the same with the sine.
    cd sPower{};
    for (double h : {1.0, 3.0, 5.0, 7.0, 11.0}) sPower += Phasor(u, h) * std::conj(Phasor(i, h));
    const double apparent = Rms(u) * Rms(i);
    EXPECT_NEAR(Word(rec, r::Power(1 + p, 0)), sPower.real(), 0.001 * apparent) << p;
    EXPECT_NEAR(Word(rec, r::Power(1 + p, 1)), sPower.imag(), 0.001 * apparent) << p;
    EXPECT_NEAR(Word(rec, r::Power(1 + p, 2)), apparent, 0.001 * apparent) << p;
    EXPECT_NEAR(Word(rec, r::PowerFactor(1 + p)), sPower.real() / apparent, 0.001);
    EXPECT_NEAR(Word(rec, r::kDisplacementFactor + p), std::cos(30.0 * std::numbers::pi / 180), 0.001);
  }
  // The interharmonic of order 7.5 falls in group 7 of L1 only.
  EXPECT_NEAR(Word(rec, r::VoltInterGroup(0, 7)), 0.01 * kUn, 0.05 * 0.01 * kUn);
  EXPECT_NEAR(Word(rec, r::VoltInterContent(0, 7)), 1.0, 0.05);
  EXPECT_LT(Word(rec, r::VoltInterGroup(1, 7)), 0.0005 * kUn);
  // Balanced: no negative or zero sequence of the fundamental.
  EXPECT_NEAR(Word(rec, r::kVoltPosSeq), kUn, 0.001 * kUn);
  EXPECT_NEAR(Word(rec, r::kVoltUnbalance), 0.0, 0.01);
  EXPECT_NEAR(Word(rec, r::kCurUnbalance), 0.0, 0.01);
}

// Around the nominal, and the ends of the range the windows follow (15 % of the nominal).
INSTANTIATE_TEST_SUITE_P(OffNominal, EngineAtFrequency,
                         ::testing::Values(LineOnNetwork{49.5, 50}, LineOnNetwork{50.0, 50}, LineOnNetwork{50.5, 50},
                                           LineOnNetwork{59.5, 60}, LineOnNetwork{60.0, 60}, LineOnNetwork{60.5, 60},
                                           LineOnNetwork{42.5, 50}, LineOnNetwork{57.5, 50}, LineOnNetwork{51.0, 60},
                                           LineOnNetwork{69.0, 60}));

TEST(MeasureEngine, LinesBeyondTheRangeGetTheNominalWindows) {
  for (const LineOnNetwork& line :
       {LineOnNetwork{42.3, 50}, LineOnNetwork{57.7, 50}, LineOnNetwork{50.8, 60}, LineOnNetwork{69.2, 60}}) {
    const std::vector<uint32_t> rec = Measure(test::Balanced(line.frequency, kUn, kIn, 0.0), 0x32, line.network);
    EXPECT_EQ(Word(rec, r::kFreqHz), static_cast<float>(line.network)) << line.frequency;
  }
}

TEST(MeasureEngine, UnbalanceAndSequencesOfAnUnbalancedSystem) {
  test::ThreePhase s;
  s.frequency = 49.5;
  const std::array<double, 3> mags{1.0, 0.95, 1.02}, angles{0, -122, 119};
  for (int p = 0; p < 3; ++p) {
    s.channels[p].push_back({1, mags[p] * kUn, angles[p]});
    s.channels[4 + p].push_back({1, mags[2 - p] * kIn, angles[p] - 20});
  }
  const std::vector<uint32_t> rec = Measure(s);
  const cd a = std::polar(1.0, 2 * std::numbers::pi / 3);
  auto seq = [&](int base) {
    const cd x = Phasor(s.channels[base], 1), y = Phasor(s.channels[base + 1], 1), z = Phasor(s.channels[base + 2], 1);
    return std::array<double, 3>{std::abs(x + y + z) / 3, std::abs(x + a * y + a * a * z) / 3,
                                 std::abs(x + a * a * y + a * z) / 3};
  };
  const auto us = seq(0), is = seq(4);
  EXPECT_NEAR(Word(rec, r::kVoltZeroSeq), us[0], 0.001 * us[1]);
  EXPECT_NEAR(Word(rec, r::kVoltPosSeq), us[1], 0.001 * us[1]);
  EXPECT_NEAR(Word(rec, r::kVoltNegSeq), us[2], 0.001 * us[1]);
  EXPECT_NEAR(Word(rec, r::kCurNegSeq), is[2], 0.001 * is[1]);
  const double uneg = 100 * us[2] / us[1], uzero = 100 * us[0] / us[1], ineg = 100 * is[2] / is[1];
  EXPECT_NEAR(Word(rec, r::kVoltUnbalance), uneg, 0.001 * uneg + 0.01);
  EXPECT_NEAR(Word(rec, r::kVoltZeroUnbalance), uzero, 0.001 * uzero + 0.01);
  EXPECT_NEAR(Word(rec, r::kCurUnbalance), ineg, 0.001 * ineg + 0.01);
  cd total{};
  for (int p = 0; p < 3; ++p) total += Phasor(s.channels[p], 1) * std::conj(Phasor(s.channels[4 + p], 1));
  EXPECT_NEAR(Word(rec, r::Power(0, 0)), total.real(), 0.001 * std::abs(total));
  EXPECT_NEAR(Word(rec, r::Power(0, 1)), total.imag(), 0.001 * std::abs(total));
}

TEST(MeasureEngine, ThreeWireTotalsByTwoWattmeters) {
  // Channels carry U12, U23, U31 of a balanced system; currents lag their phase voltage by 25 degrees.
  test::ThreePhase s;
  const double un = 0.5 * kUn;  // line voltages within the converter's range
  const double ul = un * std::sqrt(3.0);
  for (int p = 0; p < 3; ++p) {
    s.channels[p].push_back({1, ul, 30.0 - 120.0 * p});
    s.channels[4 + p].push_back({1, kIn, -120.0 * p - 25.0});
  }
  const std::vector<uint32_t> rec = Measure(s, 0x23);
  const double p = 3 * un * kIn * std::cos(25 * std::numbers::pi / 180);
  const double q = 3 * un * kIn * std::sin(25 * std::numbers::pi / 180);
  EXPECT_NEAR(Word(rec, r::Power(0, 0)), p, 0.001 * 3 * un * kIn);
  EXPECT_NEAR(Word(rec, r::Power(0, 1)), q, 0.001 * 3 * un * kIn);
  EXPECT_NEAR(Word(rec, r::Power(0, 2)), 3 * un * kIn, 0.001 * 3 * un * kIn);
  EXPECT_NEAR(Word(rec, r::kLineVoltRms), ul, 0.001 * ul);
  EXPECT_EQ(Word(rec, r::Power(1, 0)), 0.0F);
}

TEST(MeasureEngine, CalibrationOffsetsAndGainsApplyPerChannel) {
  DspSettings settings = Settings();
  settings.rmsGains[1] = 1.01F;
  settings.dcOffsets[0] = 100;  // counts
  MeasureEngine engine(settings);
  test::SignalSource source(test::Balanced(50.0, kUn, kIn, 0.0));
  std::vector<uint32_t> rec(r::kWords);
  for (int second = 1; second <= 2; ++second) engine.Compute(source.NextSecond().data(), At(second), rec.data());
  EXPECT_NEAR(Word(rec, r::kVoltRms + 1), 1.01 * kUn, 0.001 * kUn);
  // A DC offset of 100 counts removed from a signal without DC leaves DC of -100 counts.
  const double dc = 100 * test::kVoltCount;
  EXPECT_NEAR(Word(rec, r::kVoltRms), std::sqrt(kUn * kUn + dc * dc), 0.001 * kUn);
  EXPECT_NEAR(Word(rec, r::VoltHarmRms(0, 1)), kUn, 0.001 * kUn);
}

}  // namespace
}  // namespace loop

namespace loop {
namespace {

TEST(MeasureEngine, PstAndPltValidWordsComeWithTheTenMinuteAndTwoHourBoundaries) {
  MeasureEngine engine(Settings());
  test::SignalSource source(test::Balanced(50.0, kUn, kIn, 0.0));
  std::vector<uint32_t> rec(r::kWords);
  // Seconds ending 11:59:49 .. 12:00:02.
  for (int s = 49; s <= 62; ++s) {
    SYSTEMTIME t{2026,
                 12,
                 4,
                 17,
                 static_cast<uint16_t>(s < 60 ? 11 : 12),
                 static_cast<uint16_t>(s < 60 ? 59 : 0),
                 static_cast<uint16_t>(s % 60),
                 0};
    engine.Compute(source.NextSecond().data(), t, rec.data());
    const uint32_t expected = s == 60 ? 1u : 0u;
    EXPECT_EQ(rec[r::kPstValid], expected) << s;
    EXPECT_EQ(rec[r::kPltValid], expected) << s;
    if (s >= 60) {
      // Steady voltage: no flicker, no fluctuation, no changes; later records keep the values.
      for (uint32_t p = 0; p < 3; ++p) {
        EXPECT_LT(Word(rec, r::kPst + p), 0.05F);
        EXPECT_LT(Word(rec, r::kPlt + p), 0.05F);
        EXPECT_LT(Word(rec, r::kVoltFluct + p), 0.01F);
        EXPECT_EQ(rec[r::kVoltChangeCount + p], 0u);
      }
    }
  }
}

// Seconds given from 10:00:00 of the test day, a two-hour end. Pst closes once per interval, at
// the clock's time of its end; a set clock is no end.
TEST(MeasureEngine, PstAndPltCloseOnceAcrossLostSecondsAndClockSettings) {
  struct Run {
    int from;  // end of the first second, seconds after 10:00:00
    int count;
  };
  struct Case {
    const char* name;
    std::vector<Run> runs;
    std::vector<std::string> closed;  // the seconds whose record has a new Pst, "+Plt" with a new Plt
  };
  const Case cases[] = {
      {"seconds lost across an end", {{597, 2}, {602, 3}}, {"602"}},
      {"seconds lost across a two-hour end", {{7198, 1}, {7201, 2}}, {"7201+Plt"}},
      {"set back an hour", {{595, 3}, {598 - 3600, 5}}, {"-3000"}},
      {"set ahead two hours", {{595, 3}, {598 + 7200, 5}}, {"7800"}},
      {"the same second twice at an end", {{598, 3}, {600, 2}}, {"600"}},
      // The clock passes 10:00:00 again: that end closes the seconds since the last one.
      {"set back past a two-hour end", {{-2, 3}, {-3, 5}}, {"0+Plt", "0+Plt"}},
  };
  const ce::FileTime base = [] {
    ce::FileTime t = 0;
    EXPECT_TRUE(ce::SystemTimeToFileTime(SYSTEMTIME{2026, 12, 4, 17, 10, 0, 0, 0}, &t));
    return t;
  }();
  for (const Case& c : cases) {
    MeasureEngine engine(Settings());
    test::SignalSource source(test::Balanced(50.0, kUn, kIn, 0.0));
    std::vector<uint32_t> rec(r::kWords);
    std::vector<std::string> closed;
    for (const Run& run : c.runs) {
      for (int s = run.from; s < run.from + run.count; ++s) {
        SYSTEMTIME time{};
        ASSERT_TRUE(ce::FileTimeToSystemTime(base + static_cast<ce::FileTime>(s) * 10000000, &time));
        engine.Compute(source.NextSecond().data(), time, rec.data());
        if (rec[r::kPstValid] != 0) closed.push_back(std::to_string(s) + (rec[r::kPltValid] != 0 ? "+Plt" : ""));
        EXPECT_TRUE(rec[r::kPltValid] == 0 || rec[r::kPstValid] != 0) << c.name << " " << s;
      }
    }
    EXPECT_EQ(closed, c.closed) << c.name;
  }
}

// A published Pst point (IEC 61000-4-15 Ed. 2 table 5: 110 rectangular changes per minute) on the
// three phase voltages gives Pst 1 +- 5 % in the record that ends the interval: the 230 V lamp on
// 50 and 60 Hz networks of 5770 V, the 120 V lamp on a 60 Hz network of 120 V.
struct PstSystem {
  uint32_t line;
  float pt, ptRatio, volNominal;
  double dv;  // percent, the table's value for the lamp and network
};

class PublishedPst : public ::testing::TestWithParam<PstSystem> {};

TEST_P(PublishedPst, ThroughTheRecord) {
  const PstSystem& sys = GetParam();
  DspSettings settings = Settings();
  settings.frequency = sys.line;
  settings.pt = sys.pt;
  settings.ptRatio = sys.ptRatio;
  settings.volNominal = sys.volNominal;
  settings.dcOffsets = {30, -20, 10, 0, 0, 0, 0, 0};
  MeasureEngine engine(settings);
  const double fm = 110.0 / 120.0, depth = sys.dv / 200.0;
  const double nominal = static_cast<double>(sys.volNominal) * sys.ptRatio;
  const double amplitude = nominal * std::numbers::sqrt2 / (20.0 / 65536.0 * sys.pt * sys.ptRatio);
  std::vector<int16_t> second(25 * 8 * 1024);
  std::vector<uint32_t> rec(r::kWords);
  int64_t n = 0;
  // Seconds ending 10:08:01 .. 10:20:00: 2 minutes to settle, then one whole interval.
  for (int s = 481; s <= 1200; ++s) {
    for (int b = 0; b < 25; ++b) {
      for (int k = 0; k < 1024; ++k, ++n) {
        const double t = static_cast<double>(n) / test::kRate;
        const double m = std::fmod(fm * t, 1.0) < 0.5 ? 1.0 : -1.0;
        for (int p = 0; p < 3; ++p) {
          const double u = amplitude * (1 + depth * m) * std::cos(2 * std::numbers::pi * (sys.line * t - p / 3.0));
          second[(b * 8 + p) * 1024 + k] = static_cast<int16_t>(std::lround(u) + settings.dcOffsets[p]);
        }
      }
    }
    engine.Compute(second.data(), At(s), rec.data());
  }
  EXPECT_EQ(rec[r::kPstValid], 1u);
  for (uint32_t p = 0; p < 3; ++p) {
    EXPECT_NEAR(Word(rec, r::kPst + p), 1.0F, 0.05F) << p;
    // The minute that ends with it holds the previous value and, in its last second, the new one.
    EXPECT_GE(Word(rec, r::StatGroup(1) + r::grp::kPst + p), Word(rec, r::kPst + p)) << p;
    EXPECT_LE(Word(rec, r::StatGroup(3) + r::grp::kPst + p), Word(rec, r::kPst + p)) << p;
    EXPECT_NEAR(Word(rec, r::StatGroup(2) + r::grp::kPst + p), 1.0F, 0.05F) << p;
  }
}

// The interval groups hold the harmonic powers of every order, the fundamental included, per
// phase and summed over the phases.
TEST(MeasureEngine, HarmonicPowersOfTheIntervalGroups) {
  const test::ThreePhase s = Distorted(50.0);
  MeasureEngine engine(Settings());
  test::SignalSource source(s);
  std::vector<uint32_t> rec(r::kWords);
  for (int second = 1; second <= 60; ++second) engine.Compute(source.NextSecond().data(), At(second), rec.data());
  ASSERT_EQ(rec[r::StatReady(0)], 1u);
  const uint32_t mean = r::StatGroup(2);
  for (double h : {1.0, 5.0}) {
    cd all{};
    double allApparent = 0;
    for (uint32_t p = 0; p < 3; ++p) {
      const cd power = Phasor(s.channels[p], h) * std::conj(Phasor(s.channels[4 + p], h));
      const auto order = static_cast<uint32_t>(h);
      const double tolerance = 0.002 * kUn * kIn;
      EXPECT_NEAR(Word(rec, mean + r::grp::HarmPower(p, order)), power.real(), tolerance) << p << " " << h;
      EXPECT_NEAR(Word(rec, mean + r::grp::HarmReactivePower(p, order)), power.imag(), tolerance) << p << " " << h;
      EXPECT_NEAR(Word(rec, mean + r::grp::HarmApparentPower(p, order)), std::abs(power), tolerance) << p << " " << h;
      all += power;
      allApparent += std::abs(power);
    }
    const auto order = static_cast<uint32_t>(h);
    EXPECT_NEAR(Word(rec, mean + r::grp::AllHarmPower(0, order)), all.real(), 0.006 * kUn * kIn) << h;
    EXPECT_NEAR(Word(rec, mean + r::grp::AllHarmPower(1, order)), all.imag(), 0.006 * kUn * kIn) << h;
    EXPECT_NEAR(Word(rec, mean + r::grp::AllHarmPower(2, order)), allApparent, 0.006 * kUn * kIn) << h;
  }
}

INSTANTIATE_TEST_SUITE_P(Table5, PublishedPst,
                         ::testing::Values(PstSystem{50, 10, 100, 57.7F, 0.722}, PstSystem{60, 10, 100, 57.7F, 0.723},
                                           PstSystem{60, 20, 1, 120.0F, 0.844}),
                         [](const ::testing::TestParamInfo<PstSystem>& case_info) {
                           return std::to_string(case_info.param.line) + "Hz_" +
                                  std::to_string(
                                      static_cast<int>(case_info.param.volNominal * case_info.param.ptRatio)) +
                                  "V";
                         });

}  // namespace
}  // namespace loop
