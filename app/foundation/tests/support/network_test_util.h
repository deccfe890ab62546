// Network adapters of a test device folder: registry settings and the adapter table.
#pragma once
#include <string>

#include "ce/paths.h"
#include "ce/registry.h"
#include "config_test_util.h"

namespace kxtest {

struct AdapterSetup {
  std::string name, ip, mask, gateway, mac;
  unsigned dhcp = 0;
};

inline void InstallAdapter(const AdapterSetup& a) {
  const std::string key = "comm\\" + a.name + "\\parms\\tcpip";
  ASSERT_TRUE(ce::registry::SetDword(key, "EnableDHCP", a.dhcp));
  ASSERT_TRUE(ce::registry::SetString(key, "IPAddress", a.ip));
  ASSERT_TRUE(ce::registry::SetString(key, "SubnetMask", a.mask));
  ASSERT_TRUE(ce::registry::SetString(key, "DefaultGateway", a.gateway));
  std::string table = ReadBytes(ce::DeviceDir() + "network_adapters.ini");
  WriteBytes(ce::DeviceDir() + "network_adapters.ini", table + a.name + "=" + a.mac + "\n");
}

inline std::string RebindLog() { return ReadBytes(ce::DeviceDir() + "network_rebind.log"); }

}  // namespace kxtest
