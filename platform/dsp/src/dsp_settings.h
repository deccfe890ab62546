// What the DSP takes from the parameter packet.
#pragma once
#include <array>
#include <cstdint>

namespace loop {

struct DspSettings {
  uint8_t wiring = 0x32;
  float pt = 1.0F, ct = 1.0F;
  float ptRatio = 1.0F, ctRatio = 1.0F, ptN = 1.0F, ctN = 1.0F;
  float volNominal = 57.7F, curNominal = 5.0F;
  uint32_t frequency = 50;
  std::array<int16_t, 8> dcOffsets{};
  std::array<float, 6> rmsGains{1, 1, 1, 1, 1, 1};
  std::array<uint32_t, 7> statIntervals{60, 60, 60, 60, 60, 60, 60};
};

// Decodes a 624-byte packet; returns the error mask (0 when the DSP can work with it).
uint32_t DecodeParamPacket(const uint8_t* packet, DspSettings* out);

// Wiring modes whose channels carry line voltages (three-wire and single-phase without neutral).
bool IsLineVoltageWiring(uint8_t code);

}  // namespace loop
