#include "core/sample_reader.h"

#include <cstring>
#include <string>

#include <board/ioctl.h>

#include "foundation/string_table.h"
#include "foundation/system_helpers.h"

namespace {

constexpr int kSamples = 1024;
constexpr unsigned int kOpenFailedText = 178;
constexpr unsigned int kMultiplierFailedText = 179;
constexpr unsigned int kFifoFailedText = 180;
constexpr unsigned int kEnableFailedText = 181;
// Frame position -> channel; -1 skips the position.
constexpr int kChannelOfPosition[8] = {0, 1, 2, -1, 3, 4, 5, -1};

}  // namespace

CSampleReader::~CSampleReader() { Close(); }

int CSampleReader::Fail(unsigned int textId) {
  std::string text;
  LoadResString(text, textId);
  WriteSysLog(text, 0);
  return 0;
}

int CSampleReader::Open() {
  Close();
  m_Buffer.assign(kBlockBytes / sizeof(int16_t), 0);
  m_hDevice = board::Open("GPM1:");
  if (m_hDevice == board::kInvalidHandle) return Fail(kOpenFailedText);
  auto send = [this](uint32_t code, uint32_t value) {
    return board::IoControl(m_hDevice, code, &value, sizeof(value), nullptr, 0, nullptr);
  };
  if (!send(board::gpm::kSetMultiplier, 0x30004)) return Fail(kMultiplierFailedText);
  if (!send(board::gpm::kClearFifo, 1)) return Fail(kFifoFailedText);
  if (!send(board::gpm::kSetControl, 0x8A01)) return Fail(kEnableFailedText);
  if (!send(board::gpm::kClearFifo, 1)) return Fail(kFifoFailedText);
  return 1;
}

int CSampleReader::Read(int16_t* block, uint32_t* word) {
  if (block == nullptr || word == nullptr || m_Buffer.empty()) return 0;
  uint8_t chunk[board::gpm::kReadBytes];
  for (int position = 0; position < kSamples; position += board::gpm::kFramesPerRead) {
    uint32_t got = 0;
    if (!board::Read(m_hDevice, chunk, sizeof(chunk), &got) || got != sizeof(chunk)) {
      WriteSysLog("读取采样值失败!\n", 1);
      return 0;
    }
    for (int n = 0; n < board::gpm::kFramesPerRead; ++n) {
      int16_t frame[8];
      std::memcpy(frame, chunk + n * sizeof(frame), sizeof(frame));
      for (int p = 0; p < 8; ++p) {
        int channel = kChannelOfPosition[p];
        if (channel >= 0) m_Buffer[channel * kSamples + position + n] = frame[p];
      }
    }
    if (position + board::gpm::kFramesPerRead == kSamples) {
      std::memcpy(word, chunk + board::gpm::kFramesPerRead * 16 + board::gpm::kTrailerWordOffset, sizeof(*word));
    }
  }
  std::fill(m_Buffer.begin() + 6 * kSamples, m_Buffer.end(), 0);
  std::memcpy(block, m_Buffer.data(), kBlockBytes);
  return 1;
}

void CSampleReader::Close() {
  if (m_hDevice != board::kInvalidHandle) {
    uint32_t off = 0;
    board::IoControl(m_hDevice, board::gpm::kSetControl, &off, sizeof(off), nullptr, 0, nullptr);
    board::Close(m_hDevice);
    m_hDevice = board::kInvalidHandle;
  }
  m_Buffer.clear();
  m_Buffer.shrink_to_fit();
}
