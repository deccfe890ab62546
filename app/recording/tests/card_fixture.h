// A storage card in a fresh device folder, with helpers to lay out and inspect its files and a
// stand-in for its free space.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/sys_log.h"
#include "recording/record_cleanup.h"
#include "temp_device_dir.h"

// Free space and size (0: none reported) the card reports once
// SetDiskFreeSpaceQuery(FakeFreeSpaceQuery) is in force.
inline uint64_t g_FakeFreeBytes = 0;
inline uint64_t g_FakeCardBytes = 0;
inline bool FakeFreeSpaceQuery(const std::string&, ce::DiskSpace* space) {
  space->freeBytesAvailable = g_FakeFreeBytes;
  space->totalBytes = g_FakeCardBytes;
  return true;
}

// A card of g_CardBytes once SetDiskFreeSpaceQuery(CardQuery) is in force, full but for
// g_CardRoom bytes without the files below export/ of the card queried, which take from that room.
inline uint64_t g_CardBytes = 0;
inline uint64_t g_CardRoom = 0;
inline bool CardQuery(const std::string& card, ce::DiskSpace* space) {
  uint64_t used = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(card + "export", ec))
    if (entry.is_regular_file() && !entry.is_symlink()) used += entry.file_size();
  space->totalBytes = g_CardBytes;
  space->freeBytesAvailable = g_CardRoom - std::min(used, g_CardRoom);
  return true;
}

class CardTest : public ::testing::Test {
 protected:
  // The system log goes to this test's card.
  CardTest() : m_Card(m_Device.StorageCard()) { CSysLog::ReleaseInstance(); }
  ~CardTest() override { CSysLog::ReleaseInstance(); }

  // Creates a file (and its folders) below the card.
  void File(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(m_Card + path).parent_path());
    std::ofstream(m_Card + path) << "record";
  }
  void Folder(const std::string& path) { std::filesystem::create_directories(m_Card + path); }
  // True when the entry exists below the card (a link counts as itself, not its target).
  bool Exists(const std::string& path) const {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(m_Card + path, ec));
  }

  TempDeviceDir m_Device;
  std::string m_Card;
};
