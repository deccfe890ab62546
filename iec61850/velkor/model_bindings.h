// What feeds each object of the model: the model file's "cfg Bind <address> <source>" lines.
// Sources:
//   const V            a constant set at start (INT32, Enum)
//   block B I          value I of value block B (FLOAT32)
//   time B, quality B  the time and quality of block B's header (Timestamp, Quality)
//   state K            state entry K is not 0 (BOOLEAN); statetime K the time of its last event
//   identity N         identity text N (VisString)
//   fluct W            word W of the last fluctuation record (FLOAT32, W 3..14)
//   qvvr state|time|magnitude|duration   the last voltage-event report
//   record running|number                the recording-state block (BOOLEAN, INT32)
//   setting KEY        setting KEY of the setting groups (FLOAT32, constraint SG)
//   control record     the control that starts (true) and stops (false) a recording
#pragma once
#include <optional>
#include <string>

enum class BindKind {
  Const,
  Block,
  Time,
  Quality,
  State,
  StateTime,
  Identity,
  Fluct,
  QvvrState,
  QvvrTime,
  QvvrMagnitude,
  QvvrDuration,
  RecordRunning,
  RecordNumber,
  Setting,
  ControlRecord,
};

// How an object's bytes read as a value.
enum class ValueClass { Int, Float, Bool, Time, Quality, Text };

struct Binding {
  BindKind kind = BindKind::Const;
  int a = 0;        // constant, block, state entry, identity slot or record word
  int b = 0;        // value index of a block
  std::string key;  // setting key
};

// The binding of a source text, or nullopt with the reason in `error`.
std::optional<Binding> ParseBinding(const std::string& source, std::string* error);

ValueClass ClassOf(BindKind kind);
// Bytes the bound object must have; 0 for any size (texts).
int SizeOf(BindKind kind);
