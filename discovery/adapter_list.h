// The adapter list of the reply: "IpCount=<n>" then ";ipaddress<i>=..;mask<i>=..;gateway<i>=.."
// for at most three adapters. On Linux an adapter is a non-loopback interface (in the order the
// system lists them) with its first IPv4 address and mask (or "0.0.0.0") and its first default
// gateway from /proc/net/route (or "0.0.0.0").
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct ifaddrs;

struct AdapterAddress {
  std::string address;  // dotted IPv4
  std::string mask;
  std::string gateway;
};

constexpr int kMaxListedAdapters = 3;

// The excluded gateway address (build setting KX_DISCOVERY_EXCLUDED_GATEWAY): an adapter behind
// it is never listed.
extern const char kExcludedGateway[];

// Interface name to its first default gateway, from the text of /proc/net/route.
std::map<std::string, std::string> ParseDefaultGateways(std::string_view routeTable);

// The adapters of an interface list (getifaddrs), loopback left out.
std::vector<AdapterAddress> CollectAdapters(const ifaddrs* interfaces,
                                            const std::map<std::string, std::string>& gateways);

// The machine's adapters; empty (and traced) when they cannot be read.
std::vector<AdapterAddress> ReadSystemAdapters();

// Writes the list of the adapters that qualify (address not "0.0.0.0", gateway not
// `excludedGateway`), at most three. 1 when at least one qualifies, else 0 (*out untouched).
int FormatAdapterList(const std::vector<AdapterAddress>& adapters, std::string_view excludedGateway,
                      std::u16string* out);

// FormatAdapterList over the adapters of the current source and kExcludedGateway.
int BuildAdapterList(std::u16string* out);

// Where BuildAdapterList takes its adapters: ReadSystemAdapters unless a test replaces it.
// Returns the previous source; nullptr restores the system.
using AdapterSource = std::vector<AdapterAddress> (*)();
AdapterSource SetAdapterSource(AdapterSource source);
