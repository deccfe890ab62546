// binary.bin: the last heartbeat time of the running program, one 16-byte SYSTEMTIME in local
// time (eight little-endian 16-bit fields), rewritten whole while the program runs.
#pragma once
#include <cstdint>
#include <string>

#include "ce/time.h"

inline constexpr const char* kHeartbeatFileName = "binary.bin";

enum class HeartbeatRead {
  kOk,
  kMissing,     // no file (first start)
  kUnreadable,  // the file exists but cannot be read
  kShort,       // fewer than 16 bytes
  kInvalid,     // the 16 bytes are no valid time
};

// Reads the first 16 bytes of `path` into `time` (set only for kOk).
HeartbeatRead ReadHeartbeat(const std::string& path, SYSTEMTIME* time);
// Replaces the file with `time`; false when it could not be written (the old file stays).
bool WriteHeartbeat(const std::string& path, const SYSTEMTIME& time);

// Whole seconds since 1970-01-01 00:00:00 of a valid record, read as if it were UTC.
int64_t SecondsSince1970(const SYSTEMTIME& time);
