// A simple single-threaded reader of the sampling driver "GPM1:": one block of 1024 samples
// per call. Kept beside the AD sampler, which is the reader in use.
#pragma once
#include <cstdint>
#include <vector>

#include <board/driver.h>

class CSampleReader {
 public:
  static constexpr uint32_t kBlockBytes = 16384;  // 8 channels x 1024 int16, channel-major

  CSampleReader() = default;
  ~CSampleReader();
  CSampleReader(const CSampleReader&) = delete;
  CSampleReader& operator=(const CSampleReader&) = delete;

  // Opens the driver and enables sampling; failures are logged; 1, else 0.
  int Open();
  // Fills `block` (kBlockBytes) with the next block: frame positions 0, 1, 2 to channels 0-2,
  // 4, 5, 6 to channels 3-5, channels 6 and 7 zero; `*word` = trailer bytes 4-7 of the last
  // read. 1, else 0.
  int Read(int16_t* block, uint32_t* word);
  void Close();

 private:
  int Fail(unsigned int textId);

  board::Handle m_hDevice = board::kInvalidHandle;
  std::vector<int16_t> m_Buffer;
};
