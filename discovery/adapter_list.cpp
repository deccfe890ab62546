/*
 * Turns the machine's network interfaces into the numbered UTF-16 list used in the device reply.
 * The interface list and the text of the route table are read separately and joined by interface
 * name, then the formatter filters the adapters, numbers them and stops at the limit. Parsing,
 * collecting and formatting work on their arguments alone, so they can be run on hand-made input.
 * The shared state is the source pointer, which is read on each build without a lock.
 */
#include "adapter_list.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>

#include "ce/text.h"
#include "trace.h"

const char kExcludedGateway[] = KX_DISCOVERY_EXCLUDED_GATEWAY;

namespace {

constexpr char kNoAddress[] = "0.0.0.0";
// The longest dotted IPv4 address has 15 characters, so an address passes whole and only other,
// longer text is cut.
constexpr size_t kFieldChars = 19;

AdapterSource g_Source = nullptr;

std::string Dotted(in_addr_t raw) {
  in_addr a{};
  a.s_addr = raw;
  char text[INET_ADDRSTRLEN] = {};
  return inet_ntop(AF_INET, &a, text, sizeof(text)) ? text : kNoAddress;
}

std::string DottedOf(const sockaddr* sa) {
  if (sa == nullptr || sa->sa_family != AF_INET) return kNoAddress;
  return Dotted(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr);
}

// The whole field must be hex digits: an empty field, a 0x prefix or trailing characters give
// false.
bool ParseHex(const std::string& field, unsigned long* value) {
  const char* end = field.data() + field.size();
  auto [p, ec] = std::from_chars(field.data(), end, *value, 16);
  return ec == std::errc() && p == end;
}

std::u16string Field(const std::string& text) { return ce::ToUtf16(text).substr(0, kFieldChars); }

}  // namespace

std::map<std::string, std::string> ParseDefaultGateways(std::string_view routeTable) {
  std::map<std::string, std::string> gateways;
  std::istringstream lines{std::string(routeTable)};
  std::string line;
  std::getline(lines, line);  // column names
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string iface, dest, gateway, flags, refCnt, use, metric, mask;
    // The mask is the eighth column, so a row with fewer fields is skipped and later columns are
    // ignored.
    if (!(fields >> iface >> dest >> gateway >> flags >> refCnt >> use >> metric >> mask)) continue;
    unsigned long d = 0, g = 0, f = 0, m = 0;
    if (!ParseHex(dest, &d) || !ParseHex(gateway, &g) || !ParseHex(flags, &f) || !ParseHex(mask, &m)) continue;
    if (d != 0 || m != 0 || (f & (RTF_UP | RTF_GATEWAY)) != (RTF_UP | RTF_GATEWAY)) continue;
    // The table prints the address as the integer held in memory, so no byte swap is needed: on a
    // little-endian machine 010200C0 is stored as C0 00 02 01, which is 192.0.2.1. emplace keeps
    // the entry already there, so the first default route of an interface wins.
    gateways.emplace(iface, Dotted(static_cast<in_addr_t>(g)));
  }
  return gateways;
}

std::vector<AdapterAddress> CollectAdapters(const ifaddrs* interfaces,
                                            const std::map<std::string, std::string>& gateways) {
  // Keeps the order of first appearance, which the map, sorted by name, would lose.
  std::vector<std::string> names;
  std::map<std::string, AdapterAddress> byName;
  for (const ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next) {
    if (i->ifa_name == nullptr || (i->ifa_flags & IFF_LOOPBACK)) continue;
    // An interface comes once per address, so its name can repeat; try_emplace then leaves the
    // existing record as it is.
    auto [it, added] = byName.try_emplace(i->ifa_name, AdapterAddress{kNoAddress, kNoAddress, kNoAddress});
    if (added) {
      names.push_back(i->ifa_name);
      auto gw = gateways.find(i->ifa_name);
      if (gw != gateways.end()) it->second.gateway = gw->second;
    }
    // Address and mask come from the same entry, so they belong together; later IPv4 entries of
    // the interface are ignored.
    if (i->ifa_addr != nullptr && i->ifa_addr->sa_family == AF_INET && it->second.address == kNoAddress) {
      it->second.address = DottedOf(i->ifa_addr);
      it->second.mask = DottedOf(i->ifa_netmask);
    }
  }
  std::vector<AdapterAddress> adapters;
  for (const std::string& name : names) adapters.push_back(byName[name]);
  return adapters;
}

std::vector<AdapterAddress> ReadSystemAdapters() {
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) {
    DiscoveryTrace(kTraceError, "GetAdaptersInfo failed with error: %d\n", errno);
    return {};
  }
  std::ifstream routeFile("/proc/net/route");
  std::stringstream routeTable;
  routeTable << routeFile.rdbuf();
  std::vector<AdapterAddress> adapters = CollectAdapters(interfaces, ParseDefaultGateways(routeTable.str()));
  // The adapters hold their own copies of the strings, so the list can be freed here, but not
  // before CollectAdapters has returned.
  freeifaddrs(interfaces);
  return adapters;
}

int FormatAdapterList(const std::vector<AdapterAddress>& adapters, std::string_view excludedGateway,
                      std::u16string* out) {
  std::u16string entries;
  int count = 0;
  for (const AdapterAddress& a : adapters) {
    if (count == kMaxListedAdapters) break;
    if (a.address == kNoAddress || a.gateway == excludedGateway) continue;
    // The number counts listed adapters, not input positions, so a skipped adapter leaves no gap.
    std::u16string i = ce::ToUtf16(std::to_string(count));
    entries += u";ipaddress" + i + u"=" + Field(a.address) + u";mask" + i + u"=" + Field(a.mask) + u";gateway" + i +
               u"=" + Field(a.gateway);
    ++count;
  }
  if (count == 0) return 0;
  *out = u"IpCount=" + ce::ToUtf16(std::to_string(count)) + entries;
  return 1;
}

int BuildAdapterList(std::u16string* out) {
  std::vector<AdapterAddress> adapters = g_Source ? g_Source() : ReadSystemAdapters();
  return FormatAdapterList(adapters, kExcludedGateway, out);
}

AdapterSource SetAdapterSource(AdapterSource source) {
  AdapterSource previous = g_Source;
  g_Source = source;
  return previous;
}
