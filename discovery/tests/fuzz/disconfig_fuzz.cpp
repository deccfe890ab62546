// disconfig.ini of any bytes: its identity pairs read and joined as the reply carries them.
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "discovery_config.h"
#include "fuzz_input.h"
#include "ini_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool folder = setenv("KX_PROGRAM_DIR", kxfuzz::Folder().c_str(), 1) == 0;
  const std::string path = kxfuzz::WriteFile("disconfig.ini", {reinterpret_cast<const char*>(data), size});
  DiscoveryConfig config;
  if (!folder || LoadDiscoveryConfig(&config) != 1) abort();
  JoinConfigPairs(config);
  RDWRiniCE reader;
  std::u16string value;
  reader.GetIniString(u"Config Item1", u"cfgValue", u"-", &value, 64, path);
  if (value.size() > 63) abort();
  return 0;
}
