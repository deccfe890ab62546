// discovery: answers "are you pqdevice?" on UDP port 5555 with the device's adapters and the
// identity pairs of disconfig.ini. Started and ended by the watchdog.
#include "discovery_service.h"
#include "trace.h"

int main() {
  DiscoveryTrace(kTraceProgress, "Begin Discovery");
  DiscoveryService service;
  service.Create();
  service.Run();
  DiscoveryTrace(kTraceProgress, "End Discovery");
  service.Release();
  return 0;
}
