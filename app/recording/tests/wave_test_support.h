// Shared pieces of the waveform recorder tests: a program directory holding a TKPQCfg.ini with
// the COMTRADE names, synthetic sample blocks, and a COMTRADE set read back through Orvex.
#pragma once
#include <gtest/gtest.h>

#include <comtrade.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/module_paths.h"
#include "records/ad_sample_block.h"
#include "program_dir.h"

namespace wavetest {

// The program directory, fixed at its first use, for the whole test program.
inline const auto* const kProgramDir = kxtest::AddProgramDir("kxwave-");

// TKPQCfg.ini of the program directory with section Comtrade (GBK text).
inline void WriteNamesIni(const std::string& ied, const std::string& ld) {
  std::ofstream(GetModuleDir() + "TKPQCfg.ini") << "[Comtrade]\r\nIEDName=" << ied << "\r\nLDName=" << ld << "\r\n";
}

inline SYSTEMTIME Stamp(int y, int mo, int d, int h, int mi, int s, int ms) {
  auto w = [](int v) { return static_cast<uint16_t>(v); };
  return SYSTEMTIME{w(y), w(mo), 0, w(d), w(h), w(mi), w(s), w(ms)};
}

// A COMTRADE set read back: header, channels, rates and every analog sample.
struct ReadSet {
  int32_t analog = -1;
  int32_t digital = -1;
  std::string station;
  std::string recDevId;
  int32_t revisionYear = 0;
  float lineFrequency = 0;
  float timeMultiplier = 0;
  int32_t fileType = -1;
  SYSTEMTIME start{};
  SYSTEMTIME trigger{};
  std::vector<ComtradeAnalogChannel> channels;
  std::vector<ComtradeSampleRate> rates;
  std::vector<std::vector<int16_t>> samples;  // [channel][sample]
};

// Loads `base` (.CFG/.DAT); false when the set cannot be read.
inline bool LoadSet(const std::string& base, ReadSet* out) {
  std::unique_ptr<IComtrade> set(IComtrade::CreateObject());
  if (!set || !set->Init(nullptr, 0)) return false;
  set->SetFileName("", base);
  if (!set->Load()) return false;
  set->GetChannelCount(&out->analog, &out->digital);
  out->station = set->GetStationName();
  out->recDevId = set->GetRecDevId();
  out->revisionYear = set->GetRevisionYear();
  out->lineFrequency = set->GetLineFrequency();
  out->timeMultiplier = set->GetTimeMultiplier();
  out->fileType = set->GetFileType();
  out->start = *set->GetStartTime();
  out->trigger = *set->GetTriggerTime();
  out->channels.resize(out->analog);
  for (int k = 0; k < out->analog; ++k) set->GetAnalogChannel(k, &out->channels[k]);
  out->rates.resize(set->GetSampleRateCount());
  for (size_t r = 0; r < out->rates.size(); ++r) set->GetSampleRate(r, &out->rates[r]);
  const int32_t total = out->rates.empty() ? 0 : out->rates.back().endSample;
  out->samples.assign(out->analog, std::vector<int16_t>(total));
  for (int k = 0; k < out->analog; ++k) {
    ComtradeChannelData data{out->samples[k].data(), sizeof(int16_t)};
    set->SetAnalogData(k, &data);
  }
  const bool complete = set->ReadSamples(0, total) == total;
  set->Release();
  return complete;
}

// One record of a binary DAT file with eight analog channels, read byte by byte.
struct DatRecord {
  uint32_t number;
  uint32_t timeUs;
  int16_t values[8];
};

inline std::vector<DatRecord> ReadDat(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<DatRecord> records;
  unsigned char raw[24];
  while (file.read(reinterpret_cast<char*>(raw), sizeof raw)) {
    DatRecord r{};
    r.number = raw[0] | raw[1] << 8 | raw[2] << 16 | static_cast<uint32_t>(raw[3]) << 24;
    r.timeUs = raw[4] | raw[5] << 8 | raw[6] << 16 | static_cast<uint32_t>(raw[7]) << 24;
    for (int k = 0; k < 8; ++k) r.values[k] = static_cast<int16_t>(raw[8 + 2 * k] | raw[9 + 2 * k] << 8);
    records.push_back(r);
  }
  return records;
}

}  // namespace wavetest
