#include "foundation/md5.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Shift amounts of the four rounds, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Buffer of the digest in the form Md5String and Md5File hand out.
char* MakeResult(const uint8_t digest[16], int hex) {
  if (hex) {
    char* out = new char[33];
    for (int i = 0; i < 16; ++i) std::snprintf(out + 2 * i, 3, "%02x", digest[i]);
    return out;
  }
  char* out = new char[17];
  std::memcpy(out, digest, 16);
  out[16] = '\0';
  return out;
}

}  // namespace

CMd5::CMd5() : m_State{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, m_Buffer{} {}

CMd5::~CMd5() {
  volatile uint8_t* p = reinterpret_cast<volatile uint8_t*>(m_Buffer);
  for (size_t i = 0; i < sizeof(m_Buffer); ++i) p[i] = 0;
}

void CMd5::Transform(const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i)
    x[i] = uint32_t{block[4 * i]} | uint32_t{block[4 * i + 1]} << 8 | uint32_t{block[4 * i + 2]} << 16 |
           uint32_t{block[4 * i + 3]} << 24;
  uint32_t a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    uint32_t f;
    int k;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        k = i;
        break;
      case 1:
        f = (b & d) | (c & ~d);
        k = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        k = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        k = (7 * i) % 16;
        break;
    }
    const uint32_t next = b + RotateLeft(a + f + kSine[i] + x[k], kShift[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  m_State[0] += a;
  m_State[1] += b;
  m_State[2] += c;
  m_State[3] += d;
  volatile uint32_t* wipe = x;
  for (int i = 0; i < 16; ++i) wipe[i] = 0;
}

void CMd5::Update(const void* data, size_t size) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  size_t used = static_cast<size_t>((m_BitCount / 8) % 64);
  m_BitCount += static_cast<uint64_t>(size) * 8;
  while (size > 0) {
    const size_t take = size < 64 - used ? size : 64 - used;
    std::memcpy(m_Buffer + used, in, take);
    used += take;
    in += take;
    size -= take;
    if (used == 64) {
      Transform(m_Buffer);
      used = 0;
    }
  }
}

void CMd5::Final(uint8_t digest[16]) {
  uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(m_BitCount >> (8 * i));
  const size_t used = static_cast<size_t>((m_BitCount / 8) % 64);
  static const uint8_t kPadding[64] = {0x80};
  Update(kPadding, used < 56 ? 56 - used : 120 - used);
  Update(length, 8);
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(m_State[i / 4] >> (8 * (i % 4)));
  volatile uint32_t* state = m_State;
  for (int i = 0; i < 4; ++i) state[i] = 0;
  m_BitCount = 0;
}

std::string Md5Hex(std::string_view text) {
  CMd5 md5;
  md5.Update(text.data(), text.size());
  uint8_t digest[16];
  md5.Final(digest);
  std::unique_ptr<char[]> hex(MakeResult(digest, 1));
  return hex.get();
}

char* Md5String(const char* text, int hex) {
  CMd5 md5;
  if (text) md5.Update(text, std::strlen(text));
  uint8_t digest[16];
  md5.Final(digest);
  return MakeResult(digest, hex);
}

char* Md5File(const char* path, int hex) {
  std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) return nullptr;
  CMd5 md5;
  uint8_t block[1024];
  size_t n;
  while ((n = std::fread(block, 1, sizeof(block), file)) > 0) md5.Update(block, n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return nullptr;
  uint8_t digest[16];
  md5.Final(digest);
  return MakeResult(digest, hex);
}

void FreeMd5Result(char* buffer) { delete[] buffer; }
