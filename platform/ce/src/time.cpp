#include "ce/time.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ce/paths.h"

namespace ce {
namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
constexpr int64_t kDaysFrom1601To1970 = 134774;
constexpr int64_t kUnixEpochTicks = kDaysFrom1601To1970 * kTicksPerDay;
constexpr FileTime kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(unsigned y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t MachineNowTicks() {
  auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return kUnixEpochTicks + ns / 100;
}

// The device clock offset, kept in the device folder so that every process of the device
// agrees; re-read at most once a second.
class ClockOffset {
 public:
  int64_t Get() {
    std::lock_guard<std::mutex> lock(mutex_);
    const char* env = std::getenv("KX_DEVICE_DIR");
    std::string_view envNow = env ? env : "";
    uint32_t now = GetTickCount();
    if (!loaded_ || envNow != env_ || now - checkedTick_ >= 1000) {
      std::string path = Path();
      offset_ = Load(path);
      env_ = envNow;
      loaded_ = true;
      checkedTick_ = now;
    }
    return offset_;
  }

  bool Set(int64_t offset) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string path = Path();
    std::error_code ec;
    std::filesystem::create_directories(DeviceDir(), ec);
    std::string text = std::to_string(offset) + "\n";
    if (!WriteFileAtomic(path, text.data(), text.size())) return false;
    offset_ = offset;
    const char* env = std::getenv("KX_DEVICE_DIR");
    env_ = env ? env : "";
    loaded_ = true;
    checkedTick_ = GetTickCount();
    return true;
  }

 private:
  static std::string Path() { return DeviceDir() + "clock_offset"; }

  static int64_t Load(const std::string& path) {
    std::vector<unsigned char> data;
    if (!ReadFile(path, &data)) return 0;
    std::string text(data.begin(), data.end());
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    return end != text.c_str() ? v : 0;
  }

  std::mutex mutex_;
  std::string env_;  // $KX_DEVICE_DIR the offset was read for
  int64_t offset_ = 0;
  bool loaded_ = false;
  uint32_t checkedTick_ = 0;
};

ClockOffset& Offset() {
  static ClockOffset o;
  return o;
}

struct SimulatedClock {
  std::mutex mutex;
  std::atomic<bool> enabled{false};
  FileTime start = 0;
  uint64_t advancedUs = 0;
};

SimulatedClock& Sim() {
  static SimulatedClock s;
  return s;
}

}  // namespace

bool SystemTimeToFileTime(const SYSTEMTIME& st, FileTime* ft) {
  if (!ft) return false;
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
      st.wMilliseconds > 999)
    return false;
  int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kDaysFrom1601To1970;
  int64_t ticks = days * kTicksPerDay + ((st.wHour * 60 + st.wMinute) * 60 + st.wSecond) * kTicksPerSecond +
                  st.wMilliseconds * 10'000;
  *ft = static_cast<FileTime>(ticks);
  return true;
}

bool FileTimeToSystemTime(FileTime ft, SYSTEMTIME* st) {
  if (!st || ft > kMaxFileTime) return false;
  int64_t ticks = static_cast<int64_t>(ft);
  int64_t days = ticks / kTicksPerDay;
  int64_t rest = ticks % kTicksPerDay;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days - kDaysFrom1601To1970, &y, &m, &d);
  st->wYear = static_cast<uint16_t>(y);
  st->wMonth = static_cast<uint16_t>(m);
  st->wDay = static_cast<uint16_t>(d);
  st->wDayOfWeek = static_cast<uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
  st->wHour = static_cast<uint16_t>(rest / (3600 * kTicksPerSecond));
  st->wMinute = static_cast<uint16_t>(rest / (60 * kTicksPerSecond) % 60);
  st->wSecond = static_cast<uint16_t>(rest / kTicksPerSecond % 60);
  st->wMilliseconds = static_cast<uint16_t>(rest / 10'000 % 1000);
  return true;
}

// The C library's conversions read the time zone state, which it guards with a lock of its own
// that the thread checker cannot see; one lock of ours serialises them.
static std::mutex& TimeZoneLock() {
  static std::mutex lock;
  return lock;
}

bool FileTimeToLocalFileTime(FileTime utc, FileTime* local) {
  if (!local || utc > kMaxFileTime) return false;
  int64_t ticks = static_cast<int64_t>(utc) - kUnixEpochTicks;
  time_t t = static_cast<time_t>(FloorDiv(ticks, kTicksPerSecond));
  struct tm tm {};
  {
    std::lock_guard<std::mutex> lock(TimeZoneLock());
    if (!localtime_r(&t, &tm)) return false;
  }
  int64_t result = static_cast<int64_t>(utc) + static_cast<int64_t>(tm.tm_gmtoff) * kTicksPerSecond;
  if (result < 0) return false;
  *local = static_cast<FileTime>(result);
  return true;
}

bool LocalFileTimeToFileTime(FileTime local, FileTime* utc) {
  SYSTEMTIME st;
  if (!utc || !FileTimeToSystemTime(local, &st)) return false;
  struct tm tm {};
  tm.tm_year = st.wYear - 1900;
  tm.tm_mon = st.wMonth - 1;
  tm.tm_mday = st.wDay;
  tm.tm_hour = st.wHour;
  tm.tm_min = st.wMinute;
  tm.tm_sec = st.wSecond;
  tm.tm_isdst = -1;
  time_t t;
  {
    std::lock_guard<std::mutex> lock(TimeZoneLock());
    errno = 0;
    t = mktime(&tm);
    if (t == static_cast<time_t>(-1) && errno != 0) return false;
  }
  int64_t result =
      kUnixEpochTicks + static_cast<int64_t>(t) * kTicksPerSecond + static_cast<int64_t>(local % kTicksPerSecond);
  if (result < 0) return false;
  *utc = static_cast<FileTime>(result);
  return true;
}

FileTime NowFileTime() {
  SimulatedClock& sim = Sim();
  if (sim.enabled.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(sim.mutex);
    if (sim.enabled.load(std::memory_order_relaxed)) return sim.start + sim.advancedUs * 10;
  }
  int64_t ticks = MachineNowTicks() + Offset().Get();
  return ticks < 0 ? 0 : static_cast<FileTime>(ticks);
}

void GetSystemTime(SYSTEMTIME* utc) {
  if (utc) FileTimeToSystemTime(NowFileTime(), utc);
}

void GetLocalTime(SYSTEMTIME* local) {
  FileTime ft;
  if (local && FileTimeToLocalFileTime(NowFileTime(), &ft)) FileTimeToSystemTime(ft, local);
}

bool SetSystemTime(const SYSTEMTIME& utc) {
  FileTime target;
  if (!SystemTimeToFileTime(utc, &target)) return false;
  SimulatedClock& sim = Sim();
  {
    std::lock_guard<std::mutex> lock(sim.mutex);
    if (sim.enabled.load(std::memory_order_relaxed)) {
      sim.start = target;
      sim.advancedUs = 0;
      return true;
    }
  }
  return Offset().Set(static_cast<int64_t>(target) - MachineNowTicks());
}

bool SetLocalTime(const SYSTEMTIME& local) {
  FileTime ft, utc;
  if (!SystemTimeToFileTime(local, &ft) || !LocalFileTimeToFileTime(ft, &utc)) return false;
  SYSTEMTIME st;
  return FileTimeToSystemTime(utc, &st) && SetSystemTime(st);
}

void EnableSimulatedClock(FileTime startUtc) {
  SimulatedClock& sim = Sim();
  std::lock_guard<std::mutex> lock(sim.mutex);
  sim.start = startUtc;
  sim.advancedUs = 0;
  sim.enabled.store(true, std::memory_order_release);
}

void DisableSimulatedClock() {
  SimulatedClock& sim = Sim();
  std::lock_guard<std::mutex> lock(sim.mutex);
  sim.enabled.store(false, std::memory_order_release);
}

bool IsSimulatedClock() { return Sim().enabled.load(std::memory_order_acquire); }

void AdvanceSimulatedClock(uint64_t microseconds) {
  SimulatedClock& sim = Sim();
  std::lock_guard<std::mutex> lock(sim.mutex);
  sim.advancedUs += microseconds;
}

uint32_t GetTickCount() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
  return static_cast<uint32_t>(ms);
}

}  // namespace ce
