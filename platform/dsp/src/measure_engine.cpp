#include "measure_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "ce/time.h"
#include "loop/protocol.h"
#include "loop/record_layout.h"

namespace loop {
namespace {

using cd = std::complex<double>;
constexpr double kRate = proto::kSampleRate;
constexpr size_t kN = Spectrum::kPoints;
constexpr double kCountToVolts = 20.0 / 65536.0;
constexpr uint32_t kSecondSamples = proto::kSampleRate;
// The windows follow the measured frequency within 15 % of the nominal, ends included; a line at an
// end may read up to the meter's uncertainty (class A: 10 mHz) beyond it.
constexpr double kFrequencyRange = 0.15;
constexpr double kFrequencyUncertainty = 0.01;
// r.m.s. of a single bin of the real transform: sqrt(2) |X| / N.
constexpr double kBinRms2 = 2.0 / (static_cast<double>(kN) * kN);

void Put(uint32_t* record, uint32_t word, double v) {
  const float f = std::isfinite(v) ? static_cast<float>(v) : 0.0F;
  std::memcpy(record + word, &f, 4);
}

double Percent(double part, double whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

double Degrees(cd z) {
  if (std::abs(z) == 0.0) return 0.0;
  return std::arg(z) * 180.0 / std::numbers::pi;
}

// Catmull-Rom interpolation at x (x - 1 and x + 2 inside the buffer).
inline float Interpolate(const float* s, double x) {
  const auto i = static_cast<ptrdiff_t>(x);
  const float t = static_cast<float>(x - static_cast<double>(i));
  const float p0 = s[i - 1], p1 = s[i], p2 = s[i + 1], p3 = s[i + 2];
  return p1 + 0.5F * t * (p2 - p0 + t * (2.0F * p0 - 5.0F * p1 + 4.0F * p2 - p3 + t * (3.0F * (p1 - p2) + p3 - p0)));
}

// Sequence components of three phasors: zero, positive, negative.
std::array<cd, 3> Sequences(cd a, cd b, cd c) {
  const cd alpha = std::polar(1.0, 2.0 * std::numbers::pi / 3.0);
  const cd alpha2 = alpha * alpha;
  return {(a + b + c) / 3.0, (a + alpha * b + alpha2 * c) / 3.0, (a + alpha2 * b + alpha * c) / 3.0};
}

// Channels 0-2 phase voltages, 3 neutral voltage, 4-6 phase currents, 7 neutral current.
constexpr size_t VoltCh(size_t p) { return p; }
constexpr size_t CurCh(size_t p) { return 4 + p; }

// Primary volts per count of phase voltage p.
float VoltScale(const DspSettings& s, size_t p) {
  return static_cast<float>(kCountToVolts * s.pt * s.ptRatio * s.rmsGains[p]);
}

// Cycles per window (IEC 61000-4-7: about 200 ms): 10 at 50 Hz, 12 at 60 Hz.
size_t CyclesPerWindow(uint32_t frequency) { return frequency == 60 ? 12 : 10; }

// The flicker lamp: the 120 V lamp on a system of 100 V to 140 V nominal phase voltage (primary),
// the 230 V lamp on any other.
int LampVolts(const DspSettings& s) {
  const double nominal = static_cast<double>(s.volNominal) * s.ptRatio;
  return nominal >= 100.0 && nominal < 140.0 ? 120 : 230;
}

}  // namespace

MeasureEngine::MeasureEngine(const DspSettings& settings)
    : m_Settings(settings),
      m_LineWiring(IsLineVoltageWiring(settings.wiring)),
      m_NominalVolts(static_cast<double>(settings.volNominal) * settings.ptRatio),
      m_Cycles(CyclesPerWindow(settings.frequency)),
      m_Frequency(static_cast<float>(settings.frequency)),
      m_FreqMeter(kRate),
      m_Resampled(kChannels * kN),
      m_Stats(settings.statIntervals),
      m_Flicker{FlickerChannel(settings.frequency, LampVolts(settings), VoltScale(settings, 0),
                               settings.dcOffsets[VoltCh(0)]),
                FlickerChannel(settings.frequency, LampVolts(settings), VoltScale(settings, 1),
                               settings.dcOffsets[VoltCh(1)]),
                FlickerChannel(settings.frequency, LampVolts(settings), VoltScale(settings, 2),
                               settings.dcOffsets[VoltCh(2)])},
      m_Fluctuation{FluctuationMeter(settings.frequency), FluctuationMeter(settings.frequency),
                    FluctuationMeter(settings.frequency)} {
  const DspSettings& s = settings;
  for (size_t p = 0; p < 3; ++p) {
    m_Scale[VoltCh(p)] = VoltScale(s, p);
    m_Scale[CurCh(p)] = static_cast<float>(kCountToVolts * s.ct * s.ctRatio * s.rmsGains[3 + p]);
  }
  m_Scale[3] = static_cast<float>(kCountToVolts * s.pt * s.ptN);
  m_Scale[7] = static_cast<float>(kCountToVolts * s.ct * s.ctN);
  for (auto& bins : m_Bins) bins.resize(Spectrum::kBins);
  for (auto& h : m_History) h.reserve(2 * kSecondSamples + 8);
}

void MeasureEngine::AppendScaled(const int16_t* samples) {
  constexpr size_t block = proto::kBlockSamples;
  for (size_t ch = 0; ch < kChannels; ++ch) {
    std::vector<float>& h = m_History[ch];
    const size_t base = h.size();
    h.resize(base + kSecondSamples);
    const float scale = m_Scale[ch];
    const int16_t dc = m_Settings.dcOffsets[ch];
    for (size_t b = 0; b < proto::kBlocksPerRecord; ++b) {
      const int16_t* src = samples + (b * kChannels + ch) * block;
      float* dst = h.data() + base + b * block;
      for (size_t n = 0; n < block; ++n) dst[n] = static_cast<float>(src[n] - dc) * scale;
    }
  }
}

void MeasureEngine::Compute(const int16_t* samples, const SYSTEMTIME& time, uint32_t* record) {
  AppendScaled(samples);

  // Frequency of the second from the first phase voltage (the meter keeps its state).
  const std::vector<float>& u1 = m_History[VoltCh(0)];
  const double f = m_FreqMeter.Feed(u1.data() + (u1.size() - kSecondSamples), kSecondSamples);
  const double nominal = m_Settings.frequency;
  const bool inRange = std::fabs(f - nominal) <= kFrequencyRange * nominal + kFrequencyUncertainty;
  m_Frequency = static_cast<float>(inRange ? f : nominal);

  // The second's samples are the last ones of the history until the windows consume them. The
  // flicker meters take the raw counts at the fixed rate, not the frequency-following windows
  // (see flicker_channel.h).
  for (size_t p = 0; p < 3; ++p) {
    const std::vector<float>& h = m_History[VoltCh(p)];
    m_Fluctuation[p].Feed(h.data() + (h.size() - kSecondSamples), kSecondSamples, m_NominalVolts);
    for (size_t b = 0; b < proto::kBlocksPerRecord; ++b) {
      m_Flicker[p].Feed(samples + (b * kChannels + VoltCh(p)) * proto::kBlockSamples, proto::kBlockSamples);
    }
  }

  m_Windows = 0;
  m_Ch = {};
  m_LineRms2 = {};
  m_Phase = {};
  m_Seq2 = {};
  m_PosSeqPower = {};
  m_Watt2P = 0;
  m_Watt2Q = 0;
  RunWindows();

  std::memset(record, 0, rec::kWords * 4);
  Fill(record);
  RunFlicker(SecondsOfTime(time), record);

  std::array<float, rec::kStatGroupWords> group{};
  namespace g = rec::grp;
  auto word = [&](uint32_t w) {
    float v;
    std::memcpy(&v, record + w, 4);
    return v;
  };
  for (uint32_t p = 0; p < 3; ++p) {
    group[g::kVoltRmsNominal + p] = word(rec::kVoltRmsNominal + p);
    group[g::kCurFundRms + p] = word(rec::kCurFundRms + p);
    group[g::kLineVoltRms + p] = word(rec::kLineVoltRms + p);
    group[g::kCurRms + p] = word(rec::kCurRms + p);
    group[g::kVoltThd + p] = word(rec::VoltThd(p));
    group[g::kCurThd + p] = word(rec::CurThd(p));
    group[g::kVoltFund + p] = word(rec::VoltHarmRms(p, 1));
    group[g::kVoltRms + p] = word(rec::kVoltRms + p);
    group[g::kDisplacementFactor + p] = word(rec::kDisplacementFactor + p);
    group[g::kCurKFactor + p] = word(rec::kCurKFactor + p);
    for (uint32_t h = 1; h <= 50; ++h) {
      group[g::VoltHarmContent(p, h)] = word(rec::VoltHarmContent(p, h));
      group[g::CurHarmContent(p, h)] = word(rec::CurHarmContent(p, h));
      group[g::VoltHarmRms(p, h)] = word(rec::VoltHarmRms(p, h));
      group[g::CurHarm(p, h)] = word(rec::CurHarm(p, h));
      group[g::VoltInterGroup(p, h - 1)] = word(rec::VoltInterGroup(p, h - 1));
      group[g::CurInterGroup(p, h - 1)] = word(rec::CurInterGroup(p, h - 1));
      group[g::VoltInterContent(p, h - 1)] = word(rec::VoltInterContent(p, h - 1));
      const cd s = HarmonicPower(p, h);
      group[g::HarmPower(p, h)] = static_cast<float>(s.real());
      group[g::HarmReactivePower(p, h)] = static_cast<float>(s.imag());
      group[g::HarmApparentPower(p, h)] = static_cast<float>(std::abs(s));
      group[g::AllHarmPower(0, h)] += static_cast<float>(s.real());
      group[g::AllHarmPower(1, h)] += static_cast<float>(s.imag());
      group[g::AllHarmPower(2, h)] += static_cast<float>(std::abs(s));
    }
    group[g::kPst + p] = word(rec::kPst + p);
    group[g::kPlt + p] = word(rec::kPlt + p);
  }
  for (uint32_t r = 0; r < 4; ++r) {
    group[g::PowerFactor(r)] = word(rec::PowerFactor(r));
    for (uint32_t q = 0; q < 3; ++q) group[g::Power(q, r)] = word(rec::Power(r, q));
  }
  for (uint32_t i = 0; i < 6; ++i) group[g::kSequence + i] = word(rec::kVoltZeroSeq + i);
  group[g::kVoltUnbalance] = word(rec::kVoltUnbalance);
  group[g::kVoltZeroUnbalance] = word(rec::kVoltZeroUnbalance);
  group[g::kCurUnbalance] = word(rec::kCurUnbalance);
  group[g::kCurZeroUnbalance] = word(rec::kCurZeroUnbalance);
  group[g::kFreqHz] = word(rec::kFreqHz);
  group[g::kTotalDisplacementFactor] = word(rec::kTotalDisplacementFactor);
  m_Stats.Add(group.data(), time, record);
}

void MeasureEngine::RunFlicker(int64_t end, uint32_t* record) {
  // Pst closes with the second that ends its interval, or the first after seconds lost across the
  // end, with what was fed until then; Plt with the Pst that ends its two hours.
  const int64_t closed = m_PstInterval.Add(end);
  if (closed != 0) {
    for (size_t p = 0; p < 3; ++p) {
      m_Pst[p] = m_Flicker[p].ClosePst();
      m_LastFluctuation[p] = m_Fluctuation[p].CloseInterval();
    }
    record[rec::kPstValid] = 1;
    if (closed % kPltSeconds == 0) {
      for (size_t p = 0; p < 3; ++p) m_Plt[p] = m_Flicker[p].ClosePlt();
      record[rec::kPltValid] = 1;
    }
  }
  for (uint32_t p = 0; p < 3; ++p) {
    Put(record, rec::kPst + p, m_Pst[p]);
    Put(record, rec::kPlt + p, m_Plt[p]);
    Put(record, rec::kVoltFluct + p, Percent(m_LastFluctuation[p].range, m_NominalVolts));
    record[rec::kVoltChangeCount + p] = m_LastFluctuation[p].changes;
  }
}

void MeasureEngine::RunWindows() {
  const double length = static_cast<double>(m_Cycles) * kRate / m_Frequency;
  if (m_WindowStart < 1.0) m_WindowStart = 1.0;  // the interpolation needs one sample before
  const size_t available = m_History[0].size();
  while (m_WindowStart + length + 3.0 <= static_cast<double>(available)) {
    Window(m_WindowStart, length);
    m_WindowStart += length;
  }
  // Keep what the next windows still need.
  const auto drop = static_cast<size_t>(m_WindowStart) - 1;
  for (auto& h : m_History) h.erase(h.begin(), h.begin() + static_cast<ptrdiff_t>(drop));
  m_WindowStart -= static_cast<double>(drop);
}

void MeasureEngine::Window(double start, double length) {
  const double step = length / static_cast<double>(kN);
  for (size_t ch = 0; ch < kChannels; ++ch) {
    const float* s = m_History[ch].data();
    float* out = m_Resampled.data() + ch * kN;
    double sum2 = 0;
    for (size_t j = 0; j < kN; ++j) {
      const float v = Interpolate(s, start + static_cast<double>(j) * step);
      out[j] = v;
      sum2 += static_cast<double>(v) * v;
    }
    m_Ch[ch].rms2 += sum2 / kN;
    if (ch <= VoltCh(2)) m_Flicker[ch].AddWindowRms(std::sqrt(sum2 / kN));  // the flicker reference
    m_Spectrum.Transform(out, m_Bins[ch].data());
  }
  ++m_Windows;

  // Angles refer to the fundamental of the first voltage.
  const size_t binsPerOrder = m_Cycles;
  const cd ref1 = cd(m_Bins[0][binsPerOrder]);
  const cd unit = std::abs(ref1) > 0 ? std::conj(ref1) / std::abs(ref1) : cd(1.0);
  const double binHz = m_Frequency / static_cast<double>(binsPerOrder);
  const double scale = std::sqrt(kBinRms2);
  for (size_t ch = 0; ch < kChannels; ++ch) {
    const std::complex<float>* x = m_Bins[ch].data();
    ChannelSums& sums = m_Ch[ch];
    auto power = [&](size_t k) { return static_cast<double>(std::norm(x[k])) * kBinRms2; };
    cd rot = unit;
    for (size_t h = 1; h <= 50; ++h, rot *= unit) {
      const size_t k = h * binsPerOrder;
      sums.harm2[h] += power(k - 1) + power(k) + power(k + 1);
      sums.phasor[h] += cd(x[k]) * scale * rot;
    }
    for (size_t gi = 0; gi < 50; ++gi) {
      double s2 = 0;
      for (size_t k = gi * binsPerOrder + 1; k < (gi + 1) * binsPerOrder; ++k) s2 += power(k);
      sums.inter2[gi] += s2;
    }
    for (size_t b = 0; b < 35; ++b) {
      const double lo = 2000.0 + 200.0 * b, hi = lo + 200.0;
      double s2 = 0;
      for (auto k = static_cast<size_t>(std::floor(lo / binHz)) + 1; k < Spectrum::kBins && k * binHz <= hi; ++k) {
        s2 += power(k);
      }
      sums.band2[b] += s2;
    }
  }

  // Line voltages, powers and sequence components of the three phases.
  for (size_t p = 0; p < 3; ++p) {
    const float* ua = m_Resampled.data() + VoltCh(p) * kN;
    const float* ub = m_Resampled.data() + VoltCh((p + 1) % 3) * kN;
    const float* ia = m_Resampled.data() + CurCh(p) * kN;
    double line2 = 0, pw = 0;
    for (size_t j = 0; j < kN; ++j) {
      const double d = static_cast<double>(ua[j]) - ub[j];
      line2 += d * d;
      pw += static_cast<double>(ua[j]) * ia[j];
    }
    m_LineRms2[p] += line2 / kN;
    m_Phase[p].p += pw / kN;
    for (size_t h = 1; h <= 50; ++h) {
      const size_t k = h * binsPerOrder;
      m_Phase[p].harmPower[h] += cd(m_Bins[VoltCh(p)][k]) * std::conj(cd(m_Bins[CurCh(p)][k])) * kBinRms2;
    }
  }
  if (m_LineWiring) {
    // Second wattmeter: u32 i3 = -u23 i3.
    const float* u23 = m_Resampled.data() + VoltCh(1) * kN;
    const float* i3 = m_Resampled.data() + CurCh(2) * kN;
    double pw = 0;
    for (size_t j = 0; j < kN; ++j) pw -= static_cast<double>(u23[j]) * i3[j];
    m_Watt2P += pw / kN;
    for (size_t h = 1; h <= 50; ++h) {
      const size_t k = h * binsPerOrder;
      m_Watt2Q -= (cd(m_Bins[VoltCh(1)][k]) * std::conj(cd(m_Bins[CurCh(2)][k]))).imag() * kBinRms2;
    }
  }
  for (size_t kind = 0; kind < 2; ++kind) {
    const size_t c0 = kind == 0 ? VoltCh(0) : CurCh(0);
    const auto seq = Sequences(cd(m_Bins[c0][binsPerOrder]) * scale, cd(m_Bins[c0 + 1][binsPerOrder]) * scale,
                               cd(m_Bins[c0 + 2][binsPerOrder]) * scale);
    for (size_t i = 0; i < 3; ++i) m_Seq2[kind][i] += std::norm(seq[i]);
    if (kind == 0) {
      const auto cur = Sequences(cd(m_Bins[CurCh(0)][binsPerOrder]) * scale, cd(m_Bins[CurCh(1)][binsPerOrder]) * scale,
                                 cd(m_Bins[CurCh(2)][binsPerOrder]) * scale);
      m_PosSeqPower += seq[1] * std::conj(cur[1]);
    }
  }
}

void MeasureEngine::Fill(uint32_t* record) const {
  const double n = std::max(m_Windows, 1);
  auto rms = [n](double sum2) { return std::sqrt(sum2 / n); };
  for (uint32_t p = 0; p < 3; ++p) {
    const ChannelSums& u = m_Ch[VoltCh(p)];
    const ChannelSums& i = m_Ch[CurCh(p)];
    Put(record, rec::kVoltRms + p, rms(u.rms2));
    Put(record, rec::kVoltRmsNominal + p, rms(u.rms2));
    Put(record, rec::kCurRms + p, rms(i.rms2));
    Put(record, rec::kLineVoltRms + p, m_LineWiring ? rms(u.rms2) : rms(m_LineRms2[p]));
    Put(record, rec::kCurFundRms + p, rms(i.harm2[1]));
    const double u1 = rms(u.harm2[1]), i1 = rms(i.harm2[1]);
    double uh2 = 0, ih2 = 0, kNum = 0, kDen = 0;
    for (uint32_t h = 1; h <= 50; ++h) {
      const double uh = rms(u.harm2[h]), ih = rms(i.harm2[h]);
      Put(record, rec::VoltHarmRms(p, h), uh);
      Put(record, rec::CurHarm(p, h), ih);
      Put(record, rec::VoltHarmAngle(p, h), Degrees(u.phasor[h]));
      Put(record, rec::CurHarmAngle(p, h), Degrees(i.phasor[h]));
      Put(record, rec::VoltHarmContent(p, h), Percent(uh, u1));
      Put(record, rec::CurHarmContent(p, h), Percent(ih, i1));
      if (h >= 2) {
        uh2 += uh * uh;
        ih2 += ih * ih;
      }
      kNum += static_cast<double>(h) * h * ih * ih;
      kDen += ih * ih;
    }
    Put(record, rec::VoltThd(p), Percent(std::sqrt(uh2), u1));
    Put(record, rec::CurThd(p), Percent(std::sqrt(ih2), i1));
    Put(record, rec::kCurKFactor + p, kDen > 0 ? kNum / kDen : 0.0);
    for (uint32_t gi = 0; gi < 50; ++gi) {
      const double ug = rms(u.inter2[gi]), ig = rms(i.inter2[gi]);
      Put(record, rec::VoltInterGroup(p, gi), ug);
      Put(record, rec::CurInterGroup(p, gi), ig);
      Put(record, rec::VoltInterContent(p, gi), Percent(ug, u1));
      Put(record, rec::CurInterContent(p, gi), Percent(ig, i1));
    }
    for (uint32_t b = 0; b < 35; ++b) {
      Put(record, rec::VoltBand(p, b), rms(u.band2[b]));
      Put(record, rec::CurBand(p, b), rms(i.band2[b]));
    }
    const double angle = std::arg(u.phasor[1]) - std::arg(i.phasor[1]);
    Put(record, rec::kDisplacementFactor + p, i1 > 0 && u1 > 0 ? std::cos(angle) : 0.0);
  }
  FillSequences(record);
  FillPowers(record);
  Put(record, rec::kFreqHz, m_Frequency);
}

void MeasureEngine::FillSequences(uint32_t* record) const {
  const double n = std::max(m_Windows, 1);
  for (uint32_t kind = 0; kind < 2; ++kind) {
    const double zero = std::sqrt(m_Seq2[kind][0] / n), pos = std::sqrt(m_Seq2[kind][1] / n),
                 neg = std::sqrt(m_Seq2[kind][2] / n);
    const uint32_t base = kind == 0 ? rec::kVoltZeroSeq : rec::kCurZeroSeq;
    Put(record, base, zero);
    Put(record, base + 1, pos);
    Put(record, base + 2, neg);
    Put(record, kind == 0 ? rec::kVoltUnbalance : rec::kCurUnbalance, Percent(neg, pos));
    Put(record, kind == 0 ? rec::kVoltZeroUnbalance : rec::kCurZeroUnbalance, m_LineWiring ? 0.0 : Percent(zero, pos));
  }
  Put(record, rec::kTotalDisplacementFactor,
      std::abs(m_PosSeqPower) > 0 ? m_PosSeqPower.real() / std::abs(m_PosSeqPower) : 0.0);
}

// Phase wiring: per-phase active power from the samples, reactive power as the sum of the
// harmonic reactive powers, apparent power U x I; totals are the sums. Three-wire wiring
// (channels carry U12, U23, U31): the totals by two wattmeters referred to L2, per-phase rows 0.
std::complex<double> MeasureEngine::HarmonicPower(uint32_t p, uint32_t h) const {
  return m_Phase[p].harmPower[h] / static_cast<double>(std::max(m_Windows, 1));
}

void MeasureEngine::FillPowers(uint32_t* record) const {
  const double n = std::max(m_Windows, 1);
  double pt = 0, qt = 0, st = 0;
  std::array<double, 3> q{};
  for (uint32_t p = 0; p < 3; ++p) {
    for (uint32_t h = 1; h <= 50; ++h) {
      const cd s = HarmonicPower(p, h);
      Put(record, rec::HarmPower(p, h), s.real());
      q[p] += s.imag();
      if (h >= 2) {
        Put(record, rec::HarmReactivePower(p, h), s.imag());
        Put(record, rec::HarmApparentPower(p, h), std::abs(s));
      }
    }
  }
  if (m_LineWiring && m_Settings.wiring != 0x02) {
    pt = (m_Phase[0].p + m_Watt2P) / n;
    qt = q[0] + m_Watt2Q / n;
    st = std::hypot(pt, qt);
  } else {
    for (uint32_t p = 0; p < 3; ++p) {
      const double pp = m_Phase[p].p / n;
      const double sp = std::sqrt(m_Ch[VoltCh(p)].rms2 / n) * std::sqrt(m_Ch[CurCh(p)].rms2 / n);
      Put(record, rec::Power(1 + p, 0), pp);
      Put(record, rec::Power(1 + p, 1), q[p]);
      Put(record, rec::Power(1 + p, 2), sp);
      Put(record, rec::PowerFactor(1 + p), sp > 0 ? pp / sp : 0.0);
      pt += pp;
      qt += q[p];
      st += sp;
    }
  }
  Put(record, rec::Power(0, 0), pt);
  Put(record, rec::Power(0, 1), qt);
  Put(record, rec::Power(0, 2), st);
  Put(record, rec::PowerFactor(0), st > 0 ? pt / st : 0.0);
}

}  // namespace loop
