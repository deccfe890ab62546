// The parameter apply's DSP resend end to end: remote sets through CParamSetter, the resend
// over CDspLink, and the software DSP taking the packet.
#include "core/dsp_param_resend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <memory>
#include <string>
#include <thread>

#include "ce/debug.h"
#include "foundation/register_map.h"
#include "remote_param_cases.h"
#include "test_program_dir.h"

namespace {

using namespace kxtest;

// A start-up packet whose resent fields all differ from the shipped configuration's values.
DspParamPacket StartupPacket() {
  const uint8_t snid[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  const uint32_t intervals[7] = {60, 60, 60, 60, 60, 60, 60};
  DspParamPacket p(1, snid, 0x32, 3, 1.0F, 1.0F, 50.0F, 1.0F, intervals, 50);
  for (int i = 0; i < 8; ++i) p.dcOffsets[i] = static_cast<int16_t>(i - 4);
  for (float& g : p.rmsGains) g = 1.01F;
  p.firstPt = 1;
  p.firstCt = 1;
  p.pt_n = 1;
  p.ct_n = 1;
  p.enableExtZeroComponent = 1;
  return p;
}

class DspParamResendTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(m_Link.Create(), 1); }
  void TearDown() override { m_Link.Delete(); }

  // Starts the DSP: its first reply is the version only when it took the packets sent before.
  void ExpectDspAccepted() {
    m_Link.SendStart();
    auto record = std::make_unique<MeasureRecord>();
    int kind = -1;
    EXPECT_EQ(m_Link.Receive(record.get(), &kind), 1);
    EXPECT_EQ(kind, kDspReplyVersion);
  }

  CDspLink m_Link;
  CDspParamResend m_Resend{&m_Link};
};

TEST_F(DspParamResendTest, RemoteSetsResendTheLinksPacket) {
  const DspParamPacket startup = StartupPacket();
  for (const RemoteCase& c : RemoteSetCases()) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(m_Link.SendParam(startup), 1);
    ParamWorld w;
    w.m_Ports.dsp = &m_Resend;
    CParamSetter setter = w.Setter();
    ASSERT_EQ(SetRemoteParam(setter, &w.m_Store, c.id, c.floatValue, c.intValue), 1);

    DspParamPacket want = startup;
    if (c.dsp) {
      const SYSPARAM sys = w.Sys();
      want.pt = 20;
      want.ct = 2;
      want.volRMS = F(sys.StandVol);
      want.curRMS = 5;
      want.firstPt = F(sys.PtRatio);
      want.firstCt = 120;
      for (uint32_t& interval : want.statIntervals) interval = 180;
      want.pt_n = 100;
      want.ct_n = 120;
      want.enableExtZeroComponent = 0;
    }
    DspParamPacket got;
    m_Link.GetParam(&got);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << FormatPacketDump(got);
    EXPECT_EQ(got.firstPt, want.firstPt);
    EXPECT_EQ(got.volRMS, want.volRMS);
    ExpectDspAccepted();
  }
}

// A wiring change racing a resend: whichever goes first, the link ends with the new wiring
// code and the resent values, and sends exactly that packet.
TEST_F(DspParamResendTest, WiringChangeRacingAResendKeepsBoth) {
  ASSERT_EQ(m_Link.SendParam(StartupPacket()), 1);
  std::string lastDump;
  ce::SetDebugSink([&lastDump](std::string_view line) { lastDump = line; });
  for (uint32_t round = 0; round < 400; ++round) {
    const uint32_t code = round % 2 ? 0x33 : 0x32;
    const auto ct = static_cast<float>(100 + round);
    std::latch start(2);
    std::thread resend([&] {
      start.arrive_and_wait();
      m_Resend.ResendParam(DspSysValues{ct, ct, 20, 2, 57.74F, 5, 180, ct, ct, 0});
    });
    std::thread wiring([&] {
      start.arrive_and_wait();
      m_Link.SetWiring(code);
    });
    resend.join();
    wiring.join();
    DspParamPacket got;
    m_Link.GetParam(&got);
    ASSERT_EQ(got.connectType, code) << "round " << round;
    ASSERT_EQ(got.firstCt, ct) << "round " << round;
    ASSERT_EQ(got.ct_n, ct) << "round " << round;
    ASSERT_EQ(lastDump, FormatPacketDump(got)) << "round " << round;
  }
  ce::SetDebugSink(nullptr);
  ExpectDspAccepted();
}

TEST(DspParamResendUncreated, LinkKeepsItsPacket) {
  CDspLink link;
  CDspParamResend resend(&link);
  resend.ResendParam(DspSysValues{100, 120, 20, 2, 57.74F, 5, 180, 100, 120, 0});
  DspParamPacket got;
  link.GetParam(&got);
  const DspParamPacket none{};
  EXPECT_EQ(std::memcmp(&got, &none, sizeof got), 0);
}

}  // namespace
