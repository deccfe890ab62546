// Orvex: writes and reads COMTRADE record sets (IEEE C37.111-1999): a CFG text, a binary DAT
// file and an INF text sharing one base path.
//
// Text crossing this interface is UTF-8. The CFG and INF files hold it in the GBK code page.
// Operations returning int give 1 on success and 0 otherwise; channel and entry indices count
// from 0 and an index outside the current count makes the operation return 0.
#pragma once
#include <cstdint>
#include <string>

#include <ce/time.h>

#define ORVEX_EXPORT __attribute__((visibility("default")))

// Text fields keep at most this many UTF-16 characters (the width minus the terminator of the
// fixed fields of the file layout); longer texts are cut when stored.
inline constexpr int kComtradeNameChars = 63;       // station name, recording device id
inline constexpr int kComtradeChannelIdChars = 63;  // channel id, circuit component
inline constexpr int kComtradePhaseChars = 1;
inline constexpr int kComtradeUnitChars = 31;

struct ComtradeAnalogChannel {
  int32_t index = 0;  // channel number written first on the channel's CFG line
  std::string channelId;
  std::string phase;
  std::string component;  // circuit component being monitored
  std::string unit;
  float a = 0;     // multiplier
  float b = 0;     // offset
  float skew = 0;  // microseconds
  int32_t min = 0;
  int32_t max = 0;
  float primary = 0;
  float secondary = 0;
  int32_t psFlag = 0;  // 0: a and b give primary values ("P"); otherwise secondary ("S")
};

struct ComtradeDigitalChannel {
  int32_t index = 0;
  std::string channelId;
  std::string phase;
  std::string component;
  int32_t normalState = 0;
};

// A data file without a fixed rate (see AppendSamplesAt) has the one entry {0, last sample}.
struct ComtradeSampleRate {
  float rate = 0;         // Hz
  int32_t endSample = 0;  // number of the last sample taken at this rate
};

// Sample k of an analog channel is the int16 at data + stride * k; of a digital channel the byte
// there (non-zero = 1). The caller owns the memory.
struct ComtradeChannelData {
  void* data = nullptr;
  int32_t stride = 0;
};

class IComtrade {
 public:
  // The library's only export: a new object (call Init before anything else), null when memory
  // is short. Delete it after Release.
  ORVEX_EXPORT static IComtrade* CreateObject();

  // Work buffer: the caller's (buffer, size), or with a null buffer one of 1 MiB of its own.
  virtual int Init(void* buffer, int32_t size) = 0;
  virtual void Release() = 0;
  // Base path = folder + name (no separator added); files base + ".CFG", ".DAT", ".INF".
  virtual void SetFileName(const std::string& folder, const std::string& name) = 0;
  virtual void SetChannelCount(int32_t analog, int32_t digital) = 0;
  virtual void GetChannelCount(int32_t* analog, int32_t* digital) = 0;
  // Packs `count` records from the data references; restart != 0 starts a new data file.
  virtual void AppendSamples(float rate, int32_t count, int32_t restart) = 0;
  virtual void SetInfText(const std::string& text) = 0;
  virtual int Save() = 0;
  virtual int Load() = 0;
  // Reads records first .. first + count - 1 of the DAT file into the data references; returns
  // the number of whole records read.
  virtual int32_t ReadSamples(int32_t first, int32_t count) = 0;
  virtual const std::string& GetInfText() = 0;
  virtual int32_t GetSampleRateCount() = 0;
  virtual int GetSampleRate(int32_t index, ComtradeSampleRate* rate) = 0;
  virtual int SetAnalogData(int32_t channel, const ComtradeChannelData* data) = 0;
  virtual int GetAnalogData(int32_t channel, ComtradeChannelData* data) = 0;
  virtual int SetDigitalData(int32_t channel, const ComtradeChannelData* data) = 0;
  virtual int GetDigitalData(int32_t channel, ComtradeChannelData* data) = 0;
  virtual int SetAnalogChannel(int32_t channel, const ComtradeAnalogChannel* record) = 0;
  virtual int GetAnalogChannel(int32_t channel, ComtradeAnalogChannel* record) = 0;
  virtual int SetDigitalChannel(int32_t channel, const ComtradeDigitalChannel* record) = 0;
  virtual int GetDigitalChannel(int32_t channel, ComtradeDigitalChannel* record) = 0;
  virtual void SetStationName(const std::string& name) = 0;
  virtual const char* GetStationName() = 0;
  virtual void SetRecDevId(const std::string& id) = 0;
  virtual const char* GetRecDevId() = 0;
  virtual void SetRevisionYear(int32_t year) = 0;
  virtual int32_t GetRevisionYear() = 0;
  virtual void SetLineFrequency(float hz) = 0;
  virtual float GetLineFrequency() = 0;
  virtual void SetTimeMultiplier(float multiplier) = 0;
  virtual float GetTimeMultiplier() = 0;
  virtual void SetStartTime(const SYSTEMTIME* time) = 0;
  virtual const SYSTEMTIME* GetStartTime() = 0;
  virtual void SetTriggerTime(const SYSTEMTIME* time) = 0;
  virtual const SYSTEMTIME* GetTriggerTime() = 0;
  // 0 = BINARY, non-zero = ASCII (the CFG says so; no ASCII sample data is written or read).
  virtual void SetFileType(int32_t type) = 0;
  virtual int32_t GetFileType() = 0;
  // Last slot: releases the object's resources (Release first).
  virtual ~IComtrade() = default;

  // Packs `count` records like AppendSamples, the first of them `startTime` microseconds after
  // the first record of the data file and the others following at `rate`, so that a data file
  // can hold runs of samples apart in time. A data file started by this operation has no fixed
  // rate: its CFG declares nrates 0 and samp 0 with the last sample number, and its time stamps
  // count in units of the time multiplier (positive, kept while the file is written), so that
  // readers take each record's time stamp as its time. Runs must follow each other in time and
  // every stamp must fit its 32 bits; a file started by AppendSamples cannot take such a run.
  virtual void AppendSamplesAt(float rate, int32_t count, double startTime, int32_t restart) = 0;
};
