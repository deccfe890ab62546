#include "dsp_settings.h"

#include <cmath>
#include <cstring>

#include "loop/protocol.h"

namespace loop {
namespace {

template <typename T>
T Field(const uint8_t* packet, uint32_t offset) {
  T value;
  std::memcpy(&value, packet + offset, sizeof value);
  return value;
}

bool IsKnownWiring(uint8_t code) {
  switch (code) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x11:
    case 0x21:
    case 0x22:
    case 0x23:
    case 0x24:
    case 0x32:
    case 0x33: return true;
    default: return false;
  }
}

bool Usable(float v) { return std::isfinite(v) && v > 0.0F; }

}  // namespace

bool IsLineVoltageWiring(uint8_t code) {
  return code == 0x02 || code == 0x21 || code == 0x22 || code == 0x23 || code == 0x24;
}

uint32_t DecodeParamPacket(const uint8_t* packet, DspSettings* out) {
  namespace p = proto::param;
  DspSettings s;
  const uint32_t connect = Field<uint32_t>(packet, p::kConnectType);
  s.wiring = static_cast<uint8_t>(connect);
  s.pt = Field<float>(packet, p::kPt);
  s.ct = Field<float>(packet, p::kCt);
  s.volNominal = Field<float>(packet, p::kVolRms);
  s.curNominal = Field<float>(packet, p::kCurRms);
  s.frequency = Field<uint32_t>(packet, p::kFrequency);
  for (int i = 0; i < 8; ++i) s.dcOffsets[i] = Field<int16_t>(packet, p::kDcOffsets + 2 * i);
  for (int i = 0; i < 6; ++i) s.rmsGains[i] = Field<float>(packet, p::kRmsGains + 4 * i);
  s.ptRatio = Field<float>(packet, p::kPtRatio);
  s.ctRatio = Field<float>(packet, p::kCtRatio);
  for (int i = 0; i < 7; ++i) s.statIntervals[i] = Field<uint32_t>(packet, p::kStatIntervals + 4 * i);
  s.ptN = Field<float>(packet, p::kPtN);
  s.ctN = Field<float>(packet, p::kCtN);

  uint32_t mask = 0;
  if (connect > 0xFF || !IsKnownWiring(s.wiring)) mask |= proto::kErrWiring;
  if (!Usable(s.pt) || !Usable(s.ptRatio)) mask |= proto::kErrPt;
  if (!Usable(s.ct) || !Usable(s.ctRatio)) mask |= proto::kErrCt;
  // The neutral ratios only scale the neutral channels; an unset one scales like the phases.
  if (!Usable(s.ptN)) s.ptN = s.ptRatio;
  if (!Usable(s.ctN)) s.ctN = s.ctRatio;
  if (s.frequency != 50 && s.frequency != 60) s.frequency = 50;
  for (float& g : s.rmsGains) {
    if (!Usable(g)) g = 1.0F;
  }
  for (uint32_t& st : s.statIntervals) {
    if (st == 0) st = 60;
  }
  if (mask == 0) *out = s;
  return mask;
}

}  // namespace loop
