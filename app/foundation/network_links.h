// The adapter listing and interface rows of the network stack, from the device folder: the
// adapters are those of the adapter table "network_adapters.ini" (network_adapter.h), in its
// order; address and DHCP flag come from each adapter's registry settings. The link of each
// adapter is kept in "network_links.ini" of the device folder, one "<name>=<admin>,<oper>" line
// per adapter with two decimal numbers: the administrative status (0 down, 1 up) and the
// operational status (0 not operational, 5 operational). An adapter without a valid line is up
// on both.
#pragma once
#include <cstdint>
#include <string_view>

// Results of GetAdaptersInfo and GetIfEntry.
constexpr uint32_t kIpHelperOk = 0;
constexpr uint32_t kIpHelperBufferOverflow = 111;  // `*size` now holds the size needed
constexpr uint32_t kIpHelperNoData = 232;          // no adapter; `*size` is 0
constexpr uint32_t kIpHelperNotFound = 1168;       // no adapter of that interface index

constexpr uint32_t kIfAdminDown = 0;
constexpr uint32_t kIfAdminUp = 1;
constexpr uint32_t kIfOperNonOperational = 0;
constexpr uint32_t kIfOperOperational = 5;

struct IP_ADAPTER_INFO {
  IP_ADAPTER_INFO* Next;  // the next adapter of the listing, null after the last
  char Description[64];   // the adapter's name in the table (UTF-8)
  uint32_t Index;         // interface index for GetIfEntry
  uint32_t DhcpEnabled;   // 1 = DHCP
  // First IPv4 address: "AutoIP" while DHCP is enabled, "IPAddress" otherwise; "0.0.0.0" when
  // the value is missing or is longer than an address text.
  char IpAddress[16];
};

struct MIB_IFROW {
  uint32_t Index;  // set by the caller
  uint32_t AdminStatus;
  uint32_t OperStatus;
  char Description[64];
};

// Fills `table` (`*size` bytes, aligned for IP_ADAPTER_INFO) with the adapters as one linked
// listing; a null table or one too small gives kIpHelperBufferOverflow and the size needed.
uint32_t GetAdaptersInfo(IP_ADAPTER_INFO* table, uint32_t* size);
// Fills the row of the interface `row->Index`.
uint32_t GetIfEntry(MIB_IFROW* row);
// Keeps the link of `adapter` in the device folder; false when it cannot be written.
bool SetAdapterLinkStatus(std::string_view adapter, uint32_t adminStatus, uint32_t operStatus);
