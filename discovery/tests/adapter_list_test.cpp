// Adapters: the Linux sources (interface list, route table) and the listed form.
#include "adapter_list.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <deque>

#include "ce/text.h"

namespace {

// kA to kD have an address and are expected in the list, kC even without a gateway.
const AdapterAddress kA{"192.168.1.10", "255.255.255.0", "192.168.1.1"};
const AdapterAddress kB{"10.0.0.5", "255.0.0.0", "10.0.0.1"};
const AdapterAddress kC{"172.16.0.9", "255.255.0.0", "0.0.0.0"};
const AdapterAddress kD{"192.168.2.20", "255.255.255.0", "192.168.2.1"};
// Has a gateway but no address, which shows that the missing address alone keeps an adapter out.
const AdapterAddress kUnset{"0.0.0.0", "0.0.0.0", "192.168.1.1"};
// The constant is an array filled at compile time, so it is ready when this object is built before
// main, although it lives in another source file.
const AdapterAddress kBehindExcluded{"192.168.3.30", "255.255.255.0", kExcludedGateway};

// The number is the expected place in the list, not the position in the input. The first case
// below spells its text out in full, so the format does not rest on this helper alone.
std::string Entry(const AdapterAddress& a, int i) {
  std::string n = std::to_string(i);
  return ";ipaddress" + n + "=" + a.address + ";mask" + n + "=" + a.mask + ";gateway" + n + "=" + a.gateway;
}

// Runs FormatAdapterList over small sets of adapters. Those that mix in a rejected adapter put it
// first, so they also show that numbering starts at 0 with the first one listed.
TEST(AdapterListTest, QualifyingAdaptersAreListedUpToThree) {
  struct Case {
    const char* what;
    std::vector<AdapterAddress> adapters;
    std::string list;  // empty: none qualifies
  };
  const Case kCases[] = {
      {"one", {kA}, "IpCount=1;ipaddress0=192.168.1.10;mask0=255.255.255.0;gateway0=192.168.1.1"},
      {"no gateway", {kC}, "IpCount=1" + Entry(kC, 0)},
      {"unset address left out", {kUnset, kA}, "IpCount=1" + Entry(kA, 0)},
      {"excluded gateway left out", {kBehindExcluded, kB}, "IpCount=1" + Entry(kB, 0)},
      {"four give three", {kA, kB, kC, kD}, "IpCount=3" + Entry(kA, 0) + Entry(kB, 1) + Entry(kC, 2)},
      {"none", {}, ""},
      {"only unset and excluded", {kUnset, kBehindExcluded}, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The preset text shows that a result of 0 leaves the output alone.
    std::u16string out = u"untouched";
    int listed = FormatAdapterList(c.adapters, kExcludedGateway, &out);
    EXPECT_EQ(listed, c.list.empty() ? 0 : 1);
    EXPECT_EQ(ce::ToUtf8(out), c.list.empty() ? "untouched" : c.list);
  }
}

// The rows use the byte order of a little-endian machine, so 0101A8C0 stands for 192.168.1.1.
// Flags 0003 mean up (1) and gateway (2) together; 0001 and 0002 each lack one and must give no
// default. In the case of two defaults the second has the lower metric, 50 against 100, and still
// loses, because order decides and not metric.
TEST(AdapterListTest, DefaultGatewaysFromTheRouteTable) {
  const char* kHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  struct Case {
    const char* what;
    const char* rows;
    std::map<std::string, std::string> gateways;
  };
  const Case kCases[] = {
      {"default route",
       "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
       "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
       {{"eth0", "192.0.2.1"}}},
      {"first default of an interface wins",
       "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
       "eth0\t00000000\t0201A8C0\t0003\t0\t0\t50\t00000000\t0\t0\t0\n"
       "eth1\t00000000\t0100000A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
       {{"eth0", "192.168.1.1"}, {"eth1", "10.0.0.1"}}},
      {"route to a network is no default", "eth0\t0000A8C0\t0101A8C0\t0003\t0\t0\t0\t0000FFFF\t0\t0\t0\n", {}},
      {"route without the gateway flag", "eth0\t00000000\t0101A8C0\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", {}},
      {"route that is down", "eth0\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", {}},
      {"malformed rows skipped",
       "eth0\t00000000\n"
       "eth1\tzz000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
       "eth2\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
       {{"eth2", "192.168.1.1"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The header line is needed in front of the rows, since the parser drops the first line
    // whatever it holds.
    EXPECT_EQ(ParseDefaultGateways(std::string(kHeader) + c.rows), c.gateways);
  }
  // With no text at all there is not even a header to drop, and the result is simply empty.
  EXPECT_TRUE(ParseDefaultGateways("").empty());
}

// A hand-built interface list as getifaddrs gives it.
class InterfaceList {
 public:
  // Appends one entry and links the one before it to it. New entries start zeroed, so the last one
  // always ends the list with a null ifa_next. Without a mask text the netmask stays null, as in
  // the link-level entries.
  void Add(const char* name, unsigned flags, int family, const char* address = nullptr, const char* mask = nullptr) {
    ifaddrs& entry = m_Entries.emplace_back();
    entry.ifa_name = const_cast<char*>(name);
    entry.ifa_flags = flags;
    entry.ifa_addr = Address(family, address);
    entry.ifa_netmask = mask ? Address(family, mask) : nullptr;
    if (m_Entries.size() > 1) m_Entries[m_Entries.size() - 2].ifa_next = &entry;
  }
  const ifaddrs* Head() const { return m_Entries.empty() ? nullptr : &m_Entries.front(); }

 private:
  // Returns a pointer into m_Addresses, so it is valid as long as this list lives. For other
  // families, or without a text, only the family is set and the address bytes stay zero.
  sockaddr* Address(int family, const char* dotted) {
    sockaddr_storage& s = m_Addresses.emplace_back();
    s.ss_family = static_cast<sa_family_t>(family);
    if (family == AF_INET && dotted) inet_pton(AF_INET, dotted, &reinterpret_cast<sockaddr_in&>(s).sin_addr);
    return reinterpret_cast<sockaddr*>(&s);
  }
  // A deque does not move its elements when it grows at the end, so the pointers kept in ifa_next
  // and ifa_addr stay valid; a vector could reallocate and leave them dangling.
  std::deque<ifaddrs> m_Entries;
  std::deque<sockaddr_storage> m_Addresses;
};

TEST(AdapterListTest, AdaptersFromTheInterfaceList) {
  InterfaceList list;
  list.Add("lo", IFF_UP | IFF_LOOPBACK, AF_PACKET);
  list.Add("eth0", IFF_UP, AF_PACKET);
  list.Add("eth1", 0, AF_PACKET);
  list.Add("wlan0", IFF_UP, AF_PACKET);
  list.Add("lo", IFF_UP | IFF_LOOPBACK, AF_INET, "127.0.0.1", "255.0.0.0");
  list.Add("eth0", IFF_UP, AF_INET, "192.0.2.2", "255.255.255.0");
  list.Add("eth0", IFF_UP, AF_INET, "192.0.2.3", "255.255.255.128");
  list.Add("wlan0", IFF_UP, AF_INET, "10.1.2.3", "255.255.0.0");
  list.Add("eth1", 0, AF_INET6);
  std::vector<AdapterAddress> adapters = CollectAdapters(list.Head(), {{"eth0", "192.0.2.1"}, {"lo", "127.0.0.9"}});
  // Ends the test on a wrong count, so the loop below cannot index past the three expected
  // entries.
  ASSERT_EQ(adapters.size(), 3u);
  const AdapterAddress expected[] = {
      {"192.0.2.2", "255.255.255.0", "192.0.2.1"},
      {"0.0.0.0", "0.0.0.0", "0.0.0.0"},
      {"10.1.2.3", "255.255.0.0", "0.0.0.0"},
  };
  for (size_t i = 0; i < adapters.size(); ++i) {
    EXPECT_EQ(adapters[i].address, expected[i].address) << i;
    EXPECT_EQ(adapters[i].mask, expected[i].mask) << i;
    EXPECT_EQ(adapters[i].gateway, expected[i].gateway) << i;
  }
}

}  // namespace
