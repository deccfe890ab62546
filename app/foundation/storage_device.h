// The storage card and the memory check that guards event queuing.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ce/system.h"
#include "foundation/storage_driver.h"

class CStorageDevice {
 public:
  static constexpr uint64_t kMinAvailableMemory = 8388608;  // 8 MiB
  static constexpr uint64_t kMinFreeDisk = 52428800;        // 50 MiB
  static constexpr int kChecksPerSample = 5;
  using MemoryReader = std::function<bool(ce::MemoryStatus*)>;

  static CStorageDevice* GetInstance();

  // Reads the card's folder from the registry and queries the driver's status.
  CStorageDevice(std::unique_ptr<IStorageDriver> driver, MemoryReader memory = ce::GetMemoryStatus);
  CStorageDevice(const CStorageDevice&) = delete;
  CStorageDevice& operator=(const CStorageDevice&) = delete;

  // Memory flag; with check non-zero the available memory is sampled on every sixth call.
  int IsMemoryEnough(int check);

  const std::string& GetFolder() const { return m_Folder; }

  // Space of the card's volume; 0 (all values 0) when the folder is unknown or the query fails.
  int GetDiskSpace(uint64_t* total, uint64_t* used, uint64_t* free) const;
  int HasEnoughFreeSpace() const;  // at least 50 MiB free
  int GetUsageLevel() const;       // 1 (query failed), 2 (< 10 %) .. 7 (>= 90 %)
  // Sum of the low 32 bits of every file size below `folder` (ending with '/'), names starting
  // with '.' skipped; 0 when the folder or a sub-folder cannot be read.
  static int GetFolderSize(const std::string& folder, uint32_t* size);
  int GetCardFolderSize(const std::string& name, uint32_t* size) const;

  // Driver commands; each 0 without a driver or when it fails.
  int QueryStatus();
  int SetLevel(int32_t level, int32_t tag);
  int SetSwitch(bool on);
  int CommandA();
  int CommandB();

  int32_t GetSetting() const { return m_Setting; }
  void SetSetting(int32_t value) { m_Setting = value; }
  int32_t GetMode() const { return m_Mode; }
  void SetMode(int32_t mode);
  int32_t GetStatus() const { return m_Status; }
  int32_t GetLevelTag() const { return m_LevelTag; }

 private:
  std::string CardPath() const;
  int SendCommand(uint32_t code, const void* in, size_t inSize);

  std::string m_Folder;
  std::unique_ptr<IStorageDriver> m_Driver;
  int32_t m_Setting = 2;
  int32_t m_Mode = 2;
  int32_t m_Status = 2;
  int32_t m_LevelTag = 1;
  std::atomic<int> m_MemoryFlag{1};
  std::atomic<int> m_Checks{0};
  MemoryReader m_ReadMemory;
};
