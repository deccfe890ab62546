#include "screen_test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "gui/gdi.h"

namespace screentest {

namespace fs = std::filesystem;

namespace {

constexpr const char* kShippedFiles[] = {"TKPQCfg.ini", "settingroup.ini", "device.icd", "loop.out"};
// The time server of the shipped configuration, and a loopback address where nothing listens.
constexpr char kShippedTimeServer[] = "SERVERIPADDRESS=192.168.1.1";
constexpr char kTestTimeServer[] = "SERVERIPADDRESS=127.0.0.9";

// An ASCII text as the UTF-16LE bytes of the configuration files.
std::string Utf16Bytes(std::string_view ascii) {
  std::string bytes;
  for (char c : ascii) bytes += {c, '\0'};
  return bytes;
}

// Points the time server of TKPQCfg.ini at kTestTimeServer: no test reaches the network.
void UseTestTimeServer(const std::string& config) {
  std::ifstream in(config, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string shipped = Utf16Bytes(kShippedTimeServer);
  const size_t at = text.find(shipped);
  ASSERT_NE(at, std::string::npos) << config << " names no time server";
  text.replace(at, shipped.size(), Utf16Bytes(kTestTimeServer));
  std::ofstream(config, std::ios::binary | std::ios::trunc) << text;
}

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/kx-screens-prog-XXXXXX";
    const char* dir = mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    programDir = std::string(dir) + "/";
    // res/ holds a link to each entry of the built res folder: a test may replace one of them.
    fs::create_directory(programDir + "res");
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(KX_SCREENS_APP_DIR) / "res"))
      fs::create_symlink(entry.path(), programDir + "res/" + entry.path().filename().string());
    fs::copy_file(fs::path(KX_SCREENS_APP_DIR) / "digifaw.ttf", programDir + "digifaw.ttf");
    gui::AddFontFile(programDir + "digifaw.ttf");  // as the main program does at start-up
    setenv("KX_PROGRAM_DIR", programDir.c_str(), 1);
    setenv("KX_SAMPLE_PACE", "fast", 1);
    for (const char* name : kShippedFiles) fs::copy_file(fs::path(KX_SCREENS_CONFIG_DIR) / name, programDir + name);
    UseTestTimeServer(programDir + "TKPQCfg.ini");
    // No protocol channel: the screens do not need one (protocol.ini is UTF-16).
    std::ofstream ini(programDir + "protocol.ini", std::ios::binary);
    ini << "\xFF\xFE";
    for (char c : std::string("[protocol]\r\nIEC61850=0\r\n")) ini << c << '\0';
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(programDir, ec);
  }
  std::string programDir;
};

Environment* const g_Env = static_cast<Environment*>(::testing::AddGlobalTestEnvironment(new Environment));

}  // namespace

const std::string& ProgramDir() { return g_Env->programDir; }

void MapNoSerialPorts(const std::string& deviceDir) {
  std::ofstream ini(deviceDir + "serial.ini", std::ios::trunc);
  for (int port = 1; port <= 9; ++port) ini << "COM" << port << "=" << deviceDir << "no-serial-port\n";
}

}  // namespace screentest
