#include "foundation/network_links.h"

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "ce/paths.h"
#include "ce/registry.h"
#include "foundation/network_adapter.h"

namespace {

std::string LinksPath() { return ce::DeviceDir() + "network_links.ini"; }

struct LinkStatus {
  uint32_t admin = kIfAdminUp;
  uint32_t oper = kIfOperOperational;
};

// "<admin>,<oper>", two decimal numbers and nothing else.
bool ParseLinkStatus(const std::string& text, LinkStatus* out) {
  const char* end = text.data() + text.size();
  LinkStatus status;
  auto [afterAdmin, e1] = std::from_chars(text.data(), end, status.admin);
  if (e1 != std::errc() || afterAdmin == end || *afterAdmin != ',') return false;
  auto [afterOper, e2] = std::from_chars(afterAdmin + 1, end, status.oper);
  if (e2 != std::errc() || afterOper != end) return false;
  *out = status;
  return true;
}

LinkStatus ReadLinkStatus(const std::string& adapter) {
  LinkStatus status;
  for (const auto& [name, value] : ReadNameValueFile(LinksPath()))
    if (name == adapter && ParseLinkStatus(value, &status)) break;
  return status;
}

template <size_t N>
bool CopyText(char (&field)[N], const std::string& text) {
  if (text.size() >= N) return false;
  std::memcpy(field, text.c_str(), text.size() + 1);
  return true;
}

bool FillAdapter(const std::string& name, uint32_t index, IP_ADAPTER_INFO* out) {
  *out = IP_ADAPTER_INFO{};
  if (!CopyText(out->Description, name)) return false;
  out->Index = index;
  const std::string key = AdapterRegistryKey(name);
  out->DhcpEnabled = ce::registry::GetDword(key, "EnableDHCP").value_or(0);
  const auto address = ce::registry::GetString(key, out->DhcpEnabled == 1 ? "AutoIP" : "IPAddress");
  if (!address || !CopyText(out->IpAddress, *address)) CopyText(out->IpAddress, "0.0.0.0");
  return true;
}

// The adapters that fit the listing, each with its interface index (its 1-based place in the
// table).
std::vector<IP_ADAPTER_INFO> ListAdapters() {
  std::vector<IP_ADAPTER_INFO> adapters;
  uint32_t index = 0;
  for (const AdapterTableEntry& entry : ReadAdapterTable()) {
    IP_ADAPTER_INFO info;
    if (FillAdapter(entry.name, ++index, &info)) adapters.push_back(info);
  }
  return adapters;
}

}  // namespace

uint32_t GetAdaptersInfo(IP_ADAPTER_INFO* table, uint32_t* size) {
  const std::vector<IP_ADAPTER_INFO> adapters = ListAdapters();
  if (adapters.empty()) {
    *size = 0;
    return kIpHelperNoData;
  }
  const uint32_t needed = uint32_t(adapters.size() * sizeof(IP_ADAPTER_INFO));
  if (!table || *size < needed) {
    *size = needed;
    return kIpHelperBufferOverflow;
  }
  for (size_t i = 0; i < adapters.size(); ++i) {
    table[i] = adapters[i];
    table[i].Next = i + 1 < adapters.size() ? &table[i + 1] : nullptr;
  }
  return kIpHelperOk;
}

uint32_t GetIfEntry(MIB_IFROW* row) {
  for (const IP_ADAPTER_INFO& adapter : ListAdapters()) {
    if (adapter.Index != row->Index) continue;
    const LinkStatus status = ReadLinkStatus(adapter.Description);
    row->AdminStatus = status.admin;
    row->OperStatus = status.oper;
    std::memcpy(row->Description, adapter.Description, sizeof(row->Description));
    return kIpHelperOk;
  }
  return kIpHelperNotFound;
}

bool SetAdapterLinkStatus(std::string_view adapter, uint32_t adminStatus, uint32_t operStatus) {
  if (!ce::IsSafeName(adapter) || adapter.find_first_of("=\r\n") != std::string_view::npos) return false;
  std::string text;
  for (const auto& [name, value] : ReadNameValueFile(LinksPath()))
    if (name != adapter) text += name + "=" + value + "\n";
  text += std::string(adapter) + "=" + std::to_string(adminStatus) + "," + std::to_string(operStatus) + "\n";
  return ce::WriteFileAtomic(LinksPath(), text.data(), text.size());
}
