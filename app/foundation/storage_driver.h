// The storage card's board driver "EPM1:", reached through its control codes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

class IStorageDriver {
 public:
  static constexpr uint32_t kQueryStatus = 0x220C18;
  static constexpr uint32_t kSetLevel = 0x220C14;
  static constexpr uint32_t kSetSwitch = 0x220C48;
  static constexpr uint32_t kCommandA = 0x220C04;
  static constexpr uint32_t kCommandB = 0x220C24;

  virtual ~IStorageDriver() = default;
  // True when the control code was carried out; `returned` gets the reply's byte count.
  virtual bool Control(uint32_t code, const void* in, size_t inSize, void* out, size_t outSize, size_t* returned) = 0;
};

// Opens "EPM1:" through the board's drivers; null (traced) when it cannot be opened.
std::unique_ptr<IStorageDriver> OpenStorageDriver();
