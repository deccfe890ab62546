#include "test_program_dir.h"

#include "program_dir.h"

namespace {

const kxtest::ProgramDirEnvironment* const g_ProgramDir = kxtest::AddProgramDir("kx-dsp-prog-", [](const auto& dir) {
  dir.Copy(KX_CONFIG_DIR, {"TKPQCfg.ini", "settingroup.ini", "device.icd", "protocol.ini", "loop.out"});
});

}  // namespace

const std::string& TestProgramDir() { return g_ProgramDir->Path(); }
