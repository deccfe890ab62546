// A storage card for the PQDIF writer's tests, statistics results with recognisable values,
// the debug output and the system log as they were written.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "ce/debug.h"
#include "ce/text.h"
#include "foundation/sys_log.h"
#include "pqdif_summary.h"
#include "recording/sts_to_pqdif.h"
#include "temp_device_dir.h"

class PqdifExportTest : public ::testing::Test {
 protected:
  PqdifExportTest() : m_Card(m_Device.StorageCard()), m_Folder(m_Card + "out/") {
    CSysLog::ReleaseInstance();  // the system log on this test's card
    std::filesystem::create_directories(m_Folder);
    ce::SetDebugSink([this](std::string_view text) {
      std::lock_guard lock(m_DebugMutex);
      m_Debug.append(text);
    });
  }
  ~PqdifExportTest() override {
    ce::SetDebugSink(nullptr);
    CSysLog::ReleaseInstance();
  }

  // Result k at `time`: every value of word w is k * 10000 + w, plus 0.25 for the minimum,
  // 0.5 for the average, 0.75 for the maximum and 0 for the 95 % value.
  static std::unique_ptr<StsRecord> Result(const SYSTEMTIME& time, int k) {
    auto r = std::make_unique<StsRecord>();
    r->time = time;
    for (int w = 0; w < kStsValues; ++w) {
      const float base = static_cast<float>(k * 10000 + w);
      r->minimum[w] = base + 0.25f;
      r->average[w] = base + 0.5f;
      r->maximum[w] = base + 0.75f;
      r->p95[w] = base;
    }
    return r;
  }
  static SYSTEMTIME At(int day, int hour, int minute, int second = 0) {
    return SYSTEMTIME{2026,
                      12,
                      0,
                      static_cast<uint16_t>(day),
                      static_cast<uint16_t>(hour),
                      static_cast<uint16_t>(minute),
                      static_cast<uint16_t>(second),
                      0};
  }
  PqdifSummary Read(const std::string& path) { return ReadPqdif(path, m_Device.Path() + "reader.txt"); }
  bool Exists(const std::string& path) const { return std::filesystem::exists(path); }
  std::string Debug() {
    std::lock_guard lock(m_DebugMutex);
    return m_Debug;
  }
  // The system log of this test (its lines are GBK), with `text` given in UTF-8.
  ::testing::AssertionResult Logged(const std::string& text) const {
    std::ifstream in(m_Card + "PQsysLog.log", std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(in), {}};
    std::string gbk;
    if (ce::Utf8ToGbk(text, &gbk) && log.find(gbk) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not in the log:\n" << log;
  }

  TempDeviceDir m_Device;
  std::string m_Card;
  std::string m_Folder;
  std::mutex m_DebugMutex;
  std::string m_Debug;
};
