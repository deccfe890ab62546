// Helpers shared by the Orvex tests: a temporary folder and whole-file access.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "comtrade.h"
#include "temp_folder.h"

inline std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct ComtradeDeleter {
  void operator()(IComtrade* c) const {
    c->Release();
    delete c;
  }
};
using ComtradePtr = std::unique_ptr<IComtrade, ComtradeDeleter>;

// A new object after Init(null, 1 MiB).
inline ComtradePtr MakeComtrade() {
  ComtradePtr c(IComtrade::CreateObject());
  EXPECT_TRUE(c);
  EXPECT_EQ(c->Init(nullptr, 1048576), 1);
  return c;
}

inline SYSTEMTIME MakeTime(int year, int month, int day, int hour, int minute, int second, int ms) {
  return SYSTEMTIME{static_cast<uint16_t>(year),   static_cast<uint16_t>(month), 0,
                    static_cast<uint16_t>(day),    static_cast<uint16_t>(hour),  static_cast<uint16_t>(minute),
                    static_cast<uint16_t>(second), static_cast<uint16_t>(ms)};
}

// Analog channel as the voltage-event writer declares it.
inline ComtradeAnalogChannel MakeAnalog(int index, const char* id, const char* phase, const char* unit, float a) {
  ComtradeAnalogChannel c;
  c.index = index;
  c.channelId = id;
  c.phase = phase;
  c.unit = unit;
  c.a = a;
  c.min = -32767;
  c.max = 32767;
  c.primary = 1.0f;
  c.secondary = 1.0f;
  return c;
}

// Header of a six-channel voltage event: Ua, Ub, Uc (a = 20 x 1 / 65536 x 100) and Ia, Ib, Ic
// (a = 20 x 1 / 65536 x 5), 5 March 2010 14:07:09.250, trigger 100 ms later.
inline void SetVoltageEventHeader(IComtrade* c) {
  c->SetStationName("Substation 1");
  c->SetRecDevId("KX420");
  c->SetRevisionYear(1999);
  c->SetLineFrequency(50.0f);
  c->SetFileType(0);
  c->SetTimeMultiplier(1.0f);
  c->SetChannelCount(6, 0);
  const char* ids[] = {"Ua", "Ub", "Uc", "Ia", "Ib", "Ic"};
  const char* phases[] = {"A", "B", "C", "A", "B", "C"};
  for (int i = 0; i < 6; ++i) {
    const ComtradeAnalogChannel ch =
        MakeAnalog(i + 1, ids[i], phases[i], i < 3 ? "V" : "A", i < 3 ? 20.0f / 65536 * 100 : 20.0f / 65536 * 5);
    EXPECT_EQ(c->SetAnalogChannel(i, &ch), 1);
  }
  const SYSTEMTIME start = MakeTime(2010, 3, 5, 14, 7, 9, 250);
  const SYSTEMTIME trigger = MakeTime(2010, 3, 5, 14, 7, 9, 350);
  c->SetStartTime(&start);
  c->SetTriggerTime(&trigger);
}

// Per-channel sample arrays, channel after channel, referenced with stride 2.
struct AnalogSamples {
  std::vector<std::vector<int16_t>> channels;

  AnalogSamples(int channelCount, int count)
      : channels(static_cast<size_t>(channelCount), std::vector<int16_t>(static_cast<size_t>(count))) {
    for (int ch = 0; ch < channelCount; ++ch) {
      for (int k = 0; k < count; ++k)
        channels[ch][k] = static_cast<int16_t>((ch + 1) * 1000 - k * 7 * (ch % 2 ? 1 : -1));
    }
  }
  void Attach(IComtrade* c) {
    for (size_t ch = 0; ch < channels.size(); ++ch) {
      ComtradeChannelData d{channels[ch].data(), 2};
      EXPECT_EQ(c->SetAnalogData(static_cast<int32_t>(ch), &d), 1);
    }
  }
};
