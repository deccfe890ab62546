#include "core/dsp_param_packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

DspParamPacket Sample() {
  const uint8_t snid[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint32_t intervals[7] = {180, 180, 180, 180, 180, 180, 180};
  DspParamPacket p(1, snid, 0x32, 3, 20.0F, 2.0F, 57.74F, 5.0F, intervals, 50);
  const int16_t dc[8] = {1, -2, 3, -4, 5, -6, 7, -8};
  const float gains[6] = {1.0F, 1.5F, 0.5F, 2.0F, 0.25F, 1.25F};
  std::memcpy(p.dcOffsets, dc, sizeof dc);
  std::memcpy(p.rmsGains, gains, sizeof gains);
  p.firstPt = 100;
  p.firstCt = 120;
  p.pt_n = 100;
  p.ct_n = 120;
  p.enableExtZeroComponent = 1;
  return p;
}

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(DspParamPacket, BytesMatchTheGoldenPacket) {
  // Little-endian fields at bytes 0-131 (generated with Python's struct), then 492 zero bytes.
  const std::vector<uint8_t> golden = FromHex(
      "01000000010203040506070832000000030000000000a04100000040c3f56642"
      "0000a040320000000100feff0300fcff0500faff0700f8ff0000803f0000c03f"
      "0000003f000000400000803e0000a03f0000c8420000f042b4000000b4000000"
      "b4000000b4000000b4000000b4000000b40000000000c8420000f04201000000"
      "32000000");
  ASSERT_EQ(golden.size(), 132u);
  const DspParamPacket p = Sample();
  std::vector<uint8_t> bytes(sizeof p);
  std::memcpy(bytes.data(), &p, sizeof p);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 132), golden);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 132, bytes.end()), std::vector<uint8_t>(492, 0));
}

TEST(DspParamPacket, ConstructorWithoutIdentityZeroesEverythingNotGiven) {
  const uint32_t intervals[7] = {60, 60, 60, 60, 60, 60, 60};
  std::vector<uint8_t> dirty(sizeof(DspParamPacket), 0xAB);
  auto* p = new (dirty.data()) DspParamPacket(1, nullptr, 0x00, 0, 1, 1, 1, 1, intervals, 50);
  EXPECT_EQ(std::vector<uint8_t>(p->snid, p->snid + 8), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(p->fixedValue, 50u);
  EXPECT_EQ(p->dcOffsets[7], 0);
  EXPECT_EQ(p->rmsGains[0], 0.0F);  // the caller fills the calibration blocks
  EXPECT_EQ(std::vector<uint8_t>(p->reserved, p->reserved + 492), std::vector<uint8_t>(492, 0));
}

TEST(DspParamPacket, DumpLine) {
  EXPECT_EQ(FormatPacketDump(Sample()),
            "dataType:1,snid:12345678,connectType:32,returnTime:3,pt:20.000000,ct:2.000000,"
            "1stpt:100.000000,1stct:120.000000,                                     "
            "volRMS:57.740002,curRMS:5.000000,frequency:50\r\n");
  DspParamPacket p = Sample();
  p.pt = 3e38F;
  p.ct = -3e38F;
  p.volRMS = 3e38F;
  p.curRMS = 3e38F;
  p.firstPt = 3e38F;
  p.firstCt = 3e38F;
  EXPECT_LE(FormatPacketDump(p).size(), 1000u);
}

}  // namespace
