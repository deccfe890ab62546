#include "foundation/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "config_test_util.h"

namespace {

struct Md5Result {
  void operator()(char* p) const { FreeMd5Result(p); }
};
using Md5Ptr = std::unique_ptr<char, Md5Result>;

// The test suite of RFC 1321, appendix A.5.
struct Rfc1321Case {
  const char* message;
  const char* digest;
};
constexpr Rfc1321Case kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// coreutils md5sum over a file: its 32 hex digits.
std::string Md5sum(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("md5sum '" + path + "'").c_str(), "r"), pclose);
  if (!pipe) return {};
  char out[33] = {};
  return std::fread(out, 1, 32, pipe.get()) == 32 ? std::string(out, 32) : std::string();
}

std::string ToHex(const char* raw) {
  std::string hex;
  char two[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(two, sizeof(two), "%02x", static_cast<unsigned char>(raw[i]));
    hex += two;
  }
  return hex;
}

TEST(Md5Test, Rfc1321SuiteAgreesWithMd5sum) {
  TempFolder dir;
  for (const Rfc1321Case& c : kRfc1321) {
    SCOPED_TRACE(c.message);
    const std::string path = dir / "message";
    kxtest::WriteBytes(path, c.message);
    EXPECT_EQ(Md5sum(path), c.digest);

    Md5Ptr hex(Md5String(c.message, 1));
    EXPECT_STREQ(hex.get(), c.digest);
    EXPECT_EQ(Md5Hex(c.message), c.digest);
    Md5Ptr raw(Md5String(c.message, 0));
    EXPECT_EQ(raw.get()[16], '\0');
    EXPECT_EQ(ToHex(raw.get()), c.digest);
    Md5Ptr file(Md5File(path.c_str(), 1));
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file.get(), c.digest);
  }
}

// Files across the 1024-byte read blocks and the 56-byte padding boundary.
TEST(Md5Test, FilesOfManyBlocksAgreeWithMd5sum) {
  TempFolder dir;
  for (size_t size : {55u, 56u, 63u, 64u, 1023u, 1024u, 1025u, 5000u}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    const std::string path = dir / "data.bin";
    kxtest::WriteBytes(path, bytes);
    Md5Ptr file(Md5File(path.c_str(), 1));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file.get(), Md5sum(path));
    EXPECT_EQ(Md5Hex(bytes), Md5sum(path));
  }
}

TEST(Md5Test, MissingFileGivesNull) {
  TempFolder dir;
  EXPECT_EQ(Md5File((dir / "absent").c_str(), 1), nullptr);
}

}  // namespace
