// TCP/IP settings of the two network adapters. The settings live in the registry under
// "comm\<adapter>\parms\tcpip"; the adapters themselves (name and MAC address) are listed in
// the table "network_adapters.ini" of the device folder, one "<name>=<MAC>" line each. A rebind
// (the network stack taking the settings over) is recorded as one line "<name>" appended to
// "network_rebind.log" in the device folder; the machine's own network is never touched.
// The operations return 0 for success and -1 for failure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct ADAPTERIPINFO {
  char16_t IpAddress[20];
  char16_t SubnetMask[20];
  char16_t DefaultGateway[20];
  char16_t MacAddress[24];  // "XX-XX-XX-XX-XX-XX", upper-case hexadecimal
  uint32_t EnableDHCP;      // 1 = DHCP
};
static_assert(sizeof(ADAPTERIPINFO) == 172);

// The registry key of the adapter's TCP/IP settings.
std::string AdapterRegistryKey(std::string_view adapter);

std::string AdapterFieldToUtf8(const char16_t* field, size_t length);
// A field of the record as UTF-8 (up to its NUL).
template <size_t N>
std::string AdapterText(const char16_t (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != u'\0') ++n;
  return AdapterFieldToUtf8(field, n);
}
// Sets a field from UTF-8 text; 0 (field untouched) when the text with its NUL does not fit.
int SetAdapterField(char16_t* field, size_t capacity, std::string_view text);
template <size_t N>
int SetAdapterText(char16_t (&field)[N], std::string_view text) {
  return SetAdapterField(field, N, text);
}

// Serialises the settings changes of the screens and of the protocol thread; held by
// WriteAdapterIpConfig and by callers that read, compare and write as one step.
std::recursive_mutex& AdapterConfigMutex();

int ReadAdapterIpConfig(std::string_view adapter, ADAPTERIPINFO* out);
// Writes the fields that differ from the stored settings and rebinds when any was written.
// -1 when the settings cannot be read or a write fails (values written before stay written
// and are rebound).
int WriteAdapterIpConfig(std::string_view adapter, const ADAPTERIPINFO& settings);
// The "<name>=<value>" lines of a text file of the device folder, in order (a CR before the
// line end dropped); lines without '=' are skipped. Empty when the file cannot be read.
std::vector<std::pair<std::string, std::string>> ReadNameValueFile(const std::string& path);

struct AdapterTableEntry {
  std::string name;
  uint8_t mac[6];
};
// The adapters of the table with a usable name and a valid MAC address, in table order.
std::vector<AdapterTableEntry> ReadAdapterTable();

// "XX-XX-XX-XX-XX-XX" of the adapter as the adapter table lists it.
int GetAdapterMacText(std::string_view adapter, std::string* out);
// Records the rebind request; non-zero on success, -1 when it cannot be recorded.
int RebindAdapter(std::string_view adapter);

// Single-value writers under the adapter's key; each traces its own failure.
int WriteIpAddressValue(const std::string& key, std::string_view address);
int WriteSubnetMaskValue(const std::string& key, std::string_view mask);
int WriteGatewayValue(const std::string& key, std::string_view gateway);
int WriteDhcpValue(const std::string& key, uint32_t enable);
int WriteDnsValue(const std::string& key, std::string_view dns);
// Any value: a text or a DWORD, as the data holds it.
int WriteRegValue(const std::string& key, const std::string& name, const std::variant<std::string, uint32_t>& data);

// Writes all four settings of the record, whatever is stored, and does not rebind. -1 when the
// key cannot be opened; 1 at the first failed write (the following ones are not tried).
int WriteAdapterIpConfigAll(std::string_view adapter, const ADAPTERIPINFO& settings);
