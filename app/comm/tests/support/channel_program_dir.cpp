// The program folder of the channel tests: a copy of the shipped configuration with the
// real-time change test switched on at a change rate of 0.001.
#include "config_test_util.h"
#include "program_dir.h"

namespace {

[[maybe_unused]] const auto* const g_ChannelProgramDir = kxtest::AddProgramDir("kxchannel-", [](const auto& dir) {
  dir.Copy(KX_CONFIG_DIR);
  ASSERT_TRUE(kxtest::ReplaceInIniText(dir / "TKPQCfg.ini", "isOpenDataChange=0", "isOpenDataChange=1"));
  ASSERT_TRUE(kxtest::ReplaceInIniText(dir / "TKPQCfg.ini", "mDataChangerate=5.00", "mDataChangerate=0.001"));
});

}  // namespace
