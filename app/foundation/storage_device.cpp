#include "foundation/storage_device.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "ce/paths.h"
#include "ce/registry.h"

namespace {

constexpr size_t kMaxFolderBytes = 200;

std::string ReadCardFolder() {
  auto folder = ce::registry::GetString("System\\StorageManager\\Profiles\\SDMemory", "Folder");
  if (!folder || folder->size() > kMaxFolderBytes) return {};
  return *folder;
}

}  // namespace

CStorageDevice* CStorageDevice::GetInstance() {
  static CStorageDevice instance(OpenStorageDriver());
  return &instance;
}

CStorageDevice::CStorageDevice(std::unique_ptr<IStorageDriver> driver, MemoryReader memory)
    : m_Folder(ReadCardFolder()), m_Driver(std::move(driver)), m_ReadMemory(std::move(memory)) {
  QueryStatus();
}

int CStorageDevice::IsMemoryEnough(int check) {
  if (check != 0) {
    if (m_Checks.load(std::memory_order_relaxed) == kChecksPerSample) {
      ce::MemoryStatus status;
      if (m_ReadMemory && m_ReadMemory(&status))
        m_MemoryFlag.store(status.availPhys >= kMinAvailableMemory ? 1 : 0, std::memory_order_relaxed);
      m_Checks.store(0, std::memory_order_relaxed);
    } else {
      m_Checks.fetch_add(1, std::memory_order_relaxed);
    }
  }
  return m_MemoryFlag.load(std::memory_order_relaxed);
}

std::string CStorageDevice::CardPath() const {
  if (m_Folder.empty()) return {};
  std::string path = ce::MapDevicePath("\\" + m_Folder);
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

int CStorageDevice::GetDiskSpace(uint64_t* total, uint64_t* used, uint64_t* free) const {
  *total = *used = *free = 0;
  std::string path = CardPath();
  ce::DiskSpace space;
  if (path.empty() || !ce::GetDiskFreeSpace(path, &space)) return 0;
  *total = space.totalBytes;
  *used = space.totalBytes - space.totalFreeBytes;
  *free = space.freeBytesAvailable;
  return 1;
}

int CStorageDevice::HasEnoughFreeSpace() const {
  uint64_t total, used, free;
  return GetDiskSpace(&total, &used, &free) && free >= kMinFreeDisk ? 1 : 0;
}

int CStorageDevice::GetUsageLevel() const {
  uint64_t total, used, free;
  if (!GetDiskSpace(&total, &used, &free) || total == 0) return 1;
  int p = static_cast<int>(static_cast<float>(used) * 100.0f / static_cast<float>(total));
  if (p < 10) return 2;
  if (p < 30) return 3;
  if (p < 50) return 4;
  if (p < 70) return 5;
  if (p < 90) return 6;
  return 7;
}

int CStorageDevice::GetFolderSize(const std::string& folder, uint32_t* size) {
  *size = 0;
  if (folder.empty() || folder.back() != '/') return 0;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int ok = 1;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::string path = folder + e->d_name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      uint32_t sub = 0;
      if (!GetFolderSize(path + "/", &sub)) {
        ok = 0;
        break;
      }
      *size += sub;
    } else if (S_ISREG(st.st_mode)) {
      *size += static_cast<uint32_t>(st.st_size);  // low 32 bits, wrapping as the sum does
    }
  }
  ::closedir(dir);
  if (!ok) *size = 0;
  return ok;
}

int CStorageDevice::GetCardFolderSize(const std::string& name, uint32_t* size) const {
  *size = 0;
  std::string card = CardPath();
  if (card.empty() || !ce::IsSafeName(name)) return 0;
  return GetFolderSize(card + name + "/", size);
}

int CStorageDevice::QueryStatus() {
  if (!m_Driver) return 0;
  int32_t value = 0;
  size_t returned = 0;
  if (!m_Driver->Control(IStorageDriver::kQueryStatus, nullptr, 0, &value, sizeof(value), &returned) ||
      returned != sizeof(value))
    return 0;
  if (m_Mode == 1) {
    m_Status = value == 100 ? 8 : value == 11 ? 1 : 7;
  } else {
    switch (value) {
      case 0: m_Status = 2; break;
      case 10: m_Status = 3; break;
      case 25: m_Status = 4; break;
      case 100: m_Status = 6; break;
      default: m_Status = 5; break;
    }
  }
  return 1;
}

void CStorageDevice::SetMode(int32_t mode) {
  if (mode == m_Mode) return;
  m_Mode = mode;
  QueryStatus();
}

int CStorageDevice::SendCommand(uint32_t code, const void* in, size_t inSize) {
  size_t returned = 0;
  return m_Driver && m_Driver->Control(code, in, inSize, nullptr, 0, &returned) ? 1 : 0;
}

int CStorageDevice::SetLevel(int32_t level, int32_t tag) {
  int32_t value = level < 1 ? 0 : level > 100 ? 100 : level;
  if (!SendCommand(IStorageDriver::kSetLevel, &value, sizeof(value))) return 0;
  m_LevelTag = tag;
  return 1;
}

int CStorageDevice::SetSwitch(bool on) {
  int32_t value = on ? 1 : 0;
  return SendCommand(IStorageDriver::kSetSwitch, &value, sizeof(value));
}

int CStorageDevice::CommandA() { return SendCommand(IStorageDriver::kCommandA, nullptr, 0); }
int CStorageDevice::CommandB() { return SendCommand(IStorageDriver::kCommandB, nullptr, 0); }
