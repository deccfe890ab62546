// COMTRADE wave writer: turns the recorder's blocks into one COMTRADE set per recording
// (CFG and DAT under "export/COMTRADE/" on the storage card), eight analog channels at 6400
// samples per second, named "<IED>_<LD>_<record number>_<yyyymmdd>_<hhmmss>_<ms>" after the
// first block. Used only from the recorder's writer thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "recording/wave_sample_block.h"

class IComtrade;

// Header settings and channel factors of the recorder's sets, from the acquisition core.
struct CComtradeChannelScale {
  std::string text;
  std::string stationName = "XXX";
  std::string recDevId = "recDevID";
  int32_t revisionYear = 1999;
  int32_t analogChannelCount = 8;
  float lineFrequency = 50.0f;
  int32_t sampleRateCount = 1;
  int32_t sampleRate = 6400;
  std::string dataFileType;
  float timeMultiplier = 1.0f;
  std::string voltageUnit;
  std::string currentUnit;
  std::string iedName;
  std::string ldName;
  // Primary units per stored count.
  float voltageScale = 1.0f;
  float currentScale = 1.0f;
  float neutralVoltageScale = 1.0f;
  float neutralCurrentScale = 1.0f;
};

class CComtradeWaveWriter {
 public:
  CComtradeWaveWriter();
  ~CComtradeWaveWriter();  // an open set is not saved
  CComtradeWaveWriter(const CComtradeWaveWriter&) = delete;
  CComtradeWaveWriter& operator=(const CComtradeWaveWriter&) = delete;

  // IEDName and LDName of section "Comtrade" of TKPQCfg.ini in the program directory; 0 when
  // the file cannot be loaded.
  int LoadNames();
  // Station, device id, revision year, line frequency, time multiplier and channel factors of
  // every following set.
  void SetComtradeInfo(const CComtradeChannelScale& info);
  // Appends the block; the first block after a Close opens a new set named with
  // `recordNumber` and the block's time stamp.
  void WriteBlock(const WaveSampleBlock& block, uint32_t recordNumber);
  // Saves and ends the open set; nothing when none is open. 0 when the save failed.
  int Close();

  bool IsOpen() const { return m_State == kOpen; }
  // Base path (folder + name) of the open or last set.
  const std::string& BasePath() const { return m_BasePath; }

 private:
  static constexpr int kClosed = 0;
  static constexpr int kOpen = 2;

  void OpenFile(const WaveSampleBlock& block, uint32_t recordNumber);
  void AppendBlock(const WaveSampleBlock& block, int first);

  int m_State = kClosed;
  std::unique_ptr<IComtrade, void (*)(IComtrade*)> m_pComtrade;
  CComtradeChannelScale m_Info;
  std::string m_IEDName;
  std::string m_LDName;
  std::string m_BasePath;
};
