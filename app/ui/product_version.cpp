#include "product_version.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "system_helpers.h"

namespace {

constexpr const char* kUnknownVersion = "Vx.x.x";
constexpr const char* kSectionName = ".kxversion";

template <typename T>
bool Read(const std::vector<char>& f, uint64_t at, T* out) {
  if (at > f.size() || f.size() - at < sizeof(T)) return false;
  std::memcpy(out, f.data() + at, sizeof(T));
  return true;
}

enum class Stamp { None, Found, Broken };

// Finds the stamp section of a little-endian ELF64 file.
Stamp FindStamp(const std::vector<char>& f, std::string* version) {
  if (f.size() < 64 ||
      std::memcmp(f.data(),
                  "\x7f"
                  "ELF",
                  4) != 0 ||
      f[4] != 2 || f[5] != 1)
    return Stamp::None;
  uint64_t shoff = 0;
  uint16_t shentsize = 0, shnum = 0, shstrndx = 0;
  if (!Read(f, 0x28, &shoff) || !Read(f, 0x3A, &shentsize) || !Read(f, 0x3C, &shnum) || !Read(f, 0x3E, &shstrndx))
    return Stamp::None;
  if (shnum == 0 || shentsize < 64 || shstrndx >= shnum) return Stamp::None;
  auto section = [&](uint16_t i, uint32_t* name, uint64_t* offset, uint64_t* size) {
    uint64_t base = shoff + uint64_t(i) * shentsize;
    return Read(f, base, name) && Read(f, base + 0x18, offset) && Read(f, base + 0x20, size);
  };
  uint32_t strName;
  uint64_t strOff, strSize;
  if (!section(shstrndx, &strName, &strOff, &strSize) || strOff > f.size() || f.size() - strOff < strSize)
    return Stamp::None;
  for (uint16_t i = 0; i < shnum; ++i) {
    uint32_t name;
    uint64_t off, size;
    if (!section(i, &name, &off, &size)) return Stamp::None;
    if (name >= strSize) continue;
    const char* n = f.data() + strOff + name;
    size_t maxLen = size_t(strSize - name);
    if (strnlen(n, maxLen) == std::strlen(kSectionName) && std::strncmp(n, kSectionName, maxLen) == 0) {
      if (off > f.size() || f.size() - off < size || size == 0) return Stamp::Broken;
      version->assign(f.data() + off, strnlen(f.data() + off, size_t(size)));
      return version->empty() ? Stamp::Broken : Stamp::Found;
    }
  }
  return Stamp::None;
}

}  // namespace

void GetProductVersion(std::string* out, const std::string& path) {
  out->clear();
  std::ifstream in(path, std::ios::binary);
  std::vector<char> file;
  if (in.is_open()) file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    TraceError("GetFileVersionInfo Fail!");
    *out = kUnknownVersion;
    return;
  }
  std::string version;
  switch (FindStamp(file, &version)) {
    case Stamp::None: return;
    case Stamp::Broken:
      TraceError("VerQueryValue");
      *out = kUnknownVersion;
      return;
    case Stamp::Found: *out = version; return;
  }
}

extern "C" const char kxProductVersionStamp[];

const char* BuildProductVersion() { return kxProductVersionStamp; }
