// CDspLink over the software DSP of Loop, with the shipped configuration in the program folder.
#include "core/dsp_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <vector>

#include "ce/debug.h"
#include "test_program_dir.h"

namespace {

namespace fs = std::filesystem;

struct Reply {
  std::vector<uint8_t> bytes;
  int kind;
  int code;
  float version;
};

TEST(DspLinkReplies, ClassificationErrorCodesAndVersion) {
  auto f32 = [](float v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  };
  auto with = [](uint8_t first, std::vector<uint8_t> rest) {
    rest.insert(rest.begin(), first);
    rest.resize(9, 0);
    return rest;
  };
  const Reply cases[] = {
      {{0x70, 0x00, 0x00, 0x74, 0x3B}, kDspReplyRecord, 0, 0.0F},
      {{0x70, 0x00, 0x00, 0x74, 0x3C}, kDspReplyUnknown, 0, 0.0F},
      {with(0x71, {0x06, 0, 0, 0}), kDspReplyError, 2, 0.0F},
      {with(0x71, {0x00, 0x01, 0, 0}), kDspReplyError, 0, 0.0F},
      {with(0x71, {0x80, 0, 0, 0}), kDspReplyError, 8, 0.0F},
      {with(0x71, {0, 0, 0, 0}), kDspReplyError, 0, 0.0F},
      {with(0x72, f32(-1.0F)), kDspReplyVersion, 0, 0.0F},
      {with(0x72, f32(0.0F)), kDspReplyVersion, 0, 0.0F},
      {with(0x72, f32(0.05F)), kDspReplyVersion, 0, 0.05F},
      {with(0x72, f32(-1.0F)), kDspReplyVersion, 0, 0.05F},  // keeps the last valid one
      {{0x00, 0, 0, 0, 0}, kDspReplyUnknown, 0, 0.05F},
  };
  CDspLink link;
  for (const Reply& c : cases) {
    EXPECT_EQ(link.ClassifyReply(c.bytes.data()), c.kind);
    if (c.kind == kDspReplyError) {
      EXPECT_EQ(link.GetErrorCode(), c.code);
    }
    float v = -1;
    EXPECT_EQ(link.GetDspVersion(&v), c.version > 0 ? 1 : 0);
    EXPECT_EQ(v, c.version);
  }
}

TEST(DspLinkReplies, ErrorTexts) {
  const char* const texts[] = {"没有错误",   "错误的错误码",   "接线类型错误",   "DSP返回时间错误", "PT设置错误",
                               "CT设置错误", "电压有效值错误", "电流有效值错误", "频率错误"};
  CDspLink link;
  EXPECT_STREQ(link.GetErrorText(), texts[0]);
  for (int code = 1; code <= 8; ++code) {
    const uint8_t reply[5] = {0x71, static_cast<uint8_t>(1u << (code - 1)), 0, 0, 0};
    link.ClassifyReply(reply);
    ASSERT_EQ(link.GetErrorCode(), code);
    EXPECT_STREQ(link.GetErrorText(), texts[code]) << code;
  }
}

class DspLinkOverLoop : public ::testing::Test {
 protected:
  void TearDown() override { m_Link.Delete(); }

  static DspParamPacket Packet(uint32_t wiring) {
    const uint32_t intervals[7] = {60, 60, 60, 60, 60, 60, 60};
    DspParamPacket p(1, nullptr, wiring, 3, 20.0F, 2.0F, 57.74F, 5.0F, intervals, 50);
    for (float& g : p.rmsGains) g = 1.0F;
    p.firstPt = 100;
    p.firstCt = 120;
    p.pt_n = 100;
    p.ct_n = 120;
    return p;
  }

  CDspLink m_Link;
};

TEST_F(DspLinkOverLoop, ParametersStartSamplesRecordWiringErrorAndStop) {
  std::vector<std::string> dumps;
  ce::SetDebugSink([&dumps](std::string_view line) { dumps.emplace_back(line); });
  ASSERT_EQ(m_Link.Create(), 1);
  // Created once: a second Create does not go back to Loop (which now lacks the program).
  fs::rename(TestProgramDir() + "loop.out", TestProgramDir() + "loop.moved");
  EXPECT_EQ(m_Link.Create(), 1);
  fs::rename(TestProgramDir() + "loop.moved", TestProgramDir() + "loop.out");

  const DspParamPacket packet = Packet(0x32);
  ASSERT_EQ(m_Link.SendParam(packet), 1);
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dumps[0].rfind("dataType:1,snid:00000000,connectType:32,", 0), 0u) << dumps[0];
  m_Link.SendStart();
  auto record = std::make_unique<MeasureRecord>();
  int kind = -1;
  ASSERT_EQ(m_Link.Receive(record.get(), &kind), 1);
  EXPECT_EQ(kind, kDspReplyVersion);
  float version = 0;
  EXPECT_EQ(m_Link.GetDspVersion(&version), 1);

  // One second of a 50 Hz sine of 10000 counts on every channel.
  std::vector<uint8_t> message(16404, 0);
  for (int n = 0; n < 1024; ++n) {
    const auto v = static_cast<int16_t>(std::lround(10000 * std::sin(2 * 3.14159265358979 * 50 * n / 25600.0)));
    for (int ch = 0; ch < 8; ++ch) std::memcpy(message.data() + (ch * 1024 + n) * 2, &v, 2);
  }
  for (int b = 0; b < 25; ++b) ASSERT_EQ(m_Link.SendSamples(message.data(), 16404), 1);
  ASSERT_EQ(m_Link.Receive(record.get(), &kind), 1);
  EXPECT_EQ(kind, kDspReplyRecord);
  EXPECT_NEAR(record->Float(mr::kFreqHz), 50.0F, 0.01F);
  const double volts = 10000 / std::sqrt(2.0) * 20 / 65536 * 20 * 100;
  EXPECT_NEAR(record->Float(mr::kVoltRms), volts, volts * 0.001);

  // A wiring code no mode has: the DSP reports the wiring error.
  ASSERT_EQ(m_Link.SetWiring(0x131), 1);
  DspParamPacket now;
  m_Link.GetParam(&now);
  EXPECT_EQ(now.connectType, 0x31u);
  EXPECT_FLOAT_EQ(now.volRMS, 57.74F);  // StandVol of the shipped configuration
  EXPECT_EQ(m_Link.Receive(record.get(), &kind), 0);
  EXPECT_EQ(kind, kDspReplyError);
  EXPECT_EQ(m_Link.GetErrorCode(), 2);
  EXPECT_STREQ(m_Link.GetErrorText(), "接线类型错误");

  // Stop: the packet kept by the link is unchanged, and a waiting receive is released.
  auto waiting = std::async(std::launch::async, [this] {
    MeasureRecord* r = new MeasureRecord;
    int k = 77;
    const int result = m_Link.Receive(r, &k);
    delete r;
    return std::make_pair(result, k);
  });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  EXPECT_EQ(m_Link.SendStop(), 1);
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(waiting.get(), std::make_pair(0, 77));
  m_Link.GetParam(&now);
  EXPECT_EQ(now.dataType, 1u);
  ce::SetDebugSink(nullptr);
}

TEST(DspLinkUncreated, SendsFailWithoutTheMessageArea) {
  CDspLink link;
  const DspParamPacket packet{};
  EXPECT_EQ(link.SendParam(packet), 0);
  EXPECT_EQ(link.SendStop(), 0);
  EXPECT_EQ(link.SendCommandWord(), 0);
  const uint8_t data[4] = {};
  EXPECT_EQ(link.SendSamples(data, 4), 0);
}

}  // namespace
