#include "core/calibration_store.h"

#include <cstring>

#include "board/ioctl.h"
#include "core/dsp_param_packet.h"
#include "foundation/param_mgr.h"

namespace {

constexpr uint32_t kDcMagic = 0x12345678;
constexpr uint32_t kRmsMagic = 0x23456789;
constexpr uint32_t kDcOffset = 0;
constexpr uint32_t kRmsOffset = 64;
constexpr uint32_t kMaxTransfer = 64;

const char* const kDcKeys[8] = {"volA", "volB", "volC", "volN", "curA", "curB", "curC", "curN"};
const char* const kRmsKeys[6] = {"volA", "volB", "volC", "curA", "curB", "curC"};

bool HasMagic(const uint8_t* buffer, uint32_t magic) {
  uint32_t word;
  std::memcpy(&word, buffer, 4);
  return word == magic;
}

}  // namespace

int CCalibStore::Open(uint32_t deviceAddress) {
  Close();
  m_Handle = board::Open("IIC4:");
  if (m_Handle == board::kInvalidHandle) return 0;
  if (!board::IoControl(m_Handle, board::iic::kSetAddress, &deviceAddress, 4, nullptr, 0, nullptr)) {
    Close();
    return 0;
  }
  return 1;
}

void CCalibStore::Close() {
  if (m_Handle == board::kInvalidHandle) return;
  board::Close(m_Handle);
  m_Handle = board::kInvalidHandle;
}

int CCalibStore::SelectOffset(uint32_t offset, uint32_t length, const void* buffer) {
  if (m_Handle == board::kInvalidHandle || !buffer || length > kMaxTransfer) return -1;
  if (!board::IoControl(m_Handle, board::iic::kSetOffset, &offset, 4, nullptr, 0, nullptr)) return -2;
  return 0;
}

int CCalibStore::Read(uint32_t offset, uint32_t length, void* buffer) {
  const int selected = SelectOffset(offset, length, buffer);
  if (selected != 0) return selected;
  uint32_t moved = 0;
  board::Read(m_Handle, buffer, length, &moved);
  return static_cast<int>(moved);
}

int CCalibStore::Write(uint32_t offset, const void* buffer, uint32_t length) {
  const int selected = SelectOffset(offset, length, buffer);
  if (selected != 0) return selected;
  uint32_t moved = 0;
  board::Write(m_Handle, buffer, length, &moved);
  return static_cast<int>(moved);
}

int LoadDcCalibration(int16_t block[8]) {
  CCalibStore store;
  if (!store.Open(CCalibStore::kDeviceAddress)) return 0;
  uint8_t buffer[kMaxTransfer] = {};
  const int moved = store.Read(kDcOffset, 4 + 16, buffer);
  if (moved == 0) return 0;
  if (moved > 0 && HasMagic(buffer, kDcMagic)) {
    std::memcpy(block, buffer + 4, 16);
    return 1;
  }
  // No magic word (or a refused read): the configuration file's DCPARAM.
  CParamMgr* config = CParamMgr::GetInstance();
  for (int i = 0; i < 8; ++i) {
    long value = block[i];  // a missing key keeps the caller's value
    if (config) config->GetLong("DCPARAM", kDcKeys[i], &value);
    block[i] = static_cast<int16_t>(value);
  }
  return 1;
}

int LoadRmsCalibration(float block[6]) {
  CParamMgr* config = CParamMgr::GetInstance();
  SYSCFGPARAM cfg{};
  if (!config) return 0;
  config->GetSysCfgParam(&cfg);
  if (cfg.whereRMSParam == 1) {
    for (int i = 0; i < 6; ++i) {
      double value = block[i];
      config->GetDouble("RMSPARAM", kRmsKeys[i], &value);
      block[i] = static_cast<float>(value);
    }
    return 1;
  }
  if (cfg.whereRMSParam != 0) return 0;
  CCalibStore store;
  if (!store.Open(CCalibStore::kDeviceAddress)) return 0;
  uint8_t buffer[kMaxTransfer] = {};
  const int moved = store.Read(kRmsOffset, 4 + 24, buffer);
  if (moved == 0) return 0;
  if (HasMagic(buffer, kRmsMagic)) std::memcpy(block, buffer + 4, 24);
  return 1;
}

void FillCalibration(DspParamPacket* packet) {
  int16_t offsets[8] = {};
  float gains[6] = {1.0F, 1.0F, 1.0F, 1.0F, 1.0F, 1.0F};
  LoadDcCalibration(offsets);
  LoadRmsCalibration(gains);
  std::memcpy(packet->dcOffsets, offsets, sizeof offsets);
  std::memcpy(packet->rmsGains, gains, sizeof gains);
}
