#include "shell_test_env.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "board/panel.h"
#include "ce/debug.h"
#include "ce/ipc.h"
#include "offline_setup.h"
#include "temp_device_dir.h"

namespace shelltest {

namespace fs = std::filesystem;

namespace {

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/kx-shell-prog-XXXXXX";
    const char* dir = mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    programDir = std::string(dir) + "/";
    for (const char* name : {"TKPQCfg.ini", "settingroup.ini", "device.icd", "protocol.ini", "loop.out"})
      fs::copy_file(fs::path(KX_CONFIG_DIR) / name, programDir + name);
    ASSERT_TRUE(kxoffline::UseNoTimeServer(programDir + "TKPQCfg.ini")) << "the shipped configuration names another time server";
    fs::create_directory_symlink(fs::path(KX_BUILT_PROGRAM_DIR) / "res", programDir + "res");
    fs::copy_file(fs::path(KX_BUILT_PROGRAM_DIR) / "digifaw.ttf", programDir + "digifaw.ttf");
    setenv("KX_PROGRAM_DIR", programDir.c_str(), 1);
    // No protocol channel unless a test asks for one.
    WriteProtocolIni("[protocol]\r\nIEC61850=0\r\n");
    setenv("KX_SAMPLE_PACE", "fast", 1);
    device = std::make_unique<TempDeviceDir>();
    device->StorageCard();
    fs::copy_file(fs::path(KX_CONFIG_DIR) / "scenario.ini", device->Path() + "scenario.ini");
    // No serial port unless a test maps its own.
    kxoffline::MapNoSerialPorts(device->Path());
    // The registry names the storage card's folder, as the run command lays it out.
    std::ofstream(device->Path() + "registry.ini") << "[System\\StorageManager\\Profiles\\SDMemory]\nFolder=sz:Storage Card\n";
  }
  void TearDown() override {
    // The heartbeat queue outlives its writer when no watchdog reads it.
    ce::MessageQueue::RemoveStale("MsgQueueTest");
    device.reset();
    std::error_code ec;
    fs::remove_all(programDir, ec);
  }
  std::string programDir;
  std::unique_ptr<TempDeviceDir> device;
};

Environment* const g_Env = static_cast<Environment*>(::testing::AddGlobalTestEnvironment(new Environment));

std::string ToUtf16File(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) bytes += {c, '\0'};
  return bytes;
}

}  // namespace

const std::string& ProgramDir() { return g_Env->programDir; }
const std::string& DeviceDir() { return g_Env->device->Path(); }

void WriteProtocolIni(const std::string& text) {
  const std::string path = ProgramDir() + "protocol.ini";
  std::error_code ec;
  fs::remove(path, ec);
  if (text.empty()) return;
  std::ofstream(path, std::ios::binary) << ToUtf16File(text);
}

void InstallFakeProtocolLibrary() {
  std::error_code ec;
  fs::copy_file(FAKE_PLUGIN_PATH, ProgramDir() + "Velkor.so", fs::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
}

void EnableModbus() {
  std::error_code ec;
  fs::copy_file(fs::path(KX_BUILT_PROGRAM_DIR) / "Pellan.so", ProgramDir() + "Pellan.so",
                fs::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
  const std::string path = ProgramDir() + "TKPQCfg.ini";
  std::ifstream in(path, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  const std::string from = ToUtf16File("[ModbusConfig]\r\nEnable=0").substr(2);
  const size_t at = bytes.find(from);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, from.size(), ToUtf16File("[ModbusConfig]\r\nEnable=1").substr(2));
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void ShellTest::SetUp() {
  GuiTest::SetUp();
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

std::string ShellTest::SystemLog() {
  std::ifstream in(DeviceDir() + "Storage Card/PQsysLog.log", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace shelltest
