// Writes small COMTRADE sets (CFG, DAT, optional INF) into a temporary folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "temp_folder.h"

class ComtradeSetDir {
 public:
  std::string Write(const std::string& name, const std::string& cfg, const std::string& dat) {
    const std::string base = m_Dir.Path() + name;
    Put(base + ".CFG", cfg);
    Put(base + ".DAT", dat);
    return base;
  }
  static void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  const std::string& Path() const { return m_Dir.Path(); }

  // Event-set CFG (Ua..Ic, a = 0.5, b = 1) of the first `channels` of six with the given rate
  // lines.
  static std::string EventCfg(const std::string& rates, const std::string& type, int channels = 6) {
    const std::string n = std::to_string(channels);
    std::string cfg = "ST,DEV,1999\r\n" + n + "," + n + "A,0D\r\n";
    const char* ids[6] = {"Ua", "Ub", "Uc", "Ia", "Ib", "Ic"};
    for (int c = 0; c < channels; ++c) {
      cfg += std::to_string(c + 1) + "," + ids[c] + ",,,V,0.5,1,0,-32768,32767,1,1,P\r\n";
    }
    return cfg + "50\r\n" + rates + "05/03/2024,07:08:09.045000\r\n05/03/2024,07:08:09.545000\r\n" + type + "\r\n1\r\n";
  }

  // BINARY records of sample numbers 1..n: channel c of sample i holds i * 10 + c; its time
  // stamp is stamps[i - 1] (0 without stamps).
  static std::string BinaryDat(int n, int analog, const std::vector<uint16_t>& status = {},
                               const std::vector<uint32_t>& stamps = {}) {
    std::string dat;
    auto put16 = [&](uint16_t v) {
      dat += static_cast<char>(v & 0xff);
      dat += static_cast<char>(v >> 8);
    };
    for (int i = 1; i <= n; ++i) {
      const uint32_t stamp = stamps.empty() ? 0 : stamps[static_cast<size_t>(i - 1)];
      put16(static_cast<uint16_t>(i));
      put16(0);
      put16(static_cast<uint16_t>(stamp));
      put16(static_cast<uint16_t>(stamp >> 16));
      for (int c = 0; c < analog; ++c) put16(static_cast<uint16_t>(i * 10 + c));
      for (uint16_t w : status) put16(w);
    }
    return dat;
  }

 private:
  TempFolder m_Dir{"kxcomtrade"};
};

// Sets written by make_comtrade_sets.py: channels Ua, Ub with a = 0.5, b = 1 and raw value
// 100 n + c for channel c of sample n, unless the set breaks a rule.
class ComtradeFixtureSets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_Dir = new TempFolder("kxsets");
    const std::string command = std::string("/usr/bin/python3 ") + COMTRADE_SET_MAKER + " '" + s_Dir->Path() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void TearDownTestSuite() { delete s_Dir; }
  static std::string Base(const char* name) { return s_Dir->Path() + name; }
  static float Value(int sample, int channel) { return 0.5f * static_cast<float>(100 * sample + channel) + 1.0f; }
  static inline TempFolder* s_Dir = nullptr;
};
