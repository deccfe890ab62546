// DspParamPacket: the 624-byte parameter packet of the DSP (little-endian, no padding).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct DspParamPacket {
  uint32_t dataType;     // 1 settings, 255 stop
  uint8_t snid[8];       // system identity
  uint32_t connectType;  // wiring code
  uint32_t returnTime;
  float pt;
  float ct;
  float volRMS;  // nominal voltage
  float curRMS;  // nominal current
  uint32_t frequency;
  int16_t dcOffsets[8];       // volA volB volC volN curA curB curC curN
  float rmsGains[6];          // volA volB volC curA curB curC
  float firstPt;              // "1stpt": PtRatio
  float firstCt;              // "1stct": CtRatio
  uint32_t statIntervals[7];  // seconds
  float pt_n;
  float ct_n;
  uint32_t enableExtZeroComponent;
  uint32_t fixedValue;  // always 50
  uint8_t reserved[492];

  DspParamPacket() = default;
  // Writes 50 into fixedValue and zeroes everything the arguments do not give; snid may be null.
  DspParamPacket(uint32_t dataType, const uint8_t* snid, uint32_t connectType, uint32_t returnTime, float pt, float ct,
                 float volRMS, float curRMS, const uint32_t intervals[7], uint32_t frequency);
};
static_assert(sizeof(DspParamPacket) == 624);

// The packet dump line (at most 1000 characters, ending in "\r\n").
std::string FormatPacketDump(const DspParamPacket& packet);
