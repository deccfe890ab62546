// The ranges within which the configuration stores take the values of TKPQCfg.ini and
// settingroup.ini: for a value a settings page edits, the range the page accepts; for the
// converter scales, the wiring and the nominal frequency, which no page types in, the values
// the measurement works with (app/config/README.md lists them). A value outside its range is
// not used: the store keeps the value shipped in app/config and writes one line to the system
// log naming the file, the key and the value. The file keeps what it holds.
#pragma once
#include <string_view>

#include "foundation/input_validators.h"
#include "foundation/param_records.h"

class CIniFile;

struct ConfigRange {
  std::string_view section;  // TKPQCfg.ini section; empty for a key of the setting groups
  std::string_view key;
  const ParamPageTable* page;  // the settings page that edits the value, or null
  int field;                   // the value's field on that page
  EditRange own;               // the range when no page edits the value
  double shipped;              // the value shipped, in the file's units
  double scale = 1;            // the page shows the file's value x scale + offset
  double offset = 0;
};

// The range of a key of TKPQCfg.ini, of a key of every setting group; null for a key taken as
// the file holds it.
const ConfigRange* FindIniRange(std::string_view section, std::string_view key);
const ConfigRange* FindGroupRange(std::string_view key);

// True when `value`, in the file's units, is finite and lies within the range (closed, compared
// in single precision as the pages compare).
bool InConfigRange(const ConfigRange& range, double value);

// Writes "<file> [<section>] <key>=<text>: out of range, <used> used" to the system log, with
// the key's text as `ini`, the file read, holds it.
void LogValueNotUsed(std::string_view file, const CIniFile& ini, std::string_view section, std::string_view key,
                     double used);

// The wiring mode must be one of those the wiring page offers (three-phase three-wire wye or
// delta, three-phase four-wire wye), the DSP's wiring code the mode's own, and the nominal
// frequency 50 or 60 Hz. A Category or SubConnectType outside takes the shipped one (4, 1), a
// wiring code that is not the mode's takes the mode's, a frequency outside 50 Hz; each with its
// line. `ini` is the file the records were read from (for the lines' texts).
void KeepWiringInRange(const CIniFile& ini, WIRECONNPARAM* wiring, DSPPARAM* dsp);
