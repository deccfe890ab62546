#include "core/sys_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <board/ioctl.h>
#include <ce/debug.h>
#include <ce/paths.h>

#include "foundation/system_helpers.h"

tvoSysInfo::tvoSysInfo() {
  m_hDevice = board::Open("KIC1:");
  if (m_hDevice == board::kInvalidHandle) ce::DebugOutput("tvoSysInfo : Open KIC1 Driver Failed!");
}

tvoSysInfo::~tvoSysInfo() {
  if (m_hDevice != board::kInvalidHandle) board::Close(m_hDevice);
}

int tvoSysInfo::ReadWord(uint32_t code, uint32_t* word) {
  if (m_hDevice == board::kInvalidHandle) {
    ce::DebugOutput("tvoSysInfo : Open KIC1 Driver Had Failed!");
    return 0;
  }
  uint32_t value = 0, returned = 0;
  if (!board::IoControl(m_hDevice, code, nullptr, 0, &value, sizeof(value), &returned) || returned != sizeof(value)) {
    return 0;
  }
  *word = value;
  return 1;
}

int tvoSysInfo::GetOsVersion(uint32_t* version) { return ReadWord(board::kic::kOsVersion, version); }

int tvoSysInfo::GetHardwareVersion(uint32_t* version) {
  if (ReadWord(board::kic::kHardwareVersion, version)) return 1;
  if (m_hDevice != board::kInvalidHandle) {
    board::Close(m_hDevice);
    m_hDevice = board::kInvalidHandle;
  }
  return 0;
}

int tvoSysInfo::ReadText(uint32_t code, char16_t* buffer, uint32_t size, uint32_t* length) {
  if (buffer == nullptr || length == nullptr || size == 0) return 0;
  char text[board::kic::kMaxTextBytes];
  uint32_t returned = 0;
  if (!board::IoControl(m_hDevice, code, nullptr, 0, text, sizeof(text), &returned) ||
      returned > board::kic::kMaxTextBytes || size / 2 < returned) {
    return 0;
  }
  buffer[size - 1] = 0;
  if (!AnsiToWide(std::string_view(text, returned), buffer, size)) return 0;
  *length = static_cast<uint32_t>(std::char_traits<char16_t>::length(buffer));
  return 1;
}

int tvoSysInfo::GetText1(char16_t* buffer, uint32_t size, uint32_t* length) {
  return ReadText(board::kic::kText1, buffer, size, length);
}
int tvoSysInfo::GetText2(char16_t* buffer, uint32_t size, uint32_t* length) {
  return ReadText(board::kic::kText2, buffer, size, length);
}
int tvoSysInfo::GetText3(char16_t* buffer, uint32_t size, uint32_t* length) {
  return ReadText(board::kic::kText3, buffer, size, length);
}

namespace {

// Copies `bytes` bytes of UTF-16 text into `out` (at least that size) and returns its length.
int CopyInfoText(const uint8_t* info, uint32_t offset, uint32_t bytes, char16_t* out, uint32_t outSize,
                 uint32_t* length) {
  if (out == nullptr || length == nullptr || outSize < bytes) return 0;
  std::memcpy(out, info + offset, bytes);
  uint32_t chars = bytes / 2;
  uint32_t n = 0;
  while (n < chars && out[n] != 0) ++n;
  if (n == chars) out[chars - 1] = 0, n = chars - 1;
  *length = n;
  return 1;
}

}  // namespace

int tvoSysInfo::GetProcessorInfo(char16_t* vendor, uint32_t vendorSize, uint32_t* vendorLength, char16_t* processor,
                                 uint32_t processorSize, uint32_t* processorLength, char16_t* core, uint32_t coreSize,
                                 uint32_t* coreLength) {
  uint8_t info[board::kic::kProcessorInfoBytes];
  uint32_t returned = 0;
  if (!board::IoControl(m_hDevice, board::kic::kProcessorInfo, nullptr, 0, info, sizeof(info), &returned) ||
      returned > board::kic::kProcessorInfoBytes) {
    return 0;
  }
  return CopyInfoText(info, board::kic::kVendorOffset, 200, vendor, vendorSize, vendorLength) &&
         CopyInfoText(info, board::kic::kProcessorNameOffset, 80, processor, processorSize, processorLength) &&
         CopyInfoText(info, board::kic::kCoreNameOffset, 80, core, coreSize, coreLength);
}

namespace {

std::mutex g_IdentityMutex;
// The identity is read once per device folder (a test process meets several).
std::string g_IdentityDevice;
uint8_t g_Identity[8];
std::string g_IdentityText;

}  // namespace

int ReadSystemId(uint8_t id[8]) {
  std::lock_guard lock(g_IdentityMutex);
  if (g_IdentityDevice != ce::DeviceDir()) {
    g_IdentityText.clear();
    board::Handle h = board::Open("KIC1:");
    if (h == board::kInvalidHandle) {
      ce::DebugOutput("KIC:open failed!\r\n");
      return 0;
    }
    uint32_t returned = 0;
    bool ok = board::IoControl(h, board::kic::kSystemId, nullptr, 0, g_Identity, sizeof(g_Identity), &returned);
    if (!ok || returned != sizeof(g_Identity)) {
      char line[80];
      std::snprintf(line, sizeof(line), "KIC:ioctl failed! %x, dwActLen %d\r\n",
                    ok ? 0u : static_cast<unsigned>(board::LastError()), static_cast<int>(returned));
      ce::DebugOutput(line);
      board::Close(h);
      return 0;
    }
    board::Close(h);
    g_IdentityDevice = ce::DeviceDir();
  }
  std::memcpy(id, g_Identity, sizeof(g_Identity));
  return 1;
}

int GetSystemIdText(std::string* text) {
  uint8_t id[8];
  if (!ReadSystemId(id)) return 0;
  std::lock_guard lock(g_IdentityMutex);
  if (g_IdentityText.empty()) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | id[i];
    char digits[17];
    std::snprintf(digits, sizeof(digits), "%016llX", static_cast<unsigned long long>(value));
    char grouped[20];
    std::snprintf(grouped, sizeof(grouped), "%.4s-%.4s-%.4s-%.4s", digits, digits + 4, digits + 8, digits + 12);
    g_IdentityText = grouped;
  }
  *text = g_IdentityText;
  return 1;
}
