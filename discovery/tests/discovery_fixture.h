// Test support: a program folder of our own ($KX_PROGRAM_DIR) holding disconfig.ini, a fixed
// adapter list in place of the machine's, and the debug output captured.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "adapter_list.h"
#include "ce/debug.h"
#include "ce/text.h"
#include "program_dir.h"

// The adapters BuildAdapterList sees while a DiscoveryFixture runs.
inline std::vector<AdapterAddress>& FixedAdapters() {
  static std::vector<AdapterAddress> adapters;
  return adapters;
}

class DiscoveryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FixedAdapters() = {{"192.168.1.10", "255.255.255.0", "192.168.1.1"}};
    m_PreviousSource = SetAdapterSource([] { return FixedAdapters(); });
    m_PreviousSink = ce::SetDebugSink([this](std::string_view text) { m_Debug += text; });
  }
  void TearDown() override {
    ce::SetDebugSink(m_PreviousSink);
    SetAdapterSource(m_PreviousSource);
  }

  // Writes a file of the program folder as GBK text (UTF-8 given).
  void WriteGbk(const std::string& name, const std::string& utf8) {
    std::string gbk;
    ASSERT_TRUE(ce::Utf8ToGbk(utf8, &gbk));
    WriteBytes(name, gbk);
  }
  // Writes a file of the program folder as UTF-16LE with its byte-order mark.
  void WriteUtf16(const std::string& name, const std::string& utf8) {
    std::u16string text = ce::ToUtf16(utf8);
    std::string bytes = "\xFF\xFE";
    for (char16_t u : text) {
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
    WriteBytes(name, bytes);
  }
  void WriteBytes(const std::string& name, const std::string& bytes) {
    std::ofstream(m_Dir + name, std::ios::binary | std::ios::trunc) << bytes;
  }
  // disconfig.ini from (cfgType, cfgValue) items 1..n.
  void WriteDisconfig(const std::vector<std::pair<std::string, std::string>>& items) {
    std::string text = "[Config Item0]\r\ncfgCount=" + std::to_string(items.size()) + "\r\n";
    for (size_t i = 0; i < items.size(); ++i)
      text += "[Config Item" + std::to_string(i + 1) + "]\r\ncfgType=" + items[i].first +
              "\r\ncfgValue=" + items[i].second + "\r\n";
    WriteGbk("disconfig.ini", text);
  }

  const kxtest::ScopedProgramDir m_ProgramDir{"kx-discovery-"};
  const std::string& m_Dir = m_ProgramDir.Path();
  std::string m_Debug;

 private:
  AdapterSource m_PreviousSource = nullptr;
  ce::DebugSink m_PreviousSink;
};
