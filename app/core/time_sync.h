// Sets the instrument's clock from an SNTP server, from the "$GPRMC" sentences of a GPS
// receiver on a serial port, or to a time the user typed in; one synchronisation per call.
// No lock: callers must not run two synchronisations on one object at the same time.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ce/time.h"

enum TimeSyncType : int32_t {
  kSyncFromServer = 1,
  kSyncFromGps = 2,
  kSyncSetLocalTime = 3,
};

// Argument of a server synchronisation: a dotted IPv4 address or a host name, and the port.
struct SntpServerAddress {
  std::string server;
  int32_t port = 123;
};

class CTimeSync {
 public:
  // useUtc 1: the SNTP client reads the clock as UTC; 0: as local time.
  explicit CTimeSync(uint8_t useUtc);
  ~CTimeSync();
  CTimeSync(const CTimeSync&) = delete;
  CTimeSync& operator=(const CTimeSync&) = delete;

  void SetSyncType(int32_t type) { m_SyncType = type; }
  int32_t GetSyncType() const { return m_SyncType; }
  // `argument`: an SntpServerAddress for type 1, unused for type 2, a SYSTEMTIME in local time
  // for type 3. Non-zero on success.
  int32_t Synchronize(const void* argument);
  // The next GPS synchronisation closes the port and reads the port settings again.
  void Abort() { m_ResetRequested = 1; }
  // For tests: called with the type at the start of every synchronisation, in its thread and
  // under its caller's lock. Set while no synchronisation runs.
  void SetSyncHook(std::function<void(int32_t type)> hook) { m_SyncHook = std::move(hook); }

  // Sets the clock (UTC) from the first complete "$GPRMC" sentence in `text`; 1/0.
  int ParseGprmcTime(std::string_view text);

 private:
  int SyncFromServer(const SntpServerAddress& address);
  int SyncFromGps();
  int OpenGpsPort();
  void CloseGpsPort();

  int32_t m_SyncType = 0;
  uint8_t m_UseUtc;
  int32_t m_GpsPort = 0;       // slot 0 .. 8 of the serial library
  int32_t m_GpsBaudIndex = 0;  // -1 when the configured rate is not in the baud table
  int32_t m_PortOpen = 0;
  int32_t m_ReloadSettings = 1;
  std::atomic<int32_t> m_ResetRequested{0};  // set by Abort from any thread
  std::function<void(int32_t type)> m_SyncHook;
};
