// A discovery datagram of any bytes: decoded, dispatched through the responder's table, and
// its reply encoded, as the receive loop does.
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "command_table.h"
#include "datagram_text.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool folders = [] {
    setenv("KX_DEVICE_DIR", kxfuzz::Folder().c_str(), 1);
    setenv("KX_PROGRAM_DIR", kxfuzz::Folder().c_str(), 1);
    kxfuzz::WriteFile("disconfig.ini",
                      "[Config Item0]\r\ncfgCount=1\r\n[Config Item1]\r\ncfgType=model\r\ncfgValue=KX420\r\n");
    return true;
  }();
  if (size > kDatagramBytes || !folders) return 0;
  std::u16string request, reply;
  if (!DecodeRequest(reinterpret_cast<const char*>(data), size, &request)) return 0;
  if (DiscoveryCommandDispatch(DiscoveryCommands(), request, &reply) == 0) return 0;
  std::string bytes;
  if (EncodeReply(reply, &bytes) && bytes.size() >= kDatagramBytes) abort();
  return 0;
}
