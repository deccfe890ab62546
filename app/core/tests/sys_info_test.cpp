#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include <board/ioctl.h>
#include <board/panel.h>

#include "foundation/crc8.h"
#include "device_folder.h"
#include "core/sys_info.h"

namespace {

class SysInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { board::test::FreshBoard(); }
};

TEST(Crc8, CheckValueAndStartValue) {
  const char* digits = "123456789";
  EXPECT_EQ(Crc8(0, reinterpret_cast<const uint8_t*>(digits), 9), 0xA1);
  EXPECT_EQ(Crc8(0x5A, nullptr, 0), 0x5A);
  // Continuing from a partial CRC gives the CRC of the whole.
  uint8_t part = Crc8(0, reinterpret_cast<const uint8_t*>(digits), 4);
  EXPECT_EQ(Crc8(part, reinterpret_cast<const uint8_t*>(digits) + 4, 5), 0xA1);
}

// The identity is cached for the whole process, so its cases run in order in one test.
TEST_F(SysInfoTest, IdentityIsReadOnceCheckedAndFormatted) {
  const std::array<uint8_t, 8> id = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  ASSERT_TRUE(board::Identity().SetIdentity(id));
  uint8_t out[8] = {};

  board::Identity().FailIoControls(board::kic::kSystemId, 1);
  EXPECT_EQ(ReadSystemId(out), 0);
  board::Identity().SetIdentityReplyLength(6);
  EXPECT_EQ(ReadSystemId(out), 0);
  board::Identity().SetIdentityReplyLength(0);

  std::string text;
  ASSERT_EQ(GetSystemIdText(&text), 1);
  EXPECT_EQ(text, "EFCD-AB89-6745-2301");
  ASSERT_EQ(ReadSystemId(out), 1);
  EXPECT_EQ(0, std::memcmp(out, id.data(), 8));

  // After one success the driver is not asked again.
  uint64_t asked = board::Identity().IoControlCount(board::kic::kSystemId);
  board::Identity().FailOpens(5);
  EXPECT_EQ(ReadSystemId(out), 1);
  EXPECT_EQ(board::Identity().IoControlCount(board::kic::kSystemId), asked);
}

TEST_F(SysInfoTest, GeneratedIdentityPassesTheCrcAndACorruptedOneFails) {
  std::array<uint8_t, 8> id;
  ASSERT_TRUE(board::Identity().GetIdentity(&id));
  EXPECT_EQ(Crc8(0, id.data(), id.size()), 0);
  id[3] ^= 0x10;
  EXPECT_NE(Crc8(0, id.data(), id.size()), 0);
}

TEST_F(SysInfoTest, VersionsAndTexts) {
  board::Identity().SetVersions(0x0610, 0x0203);
  board::Identity().SetText(0, "Board A1");
  tvoSysInfo info;
  uint32_t word = 0;
  ASSERT_EQ(info.GetOsVersion(&word), 1);
  EXPECT_EQ(word, 0x0610u);
  ASSERT_EQ(info.GetHardwareVersion(&word), 1);
  EXPECT_EQ(word, 0x0203u);

  char16_t text[64];
  uint32_t length = 0;
  ASSERT_EQ(info.GetText1(text, 64, &length), 1);
  EXPECT_EQ(std::u16string(text, length), u"Board A1");
  EXPECT_EQ(text[length], 0);
  EXPECT_EQ(info.GetText1(text, 15, &length), 0);  // 15 / 2 < 8 bytes
  EXPECT_EQ(info.GetText1(nullptr, 64, &length), 0);

  char16_t vendor[100], processor[40], core[40];
  uint32_t vl = 0, pl = 0, cl = 0;
  ASSERT_EQ(info.GetProcessorInfo(vendor, 200, &vl, processor, 80, &pl, core, 80, &cl), 1);
  EXPECT_EQ(std::u16string(vendor, vl), u"Simulated board");
  EXPECT_EQ(std::u16string(core, cl), u"ARMv7");
  EXPECT_EQ(info.GetProcessorInfo(vendor, 199, &vl, processor, 80, &pl, core, 80, &cl), 0);

  // A failed hardware-version read closes the driver; later reads say so.
  board::Identity().FailIoControls(board::kic::kHardwareVersion, 1);
  EXPECT_EQ(info.GetHardwareVersion(&word), 0);
  EXPECT_EQ(info.GetOsVersion(&word), 0);
}

TEST_F(SysInfoTest, DriverMissingAtConstruction) {
  board::Identity().FailOpens(1);
  tvoSysInfo info;
  uint32_t word = 0;
  EXPECT_EQ(info.GetOsVersion(&word), 0);
}

}  // namespace
