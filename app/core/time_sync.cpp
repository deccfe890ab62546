#include "core/time_sync.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/param_mgr.h"
#include "foundation/system_helpers.h"
#include "core/ntp_time.h"
#include "core/sntp_client.h"
#include "tvoSerial.h"

namespace {

constexpr uint32_t kGpsBufferSize = 500;
constexpr uint32_t kGpsReadTimeoutMs = 100;
constexpr int kGpsReadAttempts = 5;
constexpr uint32_t kSntpTimeoutMs = 1000;
constexpr int kSerialSlotBusy = 43;  // tvoSerialOpen: the slot is held open already

// The serial library's baud table: rate -> index.
constexpr int32_t kBaudRates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200};

int32_t BaudIndexOf(int32_t rate) {
  const auto* found = std::find(std::begin(kBaudRates), std::end(kBaudRates), rate);
  return found == std::end(kBaudRates) ? -1 : static_cast<int32_t>(found - std::begin(kBaudRates));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "$...*hh": hh is the exclusive-or of every character between "$" and "*".
bool HasValidChecksum(std::string_view sentence) {
  const size_t star = sentence.rfind('*');
  if (star == std::string_view::npos || sentence.size() != star + 3) return false;
  const int high = HexDigit(sentence[star + 1]);
  const int low = HexDigit(sentence[star + 2]);
  if (high < 0 || low < 0) return false;
  uint8_t sum = 0;
  for (size_t i = 1; i < star; ++i) sum ^= static_cast<uint8_t>(sentence[i]);
  return sum == high * 16 + low;
}

// Field `index` of a sentence (field 0 is "$GPRMC"); false when the comma after it is missing.
bool Field(std::string_view sentence, int index, std::string_view* field) {
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    start = sentence.find(',', start);
    if (start == std::string_view::npos) return false;
    ++start;
  }
  const size_t end = sentence.find(',', start);
  if (end == std::string_view::npos) return false;
  *field = sentence.substr(start, end - start);
  return true;
}

bool TwoDigits(std::string_view text, size_t at, uint16_t* value) {
  if (at + 2 > text.size() || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9')
    return false;
  *value = static_cast<uint16_t>((text[at] - '0') * 10 + (text[at + 1] - '0'));
  return true;
}

}  // namespace

CTimeSync::CTimeSync(uint8_t useUtc) : m_UseUtc(useUtc) {}

CTimeSync::~CTimeSync() { CloseGpsPort(); }

void CTimeSync::CloseGpsPort() {
  if (m_PortOpen) tvoSerialClose(static_cast<unsigned>(m_GpsPort));
  m_PortOpen = 0;
}

int32_t CTimeSync::Synchronize(const void* argument) {
  if (m_SyncHook) m_SyncHook(m_SyncType);
  if (m_SyncType != kSyncFromGps) CloseGpsPort();
  switch (m_SyncType) {
    case kSyncFromServer:
      return argument != nullptr ? SyncFromServer(*static_cast<const SntpServerAddress*>(argument)) : 0;
    case kSyncFromGps: return SyncFromGps();
    case kSyncSetLocalTime:
      return argument != nullptr && ce::SetLocalTime(*static_cast<const SYSTEMTIME*>(argument)) ? 1 : 0;
    default: return 0;
  }
}

int CTimeSync::SyncFromServer(const SntpServerAddress& address) {
  CNtpTime::SetClockSource(m_UseUtc != 0);
  if (address.port <= 0 || address.port > 65535) {
    errno = EINVAL;
    return 0;
  }
  CSntpClient client;
  client.SetTimeout(kSntpTimeoutMs);
  SntpServerResponse response;
  if (!client.GetServerTime(address.server, static_cast<uint16_t>(address.port), &response)) {
    errno = client.GetLastError();
    return 0;
  }
  // Whichever clock the client read, now + offset is the server's UTC time.
  return SetClockFromNtpTime(CNtpTime::AddSeconds(CNtpTime::Now(), response.localClockOffset));
}

int CTimeSync::SyncFromGps() {
  if (!OpenGpsPort()) return 0;
  unsigned char buffer[kGpsBufferSize];
  uint32_t received = 0;
  for (int attempt = 0; attempt < kGpsReadAttempts && received == 0; ++attempt) {
    std::memset(buffer, 0, sizeof(buffer));
    received = tvoSerialRcvData(static_cast<unsigned>(m_GpsPort), buffer, sizeof(buffer), kGpsReadTimeoutMs, true);
  }
  if (received == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(buffer), std::min(received, kGpsBufferSize));
  TraceError(text);
  return ParseGprmcTime(text);
}

int CTimeSync::OpenGpsPort() {
  if (m_ResetRequested) {
    m_ReloadSettings = 1;
    CloseGpsPort();
    m_ResetRequested = 0;
  }
  if (m_ReloadSettings) {
    CParamMgr* params = CParamMgr::GetInstance();
    long port = 0;
    if (params == nullptr || !params->GetLong("GPSTiming", "GPSSerialPort", &port)) {
      TraceError("READ SERIAL PORT FAIL! \n");
      return 0;
    }
    m_GpsPort = static_cast<int32_t>(port);
    SYSPARAM system{};
    params->GetSysParam(&system);
    m_GpsBaudIndex = BaudIndexOf(m_GpsPort != 0 ? system.SerialBand2 : system.SerialBand);
    if (m_GpsBaudIndex < 0) return 0;
    m_ReloadSettings = 0;
  }
  if (!m_PortOpen) {
    const int result = tvoSerialOpen(static_cast<unsigned>(m_GpsPort), static_cast<unsigned>(m_GpsBaudIndex));
    if (result != 0) {
      // Free the slot after a failed open, but never a port that another user holds open.
      if (result != kSerialSlotBusy) tvoSerialClose(static_cast<unsigned>(m_GpsPort));
      return 0;
    }
    m_PortOpen = 1;
  }
  return 1;
}

int CTimeSync::ParseGprmcTime(std::string_view text) {
  if (text.size() <= 12) return 0;
  const size_t start = text.find("$GPRMC");
  if (start == std::string_view::npos) return 0;
  const size_t end = text.find("\r\n", start);
  if (end == std::string_view::npos) return 0;
  const std::string_view sentence = text.substr(start, end - start);
  if (!HasValidChecksum(sentence)) return 0;

  std::string_view time, date;
  if (!Field(sentence, 1, &time) || time.size() != 10 || !Field(sentence, 9, &date) || date.size() != 6) return 0;
  SYSTEMTIME now{};
  ce::GetLocalTime(&now);  // keeps its day of week
  uint16_t yy = 0, ms = 0;
  bool ok = TwoDigits(time, 0, &now.wHour) && TwoDigits(time, 2, &now.wMinute) && TwoDigits(time, 4, &now.wSecond) &&
            time[6] == '.' && TwoDigits(time, 7, &ms) && time[9] >= '0' && time[9] <= '9' &&
            TwoDigits(date, 0, &now.wDay) && TwoDigits(date, 2, &now.wMonth) && TwoDigits(date, 4, &yy);
  if (!ok) return 0;
  now.wYear = static_cast<uint16_t>(2000 + yy);
  now.wMilliseconds = static_cast<uint16_t>(ms * 10 + (time[9] - '0'));
  return ce::SetSystemTime(now) ? 1 : 0;
}
