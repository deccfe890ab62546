// The small devices: identity, lamps, pins, inputs, calibration store, storage, network.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include <ce/sync.h>

#include "board/driver.h"
#include "board/ioctl.h"
#include "board/panel.h"
#include "device_folder.h"

namespace board {
namespace {

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { test::FreshBoard(); }
  void TearDown() override {
    for (Handle h : handles_) Close(h);
  }
  Handle OpenDevice(const char* name) {
    Handle h = Open(name);
    EXPECT_NE(h, kInvalidHandle) << name;
    handles_.push_back(h);
    return h;
  }
  static bool Send(Handle h, uint32_t code, uint32_t value) {
    return IoControl(h, code, &value, 4, nullptr, 0, nullptr);
  }
  static bool Query(Handle h, uint32_t code, uint32_t value, uint32_t* out) {
    uint32_t returned = 0;
    return IoControl(h, code, &value, 4, out, 4, &returned) && returned == 4;
  }
  std::vector<Handle> handles_;
};

uint8_t ReferenceCrc8(const uint8_t* bytes, size_t n) {
  // x^8 + x^5 + x^4 + 1, LSB first, written out longhand.
  uint8_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      bool mix = ((crc ^ (bytes[i] >> bit)) & 1) != 0;
      crc >>= 1;
      if (mix) crc ^= 0x8C;
    }
  }
  return crc;
}

TEST_F(DeviceTest, OpenUnknownNameFails) {
  EXPECT_EQ(Open("GPM2:"), kInvalidHandle);
  EXPECT_EQ(LastError(), Error::NoDevice);
  EXPECT_FALSE(Close(12345));
  EXPECT_EQ(LastError(), Error::BadHandle);
  Lamps().FailOpens(1);
  EXPECT_EQ(Open("KEY1:"), kInvalidHandle);
  EXPECT_EQ(LastError(), Error::DeviceFault);
  OpenDevice("KEY1:");
}

TEST_F(DeviceTest, IdentityIsGeneratedOnceWithAZeroCrc) {
  Handle h = OpenDevice("KIC1:");
  std::array<uint8_t, 8> first{}, second{};
  uint32_t returned = 0;
  ASSERT_TRUE(IoControl(h, kic::kSystemId, nullptr, 0, first.data(), 8, &returned));
  EXPECT_EQ(returned, 8u);
  EXPECT_EQ(ReferenceCrc8(first.data(), 8), 0);
  ASSERT_TRUE(IoControl(h, kic::kSystemId, nullptr, 0, second.data(), 8, &returned));
  EXPECT_EQ(first, second);
  std::array<uint8_t, 8> stored{};
  ASSERT_TRUE(Identity().GetIdentity(&stored));
  EXPECT_EQ(stored, first);
  // A corrupt identity file is reported, not replaced.
  test::WriteDeviceFile("identity.bin", "abc");
  EXPECT_FALSE(IoControl(h, kic::kSystemId, nullptr, 0, second.data(), 8, &returned));
  EXPECT_EQ(LastError(), Error::DeviceFault);
}

TEST_F(DeviceTest, IdentityVersionsTextsAndProcessor) {
  Handle h = OpenDevice("KIC1:");
  Identity().SetVersions(0x700, 0x203);
  uint32_t word = 0, returned = 0;
  ASSERT_TRUE(IoControl(h, kic::kOsVersion, nullptr, 0, &word, 4, &returned));
  EXPECT_EQ(word, 0x700u);
  ASSERT_TRUE(IoControl(h, kic::kHardwareVersion, nullptr, 0, &word, 4, &returned));
  EXPECT_EQ(word, 0x203u);
  Identity().SetText(2, "text three");
  char text[256];
  ASSERT_TRUE(IoControl(h, kic::kText3, nullptr, 0, text, sizeof(text), &returned));
  EXPECT_EQ(std::string(text, returned), "text three");
  uint8_t info[kic::kProcessorInfoBytes];
  ASSERT_TRUE(IoControl(h, kic::kProcessorInfo, nullptr, 0, info, sizeof(info), &returned));
  EXPECT_EQ(returned, kic::kProcessorInfoBytes);
  EXPECT_EQ(info[kic::kVendorOffset], 'S');
  EXPECT_EQ(info[kic::kVendorOffset + 1], 0);
  Identity().SetIdentityReplyLength(6);
  uint8_t id[8];
  ASSERT_TRUE(IoControl(h, kic::kSystemId, nullptr, 0, id, 8, &returned));
  EXPECT_EQ(returned, 6u);
}

TEST_F(DeviceTest, LampsSwitchLinesAndTellTheFrontPanelOnChange) {
  Handle h = OpenDevice("KEY1:");
  std::vector<std::pair<uint32_t, bool>> seen;
  Lamps().SetListener([&](uint32_t line, bool on) { seen.emplace_back(line, on); });
  ASSERT_TRUE(Send(h, key::kLampOn, 9));
  ASSERT_TRUE(Send(h, key::kLampOn, 9));
  EXPECT_TRUE(Lamps().Line(9));
  ASSERT_TRUE(Send(h, key::kLampOff, 9));
  EXPECT_FALSE(Lamps().Line(9));
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, bool>>{{9, true}, {9, false}}));
  EXPECT_FALSE(Send(h, key::kLampOn, key::kLines));
  EXPECT_EQ(LastError(), Error::InvalidParameter);
  Lamps().FailIoControls(key::kLampOn, 1);
  EXPECT_FALSE(Send(h, key::kLampOn, 8));
  EXPECT_TRUE(Send(h, key::kLampOn, 8));
  EXPECT_EQ(Lamps().IoControlCount(key::kLampOn), 3u);  // the refused call does not count
}

TEST_F(DeviceTest, RelayPinsAndThePowerFailInterrupt) {
  Handle h = OpenDevice("GIO1:");
  ASSERT_TRUE(Send(h, gio::kOutputOn, 105));
  EXPECT_TRUE(Pins().Pin(105));
  ASSERT_TRUE(Send(h, gio::kOutputOff, 105));
  EXPECT_FALSE(Pins().Pin(105));

  uint8_t iid[16] = {}, table[48];
  EXPECT_FALSE(IoControl(h, gio::kGetDirectTable, iid, 16, table, 48, nullptr));
  EXPECT_EQ(LastError(), Error::NotSupported);
  gio::PinMode mode{156, 7};
  ASSERT_TRUE(IoControl(h, gio::kSetMode, &mode, sizeof(mode), nullptr, 0, nullptr));
  EXPECT_EQ(Pins().PinMode(156), 7u);
  uint32_t irq = 0, sysIntr = 0, level = 0;
  ASSERT_TRUE(Query(h, gio::kGetIrq, 156, &irq));
  ASSERT_TRUE(Query(h, gio::kRequestSysIntr, irq, &sysIntr));
  ce::Event event(false, false);
  gio::InterruptBinding binding{156, sysIntr, &event};
  ASSERT_TRUE(IoControl(h, gio::kBindInterrupt, &binding, sizeof(binding), nullptr, 0, nullptr));
  ASSERT_TRUE(Query(h, gio::kReadPin, 156, &level));
  EXPECT_EQ(level, 1u);  // power present
  Pins().SetInputPin(156, false);
  EXPECT_EQ(event.Wait(5000), ce::WaitResult::Signaled);
  ASSERT_TRUE(Query(h, gio::kReadPin, 156, &level));
  EXPECT_EQ(level, 0u);
  EXPECT_TRUE(Send(h, gio::kAckInterrupt, sysIntr));
  EXPECT_TRUE(Send(h, gio::kDisableInterrupt, 156));
  EXPECT_FALSE(Pins().InterruptBound(156));
  Pins().SetInputPin(156, true);
  EXPECT_EQ(event.Wait(0), ce::WaitResult::Timeout);
  EXPECT_TRUE(Send(h, gio::kReleaseSysIntr, sysIntr));
  EXPECT_FALSE(Send(h, gio::kReleaseSysIntr, sysIntr));
}

TEST_F(DeviceTest, InputsSignalTheirEventOnlyOnChange) {
  Handle h = OpenDevice("GIN1:");
  ce::Event e0(false, false), e1(false, false);
  gin::Registration r0{0, &e0}, r1{1, &e1};
  ASSERT_TRUE(IoControl(h, gin::kRegister, &r0, sizeof(r0), nullptr, 0, nullptr));
  ASSERT_TRUE(IoControl(h, gin::kRegister, &r1, sizeof(r1), nullptr, 0, nullptr));
  uint32_t value = 0;
  ASSERT_TRUE(Query(h, gin::kRead, 0, &value));
  EXPECT_NE(value, 0u);  // input 0 is 0
  Inputs().SetInput(0, false);
  EXPECT_EQ(e0.Wait(0), ce::WaitResult::Timeout);
  Inputs().SetInputs(true, true);
  EXPECT_EQ(e0.Wait(5000), ce::WaitResult::Signaled);
  EXPECT_EQ(e1.Wait(5000), ce::WaitResult::Signaled);
  ASSERT_TRUE(Query(h, gin::kRead, 1, &value));
  EXPECT_EQ(value, 0u);  // active low: 0 means 1
  ASSERT_TRUE(Send(h, gin::kUnregister, 1));
  EXPECT_FALSE(Inputs().Registered(1));
  Inputs().SetInput(1, false);
  EXPECT_EQ(e1.Wait(0), ce::WaitResult::Timeout);
  EXPECT_FALSE(Send(h, gin::kUnregister, 2));
}

TEST_F(DeviceTest, ClosingAHandleDropsItsEventRegistrations) {
  ce::Event input(false, false), power(false, false);
  Handle first = Open("GIN1:"), second = Open("GIN1:");
  gin::Registration r0{0, &input};
  ASSERT_TRUE(IoControl(first, gin::kRegister, &r0, sizeof(r0), nullptr, 0, nullptr));
  ASSERT_TRUE(Close(second));
  EXPECT_TRUE(Inputs().Registered(0));  // another handle's close leaves it
  ASSERT_TRUE(Close(first));
  EXPECT_FALSE(Inputs().Registered(0));

  Handle gpio = Open("GIO1:");
  uint32_t irq = 0, sysIntr = 0;
  ASSERT_TRUE(Query(gpio, gio::kGetIrq, 156, &irq));
  ASSERT_TRUE(Query(gpio, gio::kRequestSysIntr, irq, &sysIntr));
  gio::InterruptBinding binding{156, sysIntr, &power};
  ASSERT_TRUE(IoControl(gpio, gio::kBindInterrupt, &binding, sizeof(binding), nullptr, 0, nullptr));
  ASSERT_TRUE(Close(gpio));
  EXPECT_FALSE(Pins().InterruptBound(156));
}

TEST_F(DeviceTest, CalibrationStoreHoldsTheTwoMagicLedBlocks) {
  Handle h = OpenDevice("IIC4:");
  uint8_t block[64];
  uint32_t got = 0;
  EXPECT_FALSE(Read(h, block, 4, &got));  // no device address selected yet
  EXPECT_FALSE(Send(h, iic::kSetAddress, 161));
  ASSERT_TRUE(Send(h, iic::kSetAddress, iic::kCalibAddress));
  ASSERT_TRUE(Send(h, iic::kSetOffset, 0));
  ASSERT_TRUE(Read(h, block, 20, &got));
  uint32_t magic;
  std::memcpy(&magic, block, 4);
  EXPECT_EQ(magic, 0x12345678u);
  ASSERT_TRUE(Send(h, iic::kSetOffset, 64));
  ASSERT_TRUE(Read(h, block, 28, &got));
  std::memcpy(&magic, block, 4);
  EXPECT_EQ(magic, 0x23456789u);
  float gain;
  std::memcpy(&gain, block + 4, 4);
  EXPECT_EQ(gain, 1.0f);
  // Writes persist in the device folder.
  const uint8_t offsets[4] = {1, 2, 3, 4};
  ASSERT_TRUE(Send(h, iic::kSetOffset, 4));
  ASSERT_TRUE(Write(h, offsets, 4, &got));
  EXPECT_EQ(Calibration().Contents()[6], 3);
  EXPECT_FALSE(Read(h, block, 65, &got));
  EXPECT_EQ(LastError(), Error::InvalidParameter);
  ASSERT_TRUE(Send(h, iic::kSetOffset, 250));
  EXPECT_FALSE(Read(h, block, 10, &got));
  test::WriteDeviceFile("calib.bin", "short");
  ASSERT_TRUE(Send(h, iic::kSetOffset, 0));
  EXPECT_FALSE(Read(h, block, 4, &got));
  EXPECT_EQ(LastError(), Error::DeviceFault);
}

TEST_F(DeviceTest, StorageAndNetworkCommands) {
  Handle epm = OpenDevice("EPM1:");
  uint32_t status = 0, returned = 0;
  Storage().SetStatusValue(25);
  ASSERT_TRUE(IoControl(epm, epm::kQueryStatus, nullptr, 0, &status, 4, &returned));
  EXPECT_EQ(status, 25u);
  ASSERT_TRUE(Send(epm, epm::kSetLevel, 80));
  EXPECT_EQ(Storage().Level(), 80u);
  EXPECT_FALSE(Send(epm, epm::kSetLevel, 101));
  ASSERT_TRUE(Send(epm, epm::kSetSwitch, 1));
  EXPECT_EQ(Storage().SwitchState(), 1u);
  EXPECT_TRUE(IoControl(epm, epm::kCommandA, nullptr, 0, nullptr, 0, nullptr));
  EXPECT_TRUE(IoControl(epm, epm::kCommandB, nullptr, 0, nullptr, 0, nullptr));

  Handle nds = OpenDevice("NDS0:");
  uint8_t request[nds::kRebindInputBytes] = {};
  const char* name = "LAN1";
  for (int i = 0; name[i]; ++i) request[2 * i] = static_cast<uint8_t>(name[i]);
  ASSERT_TRUE(IoControl(nds, nds::kRebindAdapter, request, sizeof(request), nullptr, 0, nullptr));
  EXPECT_EQ(Network().Rebinds(), std::vector<std::string>{"LAN1"});
  EXPECT_FALSE(IoControl(nds, nds::kRebindAdapter, request, 100, nullptr, 0, nullptr));
}

TEST_F(DeviceTest, ResetKeepsOpenHandlesUsable) {
  Handle h = OpenDevice("KEY1:");
  ASSERT_TRUE(Send(h, key::kLampOn, 8));
  Lamps().FailIoControls(0, 5);
  ResetDevices();
  EXPECT_FALSE(Lamps().Line(8));
  EXPECT_TRUE(Send(h, key::kLampOn, 8));  // faults cleared, handle still open
}

}  // namespace
}  // namespace board
