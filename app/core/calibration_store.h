// The calibration store on "IIC4:" (device address 160): the DC block at offset 0 behind the
// magic 0x12345678 and the r.m.s. block at offset 64 behind 0x23456789, with the fall-back
// sections DCPARAM and RMSPARAM of the configuration file.
#pragma once
#include <cstdint>

#include "board/driver.h"

struct DspParamPacket;

class CCalibStore {
 public:
  static constexpr uint32_t kDeviceAddress = 160;

  CCalibStore() = default;
  ~CCalibStore() { Close(); }
  CCalibStore(const CCalibStore&) = delete;
  CCalibStore& operator=(const CCalibStore&) = delete;

  // Closes an open handle, opens "IIC4:" and selects the device; 1/0.
  int Open(uint32_t deviceAddress);
  void Close();
  // Bytes moved; -1 when not open, no buffer or more than 64 bytes; -2 when the offset is refused.
  int Read(uint32_t offset, uint32_t length, void* buffer);
  int Write(uint32_t offset, const void* buffer, uint32_t length);

 private:
  int SelectOffset(uint32_t offset, uint32_t length, const void* buffer);

  board::Handle m_Handle = board::kInvalidHandle;
};

// DC offsets volA volB volC volN curA curB curC curN; 1 when loaded, 0 and block unchanged
// when the store cannot be opened or its read moved no bytes.
int LoadDcCalibration(int16_t block[8]);
// r.m.s. gains volA volB volC curA curB curC from RMSPARAM (whereRMSParam 1) or the store
// (whereRMSParam 0); 0 and block unchanged otherwise.
int LoadRmsCalibration(float block[6]);
// The packet's calibration blocks: zero offsets and gains of 1.0, then what the loaders load.
void FillCalibration(DspParamPacket* packet);
