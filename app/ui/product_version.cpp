#include "ui/product_version.h"

#include <cstring>
#include <fstream>
#include <vector>

#include "foundation/system_helpers.h"

namespace {

constexpr const char* kUnknownVersion = "Vx.x.x";
constexpr const char* kSectionName = ".kxversion";

// Reads pieces of a file at given offsets, only where they lie wholly inside it: the stamp is
// found from the ELF headers without reading the whole program.
class FilePieces {
 public:
  explicit FilePieces(std::ifstream& in) : m_In(in) {
    m_In.seekg(0, std::ios::end);
    const std::streamoff end = m_In.tellg();
    m_Size = end > 0 ? uint64_t(end) : 0;
  }
  bool Has(uint64_t at, uint64_t size) const { return at <= m_Size && m_Size - at >= size; }
  bool Read(uint64_t at, void* out, uint64_t size) {
    if (!Has(at, size)) return false;
    m_In.seekg(std::streamoff(at));
    return bool(m_In.read(static_cast<char*>(out), std::streamsize(size)));
  }
  template <typename T>
  bool Read(uint64_t at, T* out) {
    return Read(at, out, sizeof(T));
  }

 private:
  std::ifstream& m_In;
  uint64_t m_Size = 0;
};

enum class Stamp { None, Found, Broken };

// Finds the stamp section of a little-endian ELF64 file.
Stamp FindStamp(FilePieces& f, std::string* version) {
  char ident[6];
  if (!f.Has(0, 64) || !f.Read(0, ident, sizeof ident) ||
      std::memcmp(ident,
                  "\x7f"
                  "ELF",
                  4) != 0 ||
      ident[4] != 2 || ident[5] != 1)
    return Stamp::None;
  uint64_t shoff = 0;
  uint16_t shentsize = 0, shnum = 0, shstrndx = 0;
  if (!f.Read(0x28, &shoff) || !f.Read(0x3A, &shentsize) || !f.Read(0x3C, &shnum) || !f.Read(0x3E, &shstrndx))
    return Stamp::None;
  if (shnum == 0 || shentsize < 64 || shstrndx >= shnum) return Stamp::None;
  auto section = [&](uint16_t i, uint32_t* name, uint64_t* offset, uint64_t* size) {
    uint64_t base = shoff + uint64_t(i) * shentsize;
    return f.Read(base, name) && f.Read(base + 0x18, offset) && f.Read(base + 0x20, size);
  };
  uint32_t strName;
  uint64_t strOff, strSize;
  if (!section(shstrndx, &strName, &strOff, &strSize) || !f.Has(strOff, strSize)) return Stamp::None;
  std::vector<char> names(strSize);
  if (!f.Read(strOff, names.data(), strSize)) return Stamp::None;
  for (uint16_t i = 0; i < shnum; ++i) {
    uint32_t name;
    uint64_t off, size;
    if (!section(i, &name, &off, &size)) return Stamp::None;
    if (name >= strSize) continue;
    const char* n = names.data() + name;
    size_t maxLen = size_t(strSize - name);
    if (strnlen(n, maxLen) == std::strlen(kSectionName) && std::strncmp(n, kSectionName, maxLen) == 0) {
      std::vector<char> text(f.Has(off, size) ? size : 0);
      if (size == 0 || !f.Read(off, text.data(), size)) return Stamp::Broken;
      version->assign(text.data(), strnlen(text.data(), text.size()));
      return version->empty() ? Stamp::Broken : Stamp::Found;
    }
  }
  return Stamp::None;
}

}  // namespace

void GetProductVersion(std::string* out, const std::string& path) {
  out->clear();
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    TraceError("GetFileVersionInfo Fail!");
    *out = kUnknownVersion;
    return;
  }
  FilePieces file(in);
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
