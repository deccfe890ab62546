#include "model_bindings.h"

#include <sstream>
#include <vector>

#include <tq61850c/tq61850c.h>

#include "comm/protocol_plugin.h"

namespace {

struct KindName {
  const char* word;    // first word of the source
  const char* second;  // second word for the fixed-argument kinds, else null
  BindKind kind;
  int args;  // integer arguments after the words
};

const KindName kKinds[] = {
    {"const", nullptr, BindKind::Const, 1},
    {"block", nullptr, BindKind::Block, 2},
    {"time", nullptr, BindKind::Time, 1},
    {"quality", nullptr, BindKind::Quality, 1},
    {"state", nullptr, BindKind::State, 1},
    {"statetime", nullptr, BindKind::StateTime, 1},
    {"identity", nullptr, BindKind::Identity, 1},
    {"fluct", nullptr, BindKind::Fluct, 1},
    {"qvvr", "state", BindKind::QvvrState, 0},
    {"qvvr", "time", BindKind::QvvrTime, 0},
    {"qvvr", "magnitude", BindKind::QvvrMagnitude, 0},
    {"qvvr", "duration", BindKind::QvvrDuration, 0},
    {"record", "running", BindKind::RecordRunning, 0},
    {"record", "number", BindKind::RecordNumber, 0},
    {"control", "record", BindKind::ControlRecord, 0},
};

bool ToInt(const std::string& text, int lo, int hi, int* out) {
  try {
    size_t used = 0;
    const long v = std::stol(text, &used);
    if (used != text.size() || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Range of each integer argument of a kind.
bool CheckArgs(Binding& b, const std::vector<std::string>& args, std::string* error) {
  auto arg = [&](size_t i, int lo, int hi, int* out, const char* what) {
    if (ToInt(args[i], lo, hi, out)) return true;
    *error = std::string(what) + " out of range: " + args[i];
    return false;
  };
  switch (b.kind) {
    case BindKind::Const: return arg(0, INT32_MIN, INT32_MAX, &b.a, "constant");
    case BindKind::Block:
      return arg(0, 0, kImageBlockCount - 1, &b.a, "block") &&
             arg(1, 0, static_cast<int>(kImageBlockValues) - 1, &b.b, "value index");
    case BindKind::Time:
    case BindKind::Quality: return arg(0, 0, kImageBlockCount - 1, &b.a, "block");
    case BindKind::State:
    case BindKind::StateTime: return arg(0, 0, kImageStateCount - 1, &b.a, "state entry");
    case BindKind::Identity: return arg(0, 0, kImageIdentityCount - 1, &b.a, "identity slot");
    case BindKind::Fluct: return arg(0, 3, 14, &b.a, "fluctuation word");
    default: return true;
  }
}

}  // namespace

std::optional<Binding> ParseBinding(const std::string& source, std::string* error) {
  std::istringstream in(source);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) {
    *error = "empty source";
    return std::nullopt;
  }
  Binding b;
  if (words[0] == "setting") {
    if (words.size() != 2) {
      *error = "setting needs one key";
      return std::nullopt;
    }
    b.kind = BindKind::Setting;
    b.key = words[1];
    return b;
  }
  for (const KindName& k : kKinds) {
    if (words[0] != k.word || (k.second && (words.size() < 2 || words[1] != k.second))) continue;
    const size_t skip = k.second ? 2 : 1;
    if (words.size() != skip + k.args) {
      *error = "wrong number of arguments: " + source;
      return std::nullopt;
    }
    b.kind = k.kind;
    if (!CheckArgs(b, std::vector<std::string>(words.begin() + skip, words.end()), error)) return std::nullopt;
    return b;
  }
  *error = "unknown source: " + source;
  return std::nullopt;
}

ValueClass ClassOf(BindKind kind) {
  switch (kind) {
    case BindKind::Const:
    case BindKind::RecordNumber: return ValueClass::Int;
    case BindKind::State:
    case BindKind::QvvrState:
    case BindKind::RecordRunning:
    case BindKind::ControlRecord: return ValueClass::Bool;
    case BindKind::Time:
    case BindKind::StateTime:
    case BindKind::QvvrTime: return ValueClass::Time;
    case BindKind::Quality: return ValueClass::Quality;
    case BindKind::Identity: return ValueClass::Text;
    default: return ValueClass::Float;
  }
}

int SizeOf(BindKind kind) {
  switch (ClassOf(kind)) {
    case ValueClass::Int:
    case ValueClass::Float: return 4;
    case ValueClass::Bool: return 1;
    case ValueClass::Time: return sizeof(UTCTIME);
    case ValueClass::Quality: return 2;
    case ValueClass::Text: return 0;
  }
  return 0;
}
