#include "foundation/network_links.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/network_adapter.h"
#include "network_test_util.h"
#include "temp_device_dir.h"

namespace {

// The whole listing, as a caller reads it: size first, then the table.
std::vector<IP_ADAPTER_INFO> Listing() {
  uint32_t size = 0;
  if (GetAdaptersInfo(nullptr, &size) != kIpHelperBufferOverflow) return {};
  std::vector<IP_ADAPTER_INFO> table(size / sizeof(IP_ADAPTER_INFO));
  EXPECT_EQ(GetAdaptersInfo(table.data(), &size), kIpHelperOk);
  return table;
}

TEST(NetworkLinks, ListsAdaptersWithAddressDhcpAndLinkStatus) {
  struct Link {
    uint32_t admin, oper;
  };
  struct Case {
    const char* what;
    kxtest::AdapterSetup adapter;
    const char* autoIp;  // null: none set
    std::optional<Link> link;
    std::string address;
    uint32_t admin, oper;
  };
  const Case cases[] = {
      {"static with address",
       {"DM9CE1", "192.168.1.100", "255.255.255.0", "192.168.1.1", "00-1A-2B-3C-4D-01"},
       nullptr,
       {},
       "192.168.1.100",
       1,
       5},
      {"static without address",
       {"DM9CE1", "0.0.0.0", "0.0.0.0", "0.0.0.0", "00-1A-2B-3C-4D-01"},
       nullptr,
       {},
       "0.0.0.0",
       1,
       5},
      {"DHCP takes AutoIP",
       {"DM9CE2", "10.0.0.9", "255.0.0.0", "10.0.0.1", "00-1A-2B-3C-4D-02", 1},
       "169.254.7.8",
       {},
       "169.254.7.8",
       1,
       5},
      {"DHCP without AutoIP",
       {"DM9CE2", "10.0.0.9", "255.0.0.0", "10.0.0.1", "00-1A-2B-3C-4D-02", 1},
       nullptr,
       {},
       "0.0.0.0",
       1,
       5},
      {"administratively down",
       {"DM9CE1", "192.168.1.100", "255.255.255.0", "192.168.1.1", "00-1A-2B-3C-4D-01"},
       nullptr,
       Link{0, 5},
       "192.168.1.100",
       0,
       5},
      {"not operational",
       {"DM9CE2", "10.0.0.9", "255.0.0.0", "10.0.0.1", "00-1A-2B-3C-4D-02", 1},
       "10.0.0.9",
       Link{1, 0},
       "10.0.0.9",
       1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDeviceDir dir;
    kxtest::InstallAdapter(c.adapter);
    if (c.autoIp) {
      ASSERT_TRUE(ce::registry::SetString(AdapterRegistryKey(c.adapter.name), "AutoIP", c.autoIp));
    }
    if (c.link) {
      ASSERT_TRUE(SetAdapterLinkStatus(c.adapter.name, c.link->admin, c.link->oper));
    }

    const std::vector<IP_ADAPTER_INFO> table = Listing();
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].Next, nullptr);
    EXPECT_STREQ(table[0].Description, c.adapter.name.c_str());
    EXPECT_EQ(table[0].DhcpEnabled, c.adapter.dhcp);
    EXPECT_EQ(table[0].IpAddress, c.address);

    MIB_IFROW row{};
    row.Index = table[0].Index;
    ASSERT_EQ(GetIfEntry(&row), kIpHelperOk);
    EXPECT_EQ(row.AdminStatus, c.admin);
    EXPECT_EQ(row.OperStatus, c.oper);
    EXPECT_STREQ(row.Description, c.adapter.name.c_str());
  }
}

TEST(NetworkLinks, EachAdapterKeepsItsOwnLinkInTableOrder) {
  TempDeviceDir dir;
  kxtest::InstallAdapter({"DM9CE1", "192.168.1.100", "255.255.255.0", "", "00-1A-2B-3C-4D-01"});
  kxtest::InstallAdapter({"DM9CE2", "10.0.0.9", "255.0.0.0", "", "00-1A-2B-3C-4D-02"});
  ASSERT_TRUE(SetAdapterLinkStatus("DM9CE2", 1, 0));
  ASSERT_TRUE(SetAdapterLinkStatus("DM9CE1", 0, 0));
  ASSERT_TRUE(SetAdapterLinkStatus("DM9CE2", 1, 5));  // replaces its earlier line
  EXPECT_EQ(kxtest::ReadBytes(ce::DeviceDir() + "network_links.ini"), "DM9CE1=0,0\nDM9CE2=1,5\n");

  const std::vector<IP_ADAPTER_INFO> table = Listing();
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].Next, &table[1]);
  const std::pair<const char*, uint32_t> expected[] = {{"DM9CE1", 0}, {"DM9CE2", 5}};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_STREQ(table[i].Description, expected[i].first);
    MIB_IFROW row{};
    row.Index = table[i].Index;
    ASSERT_EQ(GetIfEntry(&row), kIpHelperOk);
    EXPECT_EQ(row.OperStatus, expected[i].second) << expected[i].first;
  }
}

TEST(NetworkLinks, MissingAdaptersAndBadInput) {
  TempDeviceDir dir;
  uint32_t size = 123;
  EXPECT_EQ(GetAdaptersInfo(nullptr, &size), kIpHelperNoData);
  EXPECT_EQ(size, 0u);
  MIB_IFROW row{};
  row.Index = 1;
  EXPECT_EQ(GetIfEntry(&row), kIpHelperNotFound);

  kxtest::InstallAdapter({"DM9CE1", "192.168.1.100", "255.255.255.0", "", "00-1A-2B-3C-4D-01"});
  IP_ADAPTER_INFO one{};
  size = sizeof(one) - 1;
  EXPECT_EQ(GetAdaptersInfo(&one, &size), kIpHelperBufferOverflow);
  EXPECT_EQ(size, sizeof(one));
  row.Index = 2;
  EXPECT_EQ(GetIfEntry(&row), kIpHelperNotFound);

  // A malformed line counts as no line: the adapter stays up.
  kxtest::WriteBytes(ce::DeviceDir() + "network_links.ini", "DM9CE1=0\nDM9CE1=x,0\nDM9CE1=0,-1\nDM9CE1=0, 0\n");
  row.Index = 1;
  ASSERT_EQ(GetIfEntry(&row), kIpHelperOk);
  EXPECT_EQ(row.AdminStatus, kIfAdminUp);
  EXPECT_EQ(row.OperStatus, kIfOperOperational);
  for (const char* name : {"", "..", "a/b", "a=b", "a\nb"}) EXPECT_FALSE(SetAdapterLinkStatus(name, 0, 0)) << name;
}

}  // namespace
