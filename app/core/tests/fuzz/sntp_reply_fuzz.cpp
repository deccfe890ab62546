// An SNTP reply of any bytes: the first 8 are the request's transmit time (network order), the
// rest the datagram. A reply that counts gives an offset the clock can be moved by.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/sntp_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > 8 + 68) return 0;
  const CNtpTime sent = CNtpTime::FromNetwork(data);
  const CNtpTime arrived = CNtpTime::AddSeconds(sent, 0.25);
  SntpServerResponse response;
  if (!ReadSntpReply(data + 8, static_cast<int>(size - 8), sent, arrived, &response)) return 0;
  if (!std::isfinite(response.localClockOffset)) abort();
  CNtpTime::AddSeconds(arrived, response.localClockOffset).ToSystemTime();
  return 0;
}
