// A station's remote request of any 80 bytes against a copy of the shipped configuration:
// parameters by remote id and value type, text items, commands, the setting-group take-over.
// A reboot request is left out: it ends the process by design.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>

#include "fuzz_input.h"
#include "comm/remote_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool folders = [] {
    kxfuzz::Quiet();
    std::filesystem::copy(KX_CONFIG_DIR, kxfuzz::Folder(), std::filesystem::copy_options::overwrite_existing);
    setenv("KX_PROGRAM_DIR", kxfuzz::Folder().c_str(), 1);
    setenv("KX_DEVICE_DIR", kxfuzz::Folder().c_str(), 1);
    return true;
  }();
  RemoteRequest request;
  if (!folders || size != sizeof request) return 0;
  std::memcpy(&request, data, sizeof request);
  int32_t command = 0;
  std::memcpy(&command, request.data, sizeof command);
  if (request.type == kRequestControl && command == kCommandReboot) return 0;
  const int32_t result = RemoteRequestProc(&request);
  if (result != 0 && result != 1) abort();
  return 0;
}
