#include "foundation/module_paths.h"

#include "ce/paths.h"
#include "ce/text.h"
#include "foundation/conversions.h"

std::string GetModuleDir() {
  static const std::string dir = ce::ProgramDir();
  return dir;
}

std::string GetStorageCardPath() { return ce::StorageCardDir(); }

int HasDoubleByteChar(std::string_view text) {
  constexpr size_t kMaxBytes = 260;
  std::string gbk = ToNarrowString(text);
  if (gbk.size() + 1 > kMaxBytes) return 0;
  std::u16string units;
  size_t n = ce::Utf8ToUtf16(text, &units) ? units.size() : text.size();
  for (size_t i = 0; i < n && i < gbk.size(); ++i)
    if (ce::IsGbkLeadByte(static_cast<unsigned char>(gbk[i]))) return 1;
  return 0;
}
