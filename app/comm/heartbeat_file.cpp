#include "comm/heartbeat_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "ce/paths.h"

namespace {

constexpr size_t kRecordSize = sizeof(SYSTEMTIME);
constexpr int64_t kFileTimeOf1970 = 116444736000000000;
constexpr int64_t kFileTimePerSecond = 10000000;

// The record's fields in file order.
constexpr uint16_t SYSTEMTIME::*kFields[] = {&SYSTEMTIME::wYear,   &SYSTEMTIME::wMonth,       &SYSTEMTIME::wDayOfWeek,
                                             &SYSTEMTIME::wDay,    &SYSTEMTIME::wHour,        &SYSTEMTIME::wMinute,
                                             &SYSTEMTIME::wSecond, &SYSTEMTIME::wMilliseconds};
static_assert(sizeof kFields / sizeof kFields[0] * 2 == kRecordSize);

}  // namespace

HeartbeatRead ReadHeartbeat(const std::string& path, SYSTEMTIME* time) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return errno == ENOENT ? HeartbeatRead::kMissing : HeartbeatRead::kUnreadable;
  unsigned char bytes[kRecordSize];
  const size_t got = std::fread(bytes, 1, kRecordSize, file.get());
  if (got != kRecordSize) return std::ferror(file.get()) ? HeartbeatRead::kUnreadable : HeartbeatRead::kShort;
  SYSTEMTIME stored{};
  for (size_t i = 0; i < kRecordSize / 2; ++i) {
    stored.*kFields[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  ce::FileTime ft = 0;
  if (!ce::SystemTimeToFileTime(stored, &ft)) return HeartbeatRead::kInvalid;
  *time = stored;
  return HeartbeatRead::kOk;
}

bool WriteHeartbeat(const std::string& path, const SYSTEMTIME& time) {
  unsigned char bytes[kRecordSize];
  for (size_t i = 0; i < kRecordSize / 2; ++i) {
    bytes[2 * i] = static_cast<unsigned char>(time.*kFields[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<unsigned char>(time.*kFields[i] >> 8);
  }
  return ce::WriteFileAtomic(path, bytes, sizeof bytes);
}

int64_t SecondsSince1970(const SYSTEMTIME& time) {
  ce::FileTime ft = 0;
  ce::SystemTimeToFileTime(time, &ft);
  return (static_cast<int64_t>(ft) - kFileTimeOf1970) / kFileTimePerSecond;
}
