// The simulated network the live pages' program rows run on: 230 V and 5 A per phase at 50 Hz,
// currents 30° behind, read back at primary values with PT 100:1 and CT 2:1 (the scenario's
// scale and the settings agree), 230 V and 5 A nominal.
#pragma once
#include <string>

#include "sys_param_override.h"

namespace livenet {

inline constexpr const char* kBalancedVoltages =
    "[V1]\nrms = 230\nphase = 0\n[V2]\nrms = 230\nphase = -120\n[V3]\nrms = 230\nphase = 120\n[VN]\nrms = 0\n";

// The scenario with these voltage sections (V1 V2 V3 VN) and any further sections.
inline std::string Scenario(const std::string& voltages = kBalancedVoltages, const std::string& extra = "") {
  return "[signal]\nfrequency = 50.0\n[scale]\npt = 100\npt_ratio = 1\nct = 2\nct_ratio = 1\n" + voltages +
         "[I1]\nrms = 5\nphase = -30\n[I2]\nrms = 5\nphase = -150\n[I3]\nrms = 5\nphase = 90\n[IN]\nrms = 0\n" + extra;
}

// The settings that read the scenario's counts back at primary values.
inline void SetNominals(SYSPARAM& p) {
  p.PT = 100;
  p.PtRatio = 1;
  p.StandVol = 230;
  p.CT = 2;
  p.CtRatio = 1;
  p.I = 5;
}

}  // namespace livenet
