// A fresh device folder for one test, under $TMPDIR (else /tmp): $KX_DEVICE_DIR points at it
// until the fixture ends, and the message queues named for it go with it. Link the test with
// kxce_test_support to include it.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "ce/ipc.h"
#include "temp_folder.h"

class TempDeviceDir {
 public:
  TempDeviceDir() { setenv("KX_DEVICE_DIR", Path().c_str(), 1); }
  ~TempDeviceDir() {
    unsetenv("KX_DEVICE_DIR");
    ce::MessageQueue::RemoveDeviceQueues(Path());
  }
  TempDeviceDir(const TempDeviceDir&) = delete;
  TempDeviceDir& operator=(const TempDeviceDir&) = delete;

  const std::string& Path() const { return folder_.Path(); }
  // Creates "Storage Card/" and returns its path.
  std::string StorageCard() const {
    std::string card = Path() + "Storage Card/";
    std::error_code ec;
    std::filesystem::create_directories(card, ec);
    return card;
  }

 private:
  TempFolder folder_{"kxce-dev-"};
};
