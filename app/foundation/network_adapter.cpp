#include "foundation/network_adapter.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <vector>

#include "ce/paths.h"
#include "ce/registry.h"
#include "ce/text.h"
#include "foundation/system_helpers.h"

namespace {

// Longest adapter name the adapter list holds, in bytes of the OEM code page with its NUL.
constexpr size_t kMaxAdapterNameBytes = 32;

// A name that cannot reach another key and fits the adapter list.
bool UsableAdapterName(std::string_view adapter) {
  char narrow[kMaxAdapterNameBytes];
  return ce::IsSafeName(adapter) && WideToMultiByte(kCodePageOem, adapter, narrow, sizeof(narrow));
}

int WriteAddressValue(const std::string& key, const char* name, std::string_view text, const char* failure) {
  if (ce::registry::SetString(key, name, std::string(text))) return 0;
  TraceError(failure);
  return -1;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Six bytes written as two hexadecimal digits each, separated by '-' or ':'.
bool ParseMac(std::string_view text, uint8_t mac[6]) {
  if (text.size() != 17) return false;
  for (int i = 0; i < 6; ++i) {
    const int hi = HexDigit(text[3 * i]), lo = HexDigit(text[3 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    if (i < 5 && text[3 * i + 2] != '-' && text[3 * i + 2] != ':') return false;
    mac[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

// Reads one address value into its record field.
int ReadAddress(const std::string& key, const char* name, char16_t* field, size_t capacity, const char* failure) {
  const auto value = ce::registry::GetString(key, name);
  if (!value || !SetAdapterField(field, capacity, *value)) {
    TraceError(failure);
    return -1;
  }
  return 0;
}

}  // namespace

std::string AdapterRegistryKey(std::string_view adapter) { return "comm\\" + std::string(adapter) + "\\parms\\tcpip"; }

std::string AdapterFieldToUtf8(const char16_t* field, size_t length) {
  return ce::ToUtf8(std::u16string_view(field, length));
}

int SetAdapterField(char16_t* field, size_t capacity, std::string_view text) {
  return ce::Utf8ToUtf16(text, field, capacity) ? 1 : 0;
}

std::recursive_mutex& AdapterConfigMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

std::vector<std::pair<std::string, std::string>> ReadNameValueFile(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::vector<unsigned char> bytes;
  if (!ce::ReadFile(path, &bytes)) return lines;
  const std::string text(bytes.begin(), bytes.end());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t eq = line.find('=');
    if (eq != std::string_view::npos)
      lines.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
    start = end + 1;
  }
  return lines;
}

std::vector<AdapterTableEntry> ReadAdapterTable() {
  std::vector<AdapterTableEntry> table;
  for (const auto& [name, mac] : ReadNameValueFile(ce::DeviceDir() + "network_adapters.ini")) {
    AdapterTableEntry entry{name, {}};
    if (UsableAdapterName(name) && ParseMac(mac, entry.mac)) table.push_back(entry);
  }
  return table;
}

int GetAdapterMacText(std::string_view adapter, std::string* out) {
  if (!UsableAdapterName(adapter)) return -1;
  for (const AdapterTableEntry& entry : ReadAdapterTable()) {
    if (entry.name != adapter) continue;
    const uint8_t* mac = entry.mac;
    char text[18];
    std::snprintf(text, sizeof(text), "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    *out = text;
    return 0;
  }
  return -1;
}

int RebindAdapter(std::string_view adapter) {
  const std::string path = ce::DeviceDir() + "network_rebind.log";
  std::ofstream log(path, std::ios::app | std::ios::binary);
  if (log) log << adapter << '\n';
  if (!log || !log.flush()) {
    char text[160];
    std::snprintf(text, sizeof(text), "打开设备%s出错\n错误代码:%d\n", "NDS0:", errno);
    TraceError(text);
    return -1;
  }
  return 1;
}

int WriteIpAddressValue(const std::string& key, std::string_view address) {
  return WriteAddressValue(key, "IPAddress", address, "写入IP地址到注册表失败!\n");
}

int WriteSubnetMaskValue(const std::string& key, std::string_view mask) {
  return WriteAddressValue(key, "SubnetMask", mask, "写入子网掩码到注册表失败!\n");
}

int WriteGatewayValue(const std::string& key, std::string_view gateway) {
  return WriteAddressValue(key, "DefaultGateway", gateway, "写入默认网关到注册表失败!\n");
}

int WriteDhcpValue(const std::string& key, uint32_t enable) {
  if (ce::registry::SetDword(key, "EnableDHCP", enable)) return 0;
  TraceError("写入DHCPEnable到注册表失败!\n");
  return -1;
}

int WriteDnsValue(const std::string& key, std::string_view dns) {
  return WriteAddressValue(key, "DNS", dns, "写入DNS到注册表失败!\n");
}

int WriteRegValue(const std::string& key, const std::string& name, const std::variant<std::string, uint32_t>& data) {
  const bool written = std::holds_alternative<std::string>(data)
                           ? ce::registry::SetString(key, name, std::get<std::string>(data))
                           : ce::registry::SetDword(key, name, std::get<uint32_t>(data));
  if (written) return 0;
  TraceError("注册表写入失败");
  return -1;
}

int ReadAdapterIpConfig(std::string_view adapter, ADAPTERIPINFO* out) {
  if (!UsableAdapterName(adapter)) {
    TraceError("打开注册表失败\n");
    return -1;
  }
  const std::string key = AdapterRegistryKey(adapter);
  ADAPTERIPINFO info{};
  const auto dhcp = ce::registry::GetDword(key, "EnableDHCP");
  if (!dhcp) {
    TraceError("获取DHCP失败!\n");
    return -1;
  }
  info.EnableDHCP = *dhcp;
  const bool useDhcp = info.EnableDHCP == 1;
  if (ReadAddress(key, useDhcp ? "AutoIP" : "IPAddress", info.IpAddress, 20, "获取IP地址失败!\n") ||
      ReadAddress(key, "DefaultGateway", info.DefaultGateway, 20, "获取网关失败!\n") ||
      ReadAddress(key, useDhcp ? "AutoMask" : "SubnetMask", info.SubnetMask, 20, "获取子网掩码失败!\n"))
    return -1;
  std::string mac;
  if (GetAdapterMacText(adapter, &mac) || !SetAdapterText(info.MacAddress, mac)) {
    TraceError("获取MAC地址失败\n");
    return -1;
  }
  *out = info;
  return 0;
}

int WriteAdapterIpConfig(std::string_view adapter, const ADAPTERIPINFO& settings) {
  std::lock_guard<std::recursive_mutex> lock(AdapterConfigMutex());
  ADAPTERIPINFO current;
  if (ReadAdapterIpConfig(adapter, &current)) return -1;
  const std::string key = AdapterRegistryKey(adapter);
  // Under DHCP the record holds the leased address and mask; an adapter made fixed gets the
  // ones given unless its stored fixed ones are already the same.
  std::string ipNow = AdapterText(current.IpAddress), maskNow = AdapterText(current.SubnetMask);
  if (current.EnableDHCP == 1 && settings.EnableDHCP != 1) {
    ipNow = ce::registry::GetString(key, "IPAddress").value_or("");
    maskNow = ce::registry::GetString(key, "SubnetMask").value_or("");
  }
  using Writer = int (*)(const std::string&, std::string_view);
  struct Field {
    std::string next, now;
    Writer write;
  };
  const Field fields[] = {
      {AdapterText(settings.IpAddress), ipNow, WriteIpAddressValue},
      {AdapterText(settings.SubnetMask), maskNow, WriteSubnetMaskValue},
      {AdapterText(settings.DefaultGateway), AdapterText(current.DefaultGateway), WriteGatewayValue}};
  bool written = false;
  int result = 0;
  for (const Field& f : fields) {
    if (f.next == f.now) continue;
    if (f.write(key, f.next)) {
      result = -1;
      break;
    }
    written = true;
  }
  if (result == 0 && settings.EnableDHCP != current.EnableDHCP) {
    if (WriteDhcpValue(key, settings.EnableDHCP)) result = -1;
    else written = true;
  }
  if (written && RebindAdapter(adapter) < 0) result = -1;
  return result;
}

int WriteAdapterIpConfigAll(std::string_view adapter, const ADAPTERIPINFO& settings) {
  std::lock_guard<std::recursive_mutex> lock(AdapterConfigMutex());
  const std::string key = AdapterRegistryKey(adapter);
  if (!UsableAdapterName(adapter) || !ce::registry::KeyExists(key)) {
    TraceError("打开注册表失败\n");
    return -1;
  }
  if (WriteIpAddressValue(key, AdapterText(settings.IpAddress))) {
    TraceError("写入网卡IP配置错误!\n");
    return 1;
  }
  if (WriteSubnetMaskValue(key, AdapterText(settings.SubnetMask))) {
    TraceError("写入网卡子网掩码配置错误!\n");
    return 1;
  }
  if (WriteGatewayValue(key, AdapterText(settings.DefaultGateway))) {
    TraceError("写入网卡网关配置错误!\n");
    return 1;
  }
  if (WriteDhcpValue(key, settings.EnableDHCP)) {
    TraceError("写入网卡DHCP配置错误!\n");
    return 1;
  }
  return 0;
}
