// Loads the display window of a recorded voltage event (Ua, Ub, Uc, Ia, Ib, Ic) from its
// COMTRADE set: the configured cycles before the event, 50 cycles after them and the
// configured cycles at the end; a longer recording is cut in the middle.
#pragma once
#include <memory>
#include <string>

#include "recording/comtrade_file.h"

struct SYSPARAM;

class CWaveDataBuffer {
 public:
  CWaveDataBuffer() = default;
  void Free();
  void Allocate(int channelCount, int sampleCount);

  int m_SampleCount = 0;
  int m_ChannelCount = 0;
  // [c] holds set channel c+1 (voltages) and c+4 (currents), c = 0..2; [3] is not filled.
  std::unique_ptr<float[]> m_pVoltage[4];
  std::unique_ptr<float[]> m_pCurrent[4];
  std::string m_StartText;  // "hh:mm:ss.mmm"
  std::string m_TriggerText;
  int m_MiddleCycles = 0;  // MWL of the set's event text in cycles
};

class CWaveRecordReader : public CComtradeFile {
 public:
  CWaveRecordReader() = default;
  ~CWaveRecordReader() override;

  // 0 when already open, when the path does not fit 260 ANSI bytes or the set cannot be read.
  int Open(const std::u16string& path);
  int LoadWaveData(CWaveDataBuffer* buffer);
  int Close();
  // Cycles before and at the end of the window from SysInfor (4 and 10 when below 1).
  void ApplyRecordSettings(const SYSPARAM& sys);

 private:
  void ReadRecordSettings();

  int m_IsOpen = 0;
  CWaveDataBuffer* m_pBuffer = nullptr;
  int m_PreCycles = 4;
  int m_PostCycles = 10;
  int m_MidCycles = 50;
  std::u16string m_Path;
};
