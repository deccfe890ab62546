// System information of the board driver "KIC1:": versions, texts, processor information and
// the 8-byte system identity.
#pragma once
#include <cstdint>
#include <string>

#include <board/driver.h>

class tvoSysInfo {
 public:
  tvoSysInfo();  // opens "KIC1:"
  ~tvoSysInfo();
  tvoSysInfo(const tvoSysInfo&) = delete;
  tvoSysInfo& operator=(const tvoSysInfo&) = delete;

  // 1 and the word stored when the driver answered with exactly four bytes; else 0. A failed
  // hardware-version read also closes the driver.
  int GetOsVersion(uint32_t* version);
  int GetHardwareVersion(uint32_t* version);
  // The three texts of the driver, converted from GBK into `buffer` (`size` UTF-16
  // characters); `*length` receives the characters written. 1, else 0.
  int GetText1(char16_t* buffer, uint32_t size, uint32_t* length);
  int GetText2(char16_t* buffer, uint32_t size, uint32_t* length);
  int GetText3(char16_t* buffer, uint32_t size, uint32_t* length);
  // Vendor (200 bytes), processor name and core name (80 bytes each); sizes in bytes; each
  // length out is the copied string's length in characters. 1, else 0.
  int GetProcessorInfo(char16_t* vendor, uint32_t vendorSize, uint32_t* vendorLength, char16_t* processor,
                       uint32_t processorSize, uint32_t* processorLength, char16_t* core, uint32_t coreSize,
                       uint32_t* coreLength);

 private:
  int ReadWord(uint32_t code, uint32_t* word);
  int ReadText(uint32_t code, char16_t* buffer, uint32_t size, uint32_t* length);

  board::Handle m_hDevice = board::kInvalidHandle;
};

// Reads the identity once (retrying after a failure) and copies the cached 8 bytes out; 1, else 0.
int ReadSystemId(uint8_t id[8]);
// The identity as "XXXX-XXXX-XXXX-XXXX" (the little-endian 64-bit number in upper-case hex);
// 0 while the identity cannot be read.
int GetSystemIdText(std::string* text);
