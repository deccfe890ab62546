#include "core/dsp_param_packet.h"

#include <cstdio>
#include <cstring>

#include "loop/protocol.h"

namespace pp = loop::proto::param;
static_assert(offsetof(DspParamPacket, dataType) == pp::kDataType);
static_assert(offsetof(DspParamPacket, snid) == pp::kSnid);
static_assert(offsetof(DspParamPacket, connectType) == pp::kConnectType);
static_assert(offsetof(DspParamPacket, returnTime) == pp::kReturnTime);
static_assert(offsetof(DspParamPacket, pt) == pp::kPt);
static_assert(offsetof(DspParamPacket, ct) == pp::kCt);
static_assert(offsetof(DspParamPacket, volRMS) == pp::kVolRms);
static_assert(offsetof(DspParamPacket, curRMS) == pp::kCurRms);
static_assert(offsetof(DspParamPacket, frequency) == pp::kFrequency);
static_assert(offsetof(DspParamPacket, dcOffsets) == pp::kDcOffsets);
static_assert(offsetof(DspParamPacket, rmsGains) == pp::kRmsGains);
static_assert(offsetof(DspParamPacket, firstPt) == pp::kPtRatio);
static_assert(offsetof(DspParamPacket, firstCt) == pp::kCtRatio);
static_assert(offsetof(DspParamPacket, statIntervals) == pp::kStatIntervals);
static_assert(offsetof(DspParamPacket, pt_n) == pp::kPtN);
static_assert(offsetof(DspParamPacket, ct_n) == pp::kCtN);
static_assert(offsetof(DspParamPacket, enableExtZeroComponent) == pp::kExtZero);
static_assert(offsetof(DspParamPacket, fixedValue) == pp::kFixedValue);
static_assert(offsetof(DspParamPacket, reserved) == 132);
static_assert(sizeof(DspParamPacket) == loop::proto::kParamPacketBytes);

DspParamPacket::DspParamPacket(uint32_t dataType_, const uint8_t* snid_, uint32_t connectType_, uint32_t returnTime_,
                               float pt_, float ct_, float volRMS_, float curRMS_, const uint32_t intervals[7],
                               uint32_t frequency_) {
  std::memset(this, 0, sizeof *this);
  dataType = dataType_;
  if (snid_) std::memcpy(snid, snid_, sizeof snid);
  connectType = connectType_;
  returnTime = returnTime_;
  pt = pt_;
  ct = ct_;
  volRMS = volRMS_;
  curRMS = curRMS_;
  std::memcpy(statIntervals, intervals, sizeof statIntervals);
  frequency = frequency_;
  fixedValue = 50;
}

std::string FormatPacketDump(const DspParamPacket& p) {
  char snid[8 * 2 + 1] = {};
  int used = 0;
  for (uint8_t b : p.snid) used += std::snprintf(snid + used, sizeof snid - static_cast<size_t>(used), "%x", b);
  char line[1001];
  std::snprintf(line, sizeof line,
                "dataType:%d,snid:%s,connectType:%x,returnTime:%x,pt:%f,ct:%f,1stpt:%f,1stct:%f,"
                "                                     volRMS:%f,curRMS:%f,frequency:%d\r\n",
                static_cast<int>(p.dataType), snid, p.connectType, p.returnTime, static_cast<double>(p.pt),
                static_cast<double>(p.ct), static_cast<double>(p.firstPt), static_cast<double>(p.firstCt),
                static_cast<double>(p.volRMS), static_cast<double>(p.curRMS), static_cast<int>(p.frequency));
  return line;
}
