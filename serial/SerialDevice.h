// The Linux tty behind one serial port: exclusive open, time-out-driven reads and writes that a
// stop descriptor can interrupt, and queue discards.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Time-outs in milliseconds with the original port's meaning: a read ends when no byte followed
// the previous one within `readInterval` (counted from the first byte), or when
// readTotalMultiplier x length + readTotalConstant has passed; a write ends after
// writeTotalMultiplier x length + writeTotalConstant. Zero switches a limit off.
struct SerialTimeouts {
  uint32_t readInterval = 0;
  uint32_t readTotalMultiplier = 0;
  uint32_t readTotalConstant = 0;
  uint32_t writeTotalMultiplier = 0;
  uint32_t writeTotalConstant = 0;
};

// Opens an existing tty for reading and writing, non-blocking, exclusively (a second open of the
// same device fails while this one is open). -1 on failure, with `error` saying why.
int OpenSerialDevice(const std::string& path, std::string* error);
// Ends the exclusive use (the tty may stay open elsewhere) and closes the descriptor.
void CloseSerialDevice(int fd);

// Reads up to `length` bytes under `timeouts`. Returns early, with what it has, when `stopFd`
// (may be -1) becomes readable. A failing or hung-up line reads as a silent one.
size_t ReadSerial(int fd, int stopFd, unsigned char* buffer, size_t length, const SerialTimeouts& timeouts);

// Writes all bytes unless the write time-out passes first; false (errno set) when not all were
// written.
bool WriteSerial(int fd, const unsigned char* data, size_t length, const SerialTimeouts& timeouts);

// Discards pending bytes. Only a hung-up line refuses, and it has nothing left to discard.
void DiscardInput(int fd);
void DiscardInputAndOutput(int fd);
