// MD5 message digest (RFC 1321) over texts and files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CMd5 {
 public:
  CMd5();
  ~CMd5();
  void Update(const void* data, size_t size);
  // Pads, writes the 16 digest bytes and wipes the state.
  void Final(uint8_t digest[16]);

 private:
  void Transform(const uint8_t block[64]);

  uint32_t m_State[4];
  uint64_t m_BitCount = 0;
  uint8_t m_Buffer[64];
};

// 32 lower-case hexadecimal digits of the digest of `text`.
std::string Md5Hex(std::string_view text);

// Digest of the text's bytes up to its NUL: with `hex` the 33-byte buffer of 32 lower-case
// digits and NUL, else the 17-byte buffer of the 16 digest bytes and NUL. Released with
// FreeMd5Result.
char* Md5String(const char* text, int hex);
// The same over a file read in blocks of 1024 bytes; null when the file cannot be opened
// or read.
char* Md5File(const char* path, int hex);
void FreeMd5Result(char* buffer);
