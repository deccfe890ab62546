// The program folder of the channel tests: a copy of the shipped configuration with the
// real-time change test switched on at a change rate of 0.001.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "ce/text.h"
#include "temp_dir.h"

namespace {

void ReplaceInIni(const std::string& path, const std::string& from, const std::string& to) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::u16string wide;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    wide.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  std::string text = ce::ToUtf8(wide);
  const size_t at = text.find(from);
  if (at == std::string::npos) std::abort();
  text.replace(at, from.size(), to);
  const std::u16string changed = ce::ToUtf16(text);
  std::string out = "\xFF\xFE";
  for (char16_t c : changed) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
}

class ChannelProgramDir : public kxtest::ProgramDirEnvironment {
 public:
  ChannelProgramDir() : ProgramDirEnvironment("kxchannel-", KX_CONFIG_DIR) {}
  void SetUp() override {
    ProgramDirEnvironment::SetUp();
    const std::string ini = std::string(std::getenv("KX_PROGRAM_DIR")) + "/TKPQCfg.ini";
    ReplaceInIni(ini, "isOpenDataChange=0", "isOpenDataChange=1");
    ReplaceInIni(ini, "mDataChangerate=5.00", "mDataChangerate=0.001");
  }
};

[[maybe_unused]] ::testing::Environment* const g_ChannelProgramDirEnv =
    ::testing::AddGlobalTestEnvironment(new ChannelProgramDir);

}  // namespace
