// The calibration store on the simulated "IIC4:" and the two loaders with their fall-backs.
#include "core/calibration_store.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "board/ioctl.h"
#include "board/panel.h"
#include "core/dsp_param_packet.h"
#include "foundation/param_mgr.h"
#include "temp_device_dir.h"
#include "test_program_dir.h"

namespace {

std::vector<uint8_t> Store(bool dcMagic, bool rmsMagic) {
  std::vector<uint8_t> s(256, 0xFF);
  const uint32_t dc = dcMagic ? 0x12345678 : 0x11111111, rms = rmsMagic ? 0x23456789 : 0x22222222;
  std::memcpy(s.data(), &dc, 4);
  const int16_t offsets[8] = {11, -12, 13, -14, 15, -16, 17, -18};
  std::memcpy(s.data() + 4, offsets, 16);
  std::memcpy(s.data() + 64, &rms, 4);
  const float gains[6] = {1.01F, 0.99F, 1.02F, 0.98F, 1.03F, 0.97F};
  std::memcpy(s.data() + 68, gains, 24);
  return s;
}

class CalibStore : public ::testing::Test {
 protected:
  void SetUp() override {
    board::ResetDevices();
    m_Config = CParamMgr::GetInstance();
    ASSERT_NE(m_Config, nullptr);
    m_Config->GetSysCfgParam(&m_Saved);
  }
  void TearDown() override {
    m_Config->SetSysCfgParam(m_Saved);
    board::ResetDevices();
  }
  void WhereRms(int where) {
    SYSCFGPARAM cfg = m_Saved;
    cfg.whereRMSParam = where;
    ASSERT_EQ(m_Config->SetSysCfgParam(cfg), 1);
  }

  TempDeviceDir m_Device;
  CParamMgr* m_Config = nullptr;
  SYSCFGPARAM m_Saved{};
};

TEST_F(CalibStore, ReadAndWriteCheckTheirArgumentsBeforeAnyControlCode) {
  CCalibStore store;
  uint8_t buffer[80] = {};
  EXPECT_EQ(store.Read(0, 4, buffer), -1);  // not open
  ASSERT_EQ(store.Open(CCalibStore::kDeviceAddress), 1);
  const uint64_t selects = board::Calibration().IoControlCount(board::iic::kSetOffset);
  EXPECT_EQ(store.Read(0, 65, buffer), -1);
  EXPECT_EQ(store.Read(0, 4, nullptr), -1);
  EXPECT_EQ(store.Write(0, buffer, 65), -1);
  EXPECT_EQ(board::Calibration().IoControlCount(board::iic::kSetOffset), selects);

  const uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(store.Write(100, bytes, 4), 4);
  EXPECT_EQ(store.Read(100, 64, buffer), 64);
  EXPECT_EQ(std::memcmp(buffer, bytes, 4), 0);

  board::Calibration().FailIoControls(board::iic::kSetOffset, 1);
  EXPECT_EQ(store.Read(0, 4, buffer), -2);

  board::Calibration().FailIoControls(board::iic::kSetAddress, 1);
  EXPECT_EQ(store.Open(CCalibStore::kDeviceAddress), 0);
  EXPECT_EQ(store.Read(0, 4, buffer), -1);  // the refused open left no handle
}

TEST_F(CalibStore, DcBlockFromTheStoreOrTheConfigurationFile) {
  ASSERT_EQ(m_Config->SetLong("DCPARAM", "volB", -7), 1);
  const std::array<int16_t, 8> fromStore{11, -12, 13, -14, 15, -16, 17, -18}, fromFile{0, -7, 0, 0, 0, 0, 0, 0},
      untouched{5, 5, 5, 5, 5, 5, 5, 5};
  struct Case {
    const char* what;
    bool magic;
    void (*fault)();
    int result;
    std::array<int16_t, 8> block;
  };
  const Case cases[] = {
      {"magic", true, [] {}, 1, fromStore},
      {"no magic", false, [] {}, 1, fromFile},
      {"refused offset", true, [] { board::Calibration().FailIoControls(board::iic::kSetOffset, 1); }, 1, fromFile},
      {"no store", true, [] { board::Calibration().FailOpens(1); }, 0, untouched},
      {"read moved nothing", true, [] { board::Calibration().FailReads(1); }, 0, untouched},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(board::Calibration().SetContents(Store(c.magic, true)));
    c.fault();
    std::array<int16_t, 8> block = untouched;
    EXPECT_EQ(LoadDcCalibration(block.data()), c.result) << c.what;
    EXPECT_EQ(block, c.block) << c.what;
    board::ResetDevices();
  }
  ASSERT_EQ(m_Config->SetLong("DCPARAM", "volB", 0), 1);
}

TEST_F(CalibStore, RmsBlockChosenByWhereRmsParam) {
  ASSERT_EQ(m_Config->SetDouble("RMSPARAM", "curC", 1.5), 1);
  const std::array<float, 6> fromStore{1.01F, 0.99F, 1.02F, 0.98F, 1.03F, 0.97F}, fromFile{1, 1, 1, 1, 1, 1.5F},
      untouched{2, 2, 2, 2, 2, 2};
  struct Case {
    int where;
    bool magic;
    bool failRead;
    int result;
    std::array<float, 6> block;
  };
  const Case cases[] = {
      {1, true, false, 1, fromFile}, {0, true, false, 1, fromStore}, {0, false, false, 1, untouched},
      {0, true, true, 0, untouched}, {2, true, false, 0, untouched},
  };
  for (const Case& c : cases) {
    WhereRms(c.where);
    ASSERT_TRUE(board::Calibration().SetContents(Store(true, c.magic)));
    if (c.failRead) board::Calibration().FailReads(1);
    std::array<float, 6> block = untouched;
    EXPECT_EQ(LoadRmsCalibration(block.data()), c.result) << c.where;
    EXPECT_EQ(block, c.block) << c.where;
    board::ResetDevices();
  }
  ASSERT_EQ(m_Config->SetDouble("RMSPARAM", "curC", 1.0), 1);
}

TEST_F(CalibStore, PacketGetsNeutralBlocksWhenNothingLoads) {
  WhereRms(2);
  board::Calibration().FailOpens(1);
  const uint32_t intervals[7] = {};
  DspParamPacket packet(1, nullptr, 0x32, 0, 1, 1, 1, 1, intervals, 50);
  std::memset(packet.dcOffsets, 0x5A, sizeof packet.dcOffsets);
  std::memset(packet.rmsGains, 0x5A, sizeof packet.rmsGains);
  FillCalibration(&packet);
  for (int16_t v : packet.dcOffsets) EXPECT_EQ(v, 0);
  for (float g : packet.rmsGains) EXPECT_EQ(g, 1.0F);
}

}  // namespace
