#include "shell_test_env.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "board/panel.h"
#include "ce/debug.h"
#include "config_test_util.h"
#include "foundation/param_mgr.h"
#include "offline_setup.h"
#include "program_dir.h"
#include "temp_device_dir.h"

namespace shelltest {

namespace fs = std::filesystem;

namespace {

const kxtest::ProgramDirEnvironment* const g_ProgramDir =
    kxtest::AddProgramDir("kx-shell-prog-", [](const kxtest::ScopedProgramDir& dir) {
      dir.Copy(KX_CONFIG_DIR, {"TKPQCfg.ini", "settingroup.ini", "device.icd", "protocol.ini", "loop.out"});
      ASSERT_TRUE(kxoffline::UseNoTimeServer(dir / "TKPQCfg.ini"))
          << "the shipped configuration names another time server";
      fs::create_directory_symlink(fs::path(KX_BUILT_PROGRAM_DIR) / "res", dir / "res");
      fs::copy_file(fs::path(KX_BUILT_PROGRAM_DIR) / "digifaw.ttf", dir / "digifaw.ttf");
      setenv("KX_SAMPLE_PACE", "fast", 1);
    });

class DeviceEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    device.emplace();
    device->StorageCard();
    fs::copy_file(fs::path(KX_CONFIG_DIR) / "scenario.ini", device->Path() + "scenario.ini");
    // No serial port unless a test maps its own.
    kxoffline::MapNoSerialPorts(device->Path());
    // The registry names the storage card's folder, as the run command lays it out.
    std::ofstream(device->Path() + "registry.ini")
        << "[System\\StorageManager\\Profiles\\SDMemory]\nFolder=sz:Storage Card\n";
  }
  void TearDown() override { device.reset(); }
  std::optional<TempDeviceDir> device;
};

DeviceEnvironment* const g_Device =
    static_cast<DeviceEnvironment*>(::testing::AddGlobalTestEnvironment(new DeviceEnvironment));

}  // namespace

const std::string& ProgramDir() { return g_ProgramDir->Path(); }
const std::string& DeviceDir() { return g_Device->device->Path(); }

void WriteProtocolIni(const std::string& text) {
  const std::string path = ProgramDir() + "protocol.ini";
  std::error_code ec;
  fs::remove(path, ec);
  if (!text.empty()) kxtest::WriteIniText(path, text);
}

// A library the process may have loaded is replaced, never rewritten in place: its mapping
// keeps the old file.
void InstallLibrary(const fs::path& from, const std::string& name) {
  const std::string path = ProgramDir() + name;
  std::error_code ec;
  fs::copy_file(from, path + ".new", fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(path + ".new", path, ec);
  ASSERT_FALSE(ec) << name << ": " << ec.message();
}

void InstallFakeProtocolLibrary() { InstallLibrary(FAKE_PLUGIN_PATH, "Velkor.so"); }

void SetModbusEnabled(bool enabled) {
  ASSERT_NO_FATAL_FAILURE(InstallLibrary(fs::path(KX_BUILT_PROGRAM_DIR) / "Pellan.so", "Pellan.so"));
  CParamMgr* params = CParamMgr::GetInstance();
  ASSERT_NE(params, nullptr);
  MODBUSPARAM modbus{};
  params->GetModbusParam(&modbus);
  modbus.Enable = enabled ? 1 : 0;
  ASSERT_EQ(params->SetModbusParam(modbus), 1);
}

void ShellTest::SetUp() {
  GuiTest::SetUp();
  // The records of earlier tests go: each test finds the storage card as a fresh start does.
  std::error_code ec;
  fs::remove_all(DeviceDir() + "Storage Card/export", ec);
  ASSERT_FALSE(ec) << ec.message();
  m_SystemLogStart = WholeSystemLog().size();
  // No protocol channel unless the test asks for one.
  WriteProtocolIni("[protocol]\r\nIEC61850=0\r\n");
  ce::SetDebugSink([this](std::string_view text) {
    std::lock_guard lock(m_DebugMutex);
    m_Debug.emplace_back(text);
  });
}

void ShellTest::TearDown() {
  ce::SetDebugSink(nullptr);
  GuiTest::TearDown();
}

std::vector<std::string> ShellTest::TakeDebug() {
  std::lock_guard lock(m_DebugMutex);
  std::vector<std::string> lines;
  lines.swap(m_Debug);
  return lines;
}

std::vector<std::string> ShellTest::TakeDebug(const std::string& part) {
  std::vector<std::string> lines = TakeDebug();
  std::erase_if(lines, [&](const std::string& line) { return line.find(part) == std::string::npos; });
  return lines;
}

std::string ShellTest::SystemLog() const {
  const std::string log = WholeSystemLog();
  return log.substr(std::min(m_SystemLogStart, log.size()));
}

std::string ShellTest::WholeSystemLog() {
  std::ifstream in(DeviceDir() + "Storage Card/PQsysLog.log", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace shelltest
