// Parser of the scenario file: INI-like text, one setting per line, '#' or ';' comments.
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include <ce/paths.h>

#include "board/scenario.h"

namespace board {
namespace {

// These limits hold for the signal's frequency and for that of a freqstep event.
constexpr double kMinFrequency = 40;
constexpr double kMaxFrequency = 70;
constexpr double kMaxMagnitude = 1e7;

std::string_view Trim(std::string_view s) {
  // Removing '\r' lets files with CRLF line ends parse like others. The result is a view into the
  // same text.
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::vector<std::string_view> Split(std::string_view s, std::string_view separators) {
  std::vector<std::string_view> parts;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t end = s.find_first_of(separators, pos);
    if (end == std::string_view::npos) end = s.size();
    // Runs of separators give no empty parts, so "5  10 0" is three parts. The parts are views and
    // are valid only while the text exists.
    if (end > pos) parts.push_back(s.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

bool ToNumber(std::string_view s, double* value) {
  s = Trim(s);
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, *value);
  // The whole text must be used up, so "50Hz" fails. from_chars accepts "inf" and "nan", which the
  // last test rejects.
  return ec == std::errc() && ptr == end && std::isfinite(*value);
}

bool InRange(double v, double lo, double hi) { return v >= lo && v <= hi; }

// The position in this table is both the index into the scenario's channels and the bit in a
// channel mask. Names are case-sensitive; -1 means the name is no channel.
int ChannelIndex(std::string_view name) {
  static const char* const kNames[kScenarioChannels] = {"V1", "V2", "V3", "VN", "I1", "I2", "I3", "IN"};
  for (int i = 0; i < kScenarioChannels; ++i) {
    if (name == kNames[i]) return i;
  }
  return -1;
}

bool ParseChannels(std::string_view list, uint32_t* mask) {
  *mask = 0;
  for (auto name : Split(list, " ,\t")) {
    int index = ChannelIndex(name);
    if (index < 0) return false;
    *mask |= 1u << index;
  }
  // An empty list fails, as it would select nothing. "V1,V3" sets bits 0 and 2, mask 5; a repeated
  // name changes nothing.
  return *mask != 0;
}

// Takes the text one line at a time and writes settings straight into the scenario. A header only
// changes section_ and channel_, which decide where the following settings go, so lines must come
// in file order. After an error the scenario may be half filled, and the caller has to discard it.
class Parser {
 public:
  explicit Parser(Scenario* scenario) : s_(*scenario) {}

  bool Line(std::string_view line, std::string* error) {
    // Comments are cut before anything else, so a value cannot contain '#' or ';'.
    size_t comment = line.find_first_of("#;");
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    line = Trim(line);
    if (line.empty()) return true;
    if (line.front() == '[') {
      // A lone "[" fails here too, so the substr below has at least two characters to remove.
      if (line.back() != ']') return Error(error, "section header without ']'");
      section_ = std::string(Trim(line.substr(1, line.size() - 2)));
      // Set for every header: leaving a channel section brings it back to -1, which the dispatch
      // below relies on.
      channel_ = ChannelIndex(section_);
      if (channel_ < 0 && section_ != "signal" && section_ != "scale" && section_ != "flicker" &&
          section_ != "events") {
        return Error(error, "unknown section [" + section_ + "]");
      }
      return true;
    }
    // Only the first '=' splits the line, so "event = dip start=1" has the key "event" and keeps
    // "start=1" in its value.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return Error(error, "expected key = value");
    std::string key(Trim(line.substr(0, eq)));
    std::string_view value = Trim(line.substr(eq + 1));
    if (section_.empty()) return Error(error, "setting outside a section");
    if (channel_ >= 0) return Channel(key, value, error);
    if (section_ == "signal") return Signal(key, value, error);
    if (section_ == "scale") return Scale(key, value, error);
    if (section_ == "flicker") return FlickerSetting(key, value, error);
    // Only "events" is left, as the header check refused other names.
    return Event(key, value, error);
  }

 private:
  // Returns false so that a caller can report and fail in one statement.
  static bool Error(std::string* error, const std::string& text) {
    *error = text;
    return false;
  }

  static bool Number(std::string_view text, double lo, double hi, double* out, const std::string& key,
                     std::string* error) {
    // The number is stored before its range is checked, so a failed call may already have changed
    // the target.
    if (!ToNumber(text, out)) return Error(error, key + ": not a number");
    if (!InRange(*out, lo, hi)) return Error(error, key + ": out of range");
    return true;
  }

  bool Signal(const std::string& key, std::string_view value, std::string* error) {
    if (key != "frequency") return Error(error, "unknown key " + key);
    return Number(value, kMinFrequency, kMaxFrequency, &s_.frequency, key, error);
  }

  bool Scale(const std::string& key, std::string_view value, std::string* error) {
    double* field = key == "pt"         ? &s_.scale.pt
                    : key == "pt_ratio" ? &s_.scale.ptRatio
                    : key == "ct"       ? &s_.scale.ct
                    : key == "ct_ratio" ? &s_.scale.ctRatio
                                        : nullptr;
    if (field == nullptr) return Error(error, "unknown key " + key);
    // The lower limit keeps zero and negative scales out.
    return Number(value, 1e-6, 1e7, field, key, error);
  }

  // A repeated rms or phase overwrites the earlier one, while each harmonic or interharmonic line
  // adds an entry. "harmonic = 5 10 0" adds order 5 at 10 percent with phase 0.
  bool Channel(const std::string& key, std::string_view value, std::string* error) {
    ChannelSignal& ch = s_.channels[channel_];
    if (key == "rms") return Number(value, 0, kMaxMagnitude, &ch.rms, key, error);
    if (key == "phase") return Number(value, -3600, 3600, &ch.phaseDeg, key, error);
    if (key != "harmonic" && key != "interharmonic") return Error(error, "unknown key " + key);
    auto parts = Split(value, " \t");
    if (parts.size() != 3) return Error(error, key + ": expected three numbers");
    double a, percent, phase;
    if (!ToNumber(parts[0], &a) || !ToNumber(parts[1], &percent) || !ToNumber(parts[2], &phase)) {
      return Error(error, key + ": not a number");
    }
    if (!InRange(percent, 0, 100) || !InRange(phase, -3600, 3600)) {
      return Error(error, key + ": percent or phase out of range");
    }
    if (key == "harmonic") {
      // An order such as 5.5 is refused, so the cast to int below loses nothing.
      if (a != std::floor(a) || !InRange(a, 2, 50)) return Error(error, "harmonic order 2..50");
      ch.harmonics.push_back({static_cast<int>(a), percent, phase});
      return true;
    }
    // Both ends are excluded, and fractions are allowed, unlike for a harmonic.
    if (!(a > 0 && a < 12800)) return Error(error, "interharmonic frequency out of range");
    ch.interharmonics.push_back({a, percent, phase});
    return true;
  }

  bool FlickerSetting(const std::string& key, std::string_view value, std::string* error) {
    Flicker& f = s_.flicker;
    if (key == "shape") {
      if (value == "none") f.shape = Flicker::Shape::None;
      else if (value == "sine") f.shape = Flicker::Shape::Sine;
      else if (value == "square") f.shape = Flicker::Shape::Square;
      else return Error(error, "shape: none, sine or square");
      return true;
    }
    if (key == "depth") return Number(value, 0, 100, &f.depthPercent, key, error);
    if (key == "rate") return Number(value, 0.01, 100, &f.rateHz, key, error);
    if (key == "channels") {
      if (!ParseChannels(value, &f.channels)) return Error(error, "channels: unknown name");
      return true;
    }
    return Error(error, "unknown key " + key);
  }

  // One line describes a whole event: the kind first, then key=value parts in free order. The
  // event is added only after all checks have passed.
  bool Event(const std::string& key, std::string_view value, std::string* error) {
    if (key != "event") return Error(error, "unknown key " + key);
    auto parts = Split(value, " \t");
    if (parts.empty()) return Error(error, "event: missing kind");
    using Kind = ScenarioEvent::Kind;
    ScenarioEvent e;
    std::string_view kind = parts[0];
    if (kind == "dip") e.kind = Kind::Dip;
    else if (kind == "swell") e.kind = Kind::Swell;
    else if (kind == "interruption") e.kind = Kind::Interruption;
    else if (kind == "overcurrent") e.kind = Kind::OverCurrent;
    else if (kind == "freqstep") e.kind = Kind::FrequencyStep;
    else if (kind == "phaseloss") e.kind = Kind::PhaseLoss;
    else return Error(error, "event: unknown kind " + std::string(kind));
    // An overcurrent acts on the three phase currents unless told otherwise, the other kinds on
    // the three phase voltages. A channels part replaces this choice instead of adding to it.
    bool current = e.kind == Kind::OverCurrent;
    e.channels = current ? (ChannelBit(kI1) | ChannelBit(kI2) | ChannelBit(kI3))
                         : (ChannelBit(kV1) | ChannelBit(kV2) | ChannelBit(kV3));
    // These tell a value that was given from one left at its default.
    bool haveStart = false, haveDuration = false, haveLevel = false, haveFrequency = false;
    for (size_t i = 1; i < parts.size(); ++i) {
      // The value was split at blanks, so none may stand around '=' or inside a channel list:
      // "channels=V1,V2" works, while "start= 1" fails with an empty number.
      size_t eq = parts[i].find('=');
      if (eq == std::string_view::npos) return Error(error, "event: expected key=value");
      std::string k(parts[i].substr(0, eq));
      std::string_view v = parts[i].substr(eq + 1);
      bool ok = true;
      // Sets the flag and ok together from the result; a repeated key overwrites the earlier
      // value.
      if (k == "start") ok = haveStart = Number(v, 0, 1e9, &e.start, k, error);
      else if (k == "duration") ok = haveDuration = Number(v, 1e-6, 1e9, &e.duration, k, error);
      else if (k == "every") ok = Number(v, 0, 1e9, &e.every, k, error);
      else if (k == "level") ok = haveLevel = Number(v, 0, 1000, &e.levelPercent, k, error);
      else if (k == "frequency") {
        ok = haveFrequency = Number(v, kMinFrequency, kMaxFrequency, &e.frequency, k, error);
      } else if (k == "channels") {
        if (!ParseChannels(v, &e.channels)) return Error(error, "channels: unknown name");
      } else {
        return Error(error, "event: unknown key " + k);
      }
      if (!ok) return false;
    }
    if (!haveStart || !haveDuration) return Error(error, "event: start and duration needed");
    // A repeat must not begin before the event has ended: duration 0.5 with every 0.2 is refused.
    // An every of 0 is exempt.
    if (e.every != 0 && e.every < e.duration) return Error(error, "event: every < duration");
    if (e.kind == Kind::FrequencyStep && !haveFrequency) {
      return Error(error, "freqstep: frequency needed");
    }
    // An interruption may leave the level out and then keeps the default of ScenarioEvent.
    if ((e.kind == Kind::Dip || e.kind == Kind::Swell || e.kind == Kind::OverCurrent) && !haveLevel) {
      return Error(error, "event: level needed");
    }
    // Overrides a level given on the line, as a lost phase has none.
    if (e.kind == Kind::PhaseLoss) e.levelPercent = 0;
    s_.events.push_back(e);
    return true;
  }

  Scenario& s_;
  std::string section_;
  // Index of the current channel section, or -1 in the other sections and before the first header.
  int channel_ = -1;
};

}  // namespace

// Fills a local scenario and moves it out only at the end, so on failure *out keeps its old
// content. *error is written only on failure.
bool ParseScenario(std::string_view text, Scenario* out, std::string* error) {
  Scenario scenario;
  Parser parser(&scenario);
  int number = 0;
  size_t pos = 0;
  // Using <= gives empty text one pass and reads the empty rest after a final newline as one more
  // blank line. At the end of the text pos becomes size + 1, which ends the loop.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    ++number;
    std::string why;
    if (!parser.Line(text.substr(pos, end - pos), &why)) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    pos = end + 1;
  }
  *out = std::move(scenario);
  return true;
}

bool LoadScenarioFile(const std::string& path, Scenario* out, std::string* error) {
  std::vector<unsigned char> bytes;
  if (!ce::ReadFile(path, &bytes)) {
    *error = "cannot read " + path;
    return false;
  }
  // Only a view of bytes, which must stay alive and unchanged until parsing is done.
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!ParseScenario(text, out, error)) {
    *error = path + " " + *error;
    return false;
  }
  return true;
}

}  // namespace board
