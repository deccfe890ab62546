// binary.bin of any bytes: read at start-up, and a time it accepts is one the power-down check
// can count seconds from.
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "comm/heartbeat_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SYSTEMTIME time{};
  const std::string path = kxfuzz::WriteFile(kHeartbeatFileName, {reinterpret_cast<const char*>(data), size});
  const HeartbeatRead read = ReadHeartbeat(path, &time);
  if ((read == HeartbeatRead::kShort) != (size < 16)) abort();
  if (read == HeartbeatRead::kOk) {
    const int64_t seconds = SecondsSince1970(time);
    if (seconds < -11644473600 || seconds > 910692730085) abort();  // years 1601 .. 30827
  }
  return 0;
}
