#include "foundation/network_adapter.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "network_test_util.h"
#include "temp_device_dir.h"

namespace {

const kxtest::AdapterSetup kLan1{"DM9CE1", "192.168.1.100", "255.255.255.0", "192.168.1.1", "00:1a:2b:3c:4d:01"};

// Identity of the registry file: every value write replaces it.
std::pair<ino_t, long> RegistryStamp() {
  struct stat st {};
  ::stat((ce::DeviceDir() + "registry.ini").c_str(), &st);
  return {st.st_ino, st.st_mtim.tv_nsec};
}

class NetworkAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override { kxtest::InstallAdapter(kLan1); }
  TempDeviceDir m_Dir;
};

TEST_F(NetworkAdapterTest, ReadsSettingsAndMac) {
  ADAPTERIPINFO info;
  ASSERT_EQ(ReadAdapterIpConfig("DM9CE1", &info), 0);
  EXPECT_EQ(AdapterText(info.IpAddress), "192.168.1.100");
  EXPECT_EQ(AdapterText(info.SubnetMask), "255.255.255.0");
  EXPECT_EQ(AdapterText(info.DefaultGateway), "192.168.1.1");
  EXPECT_EQ(AdapterText(info.MacAddress), "00-1A-2B-3C-4D-01");
  EXPECT_EQ(info.EnableDHCP, 0u);
}

TEST_F(NetworkAdapterTest, UnlistedOrUnsafeAdapterFails) {
  kxtest::AdapterSetup other = kLan1;
  other.name = "DM9CE2";
  other.mac = "00-1A-2B-3C-4D";  // malformed
  kxtest::InstallAdapter(other);
  ADAPTERIPINFO info;
  EXPECT_EQ(ReadAdapterIpConfig("DM9CE2", &info), -1);  // key present, MAC step fails
  EXPECT_EQ(ReadAdapterIpConfig("DM9CE3", &info), -1);
  EXPECT_EQ(ReadAdapterIpConfig("..\\DM9CE1", &info), -1);
}

TEST_F(NetworkAdapterTest, UnchangedSettingsWriteNothingAndDoNotRebind) {
  ADAPTERIPINFO info;
  ASSERT_EQ(ReadAdapterIpConfig("DM9CE1", &info), 0);
  const auto before = RegistryStamp();
  EXPECT_EQ(WriteAdapterIpConfig("DM9CE1", info), 0);
  EXPECT_EQ(RegistryStamp(), before);
  EXPECT_EQ(kxtest::RebindLog(), "");
}

TEST_F(NetworkAdapterTest, GatewayOnlyChangeWritesOnceAndRebindsOnce) {
  ADAPTERIPINFO info;
  ASSERT_EQ(ReadAdapterIpConfig("DM9CE1", &info), 0);
  ASSERT_TRUE(SetAdapterText(info.DefaultGateway, "192.168.1.254"));
  const std::string before = kxtest::ReadBytes(ce::DeviceDir() + "registry.ini");
  EXPECT_EQ(WriteAdapterIpConfig("DM9CE1", info), 0);
  std::string expected = before;
  const std::string old = "DefaultGateway=sz:192.168.1.1\n";
  expected.replace(expected.find(old), old.size(), "DefaultGateway=sz:192.168.1.254\n");
  EXPECT_EQ(kxtest::ReadBytes(ce::DeviceDir() + "registry.ini"), expected);
  EXPECT_EQ(kxtest::RebindLog(), "DM9CE1\n");
}

TEST_F(NetworkAdapterTest, DhcpShowsAssignedAddressAndWritesStaticOne) {
  const std::string key = "comm\\DM9CE1\\parms\\tcpip";
  ASSERT_TRUE(ce::registry::SetDword(key, "EnableDHCP", 1));
  ASSERT_TRUE(ce::registry::SetString(key, "AutoIP", "10.1.2.3"));
  ASSERT_TRUE(ce::registry::SetString(key, "AutoMask", "255.0.0.0"));
  ADAPTERIPINFO info;
  ASSERT_EQ(ReadAdapterIpConfig("DM9CE1", &info), 0);
  EXPECT_EQ(AdapterText(info.IpAddress), "10.1.2.3");
  EXPECT_EQ(AdapterText(info.SubnetMask), "255.0.0.0");
  EXPECT_EQ(info.EnableDHCP, 1u);
  ASSERT_TRUE(SetAdapterText(info.IpAddress, "10.1.2.4"));
  EXPECT_EQ(WriteAdapterIpConfig("DM9CE1", info), 0);
  EXPECT_EQ(ce::registry::GetString(key, "IPAddress"), "10.1.2.4");
  EXPECT_EQ(ce::registry::GetString(key, "AutoIP"), "10.1.2.3");
  EXPECT_EQ(kxtest::RebindLog(), "DM9CE1\n");
}

// Made fixed, a DHCP adapter keeps the address and mask it showed, not its old fixed ones.
TEST_F(NetworkAdapterTest, DhcpAdapterMadeFixedKeepsTheLeasedAddress) {
  const std::string key = "comm\\DM9CE1\\parms\\tcpip";
  ASSERT_TRUE(ce::registry::SetDword(key, "EnableDHCP", 1));
  ASSERT_TRUE(ce::registry::SetString(key, "AutoIP", "10.1.2.3"));
  ASSERT_TRUE(ce::registry::SetString(key, "AutoMask", "255.0.0.0"));
  const std::string fixedIp = ce::registry::GetString(key, "IPAddress").value_or("");
  ASSERT_NE(fixedIp, "10.1.2.3");
  ADAPTERIPINFO info;
  ASSERT_EQ(ReadAdapterIpConfig("DM9CE1", &info), 0);
  info.EnableDHCP = 0;
  EXPECT_EQ(WriteAdapterIpConfig("DM9CE1", info), 0);
  EXPECT_EQ(ce::registry::GetDword(key, "EnableDHCP"), 0u);
  EXPECT_EQ(ce::registry::GetString(key, "IPAddress"), "10.1.2.3");
  EXPECT_EQ(ce::registry::GetString(key, "SubnetMask"), "255.0.0.0");
  ASSERT_EQ(ReadAdapterIpConfig("DM9CE1", &info), 0);
  EXPECT_EQ(AdapterText(info.IpAddress), "10.1.2.3");
  EXPECT_EQ(kxtest::RebindLog(), "DM9CE1\n");
}

// The whole record is written even where it matches the stored settings; nothing is rebound.
TEST_F(NetworkAdapterTest, WriteAllWritesEveryValueWithoutRebind) {
  const std::string key = "comm\\DM9CE1\\parms\\tcpip";
  ADAPTERIPINFO info;
  ASSERT_EQ(ReadAdapterIpConfig("DM9CE1", &info), 0);
  const auto before = RegistryStamp();
  EXPECT_EQ(WriteAdapterIpConfigAll("DM9CE1", info), 0);
  EXPECT_NE(RegistryStamp(), before);
  ASSERT_TRUE(SetAdapterText(info.IpAddress, "10.0.0.5"));
  ASSERT_TRUE(SetAdapterText(info.SubnetMask, "255.0.0.0"));
  ASSERT_TRUE(SetAdapterText(info.DefaultGateway, "10.0.0.1"));
  info.EnableDHCP = 1;
  EXPECT_EQ(WriteAdapterIpConfigAll("DM9CE1", info), 0);
  EXPECT_EQ(ce::registry::GetString(key, "IPAddress"), "10.0.0.5");
  EXPECT_EQ(ce::registry::GetString(key, "SubnetMask"), "255.0.0.0");
  EXPECT_EQ(ce::registry::GetString(key, "DefaultGateway"), "10.0.0.1");
  EXPECT_EQ(ce::registry::GetDword(key, "EnableDHCP"), 1u);
  EXPECT_EQ(kxtest::RebindLog(), "");
  // An adapter without settings gets no key.
  EXPECT_EQ(WriteAdapterIpConfigAll("DM9CE3", info), -1);
  EXPECT_FALSE(ce::registry::KeyExists("comm\\DM9CE3\\parms\\tcpip"));
}

TEST_F(NetworkAdapterTest, DnsAndAnyValueAreWritten) {
  const std::string key = "comm\\DM9CE1\\parms\\tcpip";
  EXPECT_EQ(WriteDnsValue(key, "192.168.1.53"), 0);
  EXPECT_EQ(ce::registry::GetString(key, "DNS"), "192.168.1.53");
  EXPECT_EQ(WriteRegValue(key, "AutoCfg", uint32_t{0}), 0);
  EXPECT_EQ(WriteRegValue(key, "Domain", std::string("kx.local")), 0);
  EXPECT_EQ(ce::registry::GetDword(key, "AutoCfg"), 0u);
  EXPECT_EQ(ce::registry::GetString(key, "Domain"), "kx.local");
  EXPECT_EQ(ce::registry::GetString(key, "AutoCfg"), std::nullopt);  // stored as a DWORD
}

// Sets or clears the immutable attribute; false where the file system or privileges lack it.
bool SetImmutable(const std::string& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

TEST_F(NetworkAdapterTest, FailedValueWriteIsReportedAsFailure) {
  ADAPTERIPINFO info;
  ASSERT_EQ(ReadAdapterIpConfig("DM9CE1", &info), 0);
  ASSERT_TRUE(SetAdapterText(info.IpAddress, "192.168.1.101"));
  ce::RuntimeDir();  // the registry's lock file lives there
  if (!SetImmutable(ce::DeviceDir(), true)) GTEST_SKIP() << "no immutable attribute here";
  const int result = WriteAdapterIpConfig("DM9CE1", info);
  const int resultAll = WriteAdapterIpConfigAll("DM9CE1", info);
  SetImmutable(ce::DeviceDir(), false);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(resultAll, 1);  // stops at the first write
  EXPECT_EQ(ce::registry::GetString("comm\\DM9CE1\\parms\\tcpip", "IPAddress"), "192.168.1.100");
  EXPECT_EQ(kxtest::RebindLog(), "");
}

TEST_F(NetworkAdapterTest, RebindThatCannotBeRecordedFails) {
  std::filesystem::create_directory(ce::DeviceDir() + "network_rebind.log");
  ADAPTERIPINFO info;
  ASSERT_EQ(ReadAdapterIpConfig("DM9CE1", &info), 0);
  ASSERT_TRUE(SetAdapterText(info.DefaultGateway, "192.168.1.2"));
  EXPECT_EQ(WriteAdapterIpConfig("DM9CE1", info), -1);
  EXPECT_EQ(ce::registry::GetString("comm\\DM9CE1\\parms\\tcpip", "DefaultGateway"), "192.168.1.2");
}

}  // namespace
