// Messages between the main program and the DSP.
#pragma once
#include <cstdint>

namespace loop::proto {

// Host to DSP: the first byte names the message.
inline constexpr uint8_t kParamPacket = 1;    // 624-byte parameter packet (first byte: dataType)
inline constexpr uint8_t kSampleMessage = 2;  // 0x02, u32 length, data
inline constexpr uint8_t kStartCommand = 3;   // one byte
inline constexpr uint8_t kStopPacket = 255;   // parameter packet with dataType 255
inline constexpr uint8_t kWiringPacket = 1;

inline constexpr uint32_t kParamPacketBytes = 624;
inline constexpr uint32_t kBlockSamples = 1024;
inline constexpr uint32_t kChannels = 8;
// Sample data: 8 channels x 1024 int16, channel after channel (UA UB UC UN IA IB IC IN), the
// block's counter word and a SYSTEMTIME (the local time of the block before it), which the DSP
// takes as its clock. The frequency comes from the samples, not from the counter word.
inline constexpr uint32_t kSampleDataBytes = kChannels * kBlockSamples * 2 + 4 + 16;  // 16,404
inline constexpr uint32_t kSampleMessageBytes = 1 + 4 + kSampleDataBytes;
inline constexpr uint32_t kBlocksPerRecord = 25;
inline constexpr uint32_t kSampleRate = kBlocksPerRecord * kBlockSamples;  // 25,600 Hz

// Parameter packet byte offsets.
namespace param {
inline constexpr uint32_t kDataType = 0;
inline constexpr uint32_t kSnid = 4;
inline constexpr uint32_t kConnectType = 12;
inline constexpr uint32_t kReturnTime = 16;
inline constexpr uint32_t kPt = 20;
inline constexpr uint32_t kCt = 24;
inline constexpr uint32_t kVolRms = 28;
inline constexpr uint32_t kCurRms = 32;
inline constexpr uint32_t kFrequency = 36;
inline constexpr uint32_t kDcOffsets = 40;  // 8 x int16
inline constexpr uint32_t kRmsGains = 56;   // 6 x f32
inline constexpr uint32_t kPtRatio = 80;
inline constexpr uint32_t kCtRatio = 84;
inline constexpr uint32_t kStatIntervals = 88;  // 7 x u32, seconds
inline constexpr uint32_t kPtN = 116;
inline constexpr uint32_t kCtN = 120;
inline constexpr uint32_t kExtZero = 124;
inline constexpr uint32_t kFixedValue = 128;
}  // namespace param

// DSP to host.
inline constexpr uint8_t kRecordHeader[5] = {0x70, 0x00, 0x00, 0x74, 0x3B};
inline constexpr uint8_t kErrorReply = 0x71;    // u32 error mask
inline constexpr uint8_t kVersionReply = 0x72;  // f32 version, u32 build word

// Error mask bits: the error code is the bit number plus 1.
inline constexpr uint32_t kErrWiring = 1u << 1;
inline constexpr uint32_t kErrPt = 1u << 3;
inline constexpr uint32_t kErrCt = 1u << 4;

}  // namespace loop::proto
