// The signal that the simulated converter "GPM1:" delivers, read from scenario.ini in the
// device folder (format: platform/board/README.md).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace board {

// Channel order of the sample blocks: V1 V2 V3 VN I1 I2 I3 IN.
enum ScenarioChannel { kV1, kV2, kV3, kVN, kI1, kI2, kI3, kIN, kScenarioChannels };
constexpr uint32_t ChannelBit(ScenarioChannel c) { return 1u << c; }
constexpr uint32_t kVoltageChannels = 0x0F;
constexpr uint32_t kCurrentChannels = 0xF0;

struct Harmonic {
  int order = 0;        // 2..50
  double percent = 0;   // of the fundamental
  double phaseDeg = 0;  // added to order x the fundamental's angle
};

struct Interharmonic {
  double frequency = 0;  // Hz
  double percent = 0;    // of the fundamental
  double phaseDeg = 0;
};

struct ChannelSignal {
  double rms = 0;       // fundamental r.m.s., primary volts or amperes
  double phaseDeg = 0;  // angle of the fundamental (sine reference)
  std::vector<Harmonic> harmonics;
  std::vector<Interharmonic> interharmonics;
};

struct Flicker {
  enum class Shape { None, Sine, Square };
  Shape shape = Shape::None;
  double depthPercent = 0;   // relative voltage change dV/V, peak to peak
  double rateHz = 0;         // modulation frequency
  uint32_t channels = 0x07;  // bit mask (1u << ScenarioChannel): V1 V2 V3
};

struct ScenarioEvent {
  enum class Kind { Dip, Swell, Interruption, OverCurrent, FrequencyStep, PhaseLoss };
  Kind kind = Kind::Dip;
  double start = 0;         // s from the first sample
  double duration = 0;      // s
  double every = 0;         // repeat period in s, 0 = once
  uint32_t channels = 0;    // bit mask (1u << ScenarioChannel)
  double levelPercent = 0;  // magnitude during the event, percent of normal
  double frequency = 0;     // Hz during a frequency step
};

// Scale of one count: 20 / 65536 V at the converter, times PT x PtRatio for voltages and
// CT x CtRatio for currents. The defaults are those of the shipped configuration.
struct SampleScale {
  double pt = 20;
  double ptRatio = 100;
  double ct = 2;
  double ctRatio = 120;
  double VoltsPerCount() const { return 20.0 / 65536.0 * pt * ptRatio; }
  double AmperesPerCount() const { return 20.0 / 65536.0 * ct * ctRatio; }
};

struct Scenario {
  double frequency = 50;
  std::array<ChannelSignal, kScenarioChannels> channels;
  Flicker flicker;
  std::vector<ScenarioEvent> events;
  SampleScale scale;
};

// Parses the text of a scenario file; on failure `*error` names the line and the fault and
// `*out` is untouched.
bool ParseScenario(std::string_view text, Scenario* out, std::string* error);
bool LoadScenarioFile(const std::string& path, Scenario* out, std::string* error);

}  // namespace board
