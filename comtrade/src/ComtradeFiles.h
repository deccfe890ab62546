// File access of a record set: whole text files (CFG, INF) and the appended DAT file.
#pragma once
#include <cstdint>
#include <string>

namespace orvex {

// Replaces the file by `bytes` atomically (temporary file, synced, renamed over it).
bool WriteTextFile(const std::string& path, const std::string& bytes);

// The bytes of a regular file up to the first NUL; false when it cannot be read or is larger
// than `maxBytes`.
bool ReadTextFile(const std::string& path, size_t maxBytes, std::string* bytes);

// Writes `count` bytes, creating or truncating the file when `create`, else appending (the file
// is created when missing); returns the bytes written.
int32_t WriteDatFile(const std::string& path, bool create, const uint8_t* data, int32_t count);

// Reads up to `count` bytes from `offset`; returns the bytes read (0 when it cannot be opened).
int32_t ReadDatFile(const std::string& path, uint8_t* data, int32_t count, int64_t offset);

}  // namespace orvex
