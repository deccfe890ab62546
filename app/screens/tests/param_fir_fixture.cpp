#include "param_fir_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "config_test_util.h"
#include "key_event.h"
#include "param_mgr.h"

namespace paramfirtest {

namespace fs = std::filesystem;

namespace {

// The program directory: the shipped configuration, the time server moved to a loopback address
// where nothing listens, and the built pictures.
class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/kx-paramfir-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = std::string(pattern) + "/";
    kxtest::CopyShippedConfig(dir);
    std::string config = kxtest::ReadIniText(dir + "TKPQCfg.ini");
    const std::string shipped = "SERVERIPADDRESS=192.168.1.1";
    const size_t at = config.find(shipped);
    ASSERT_NE(at, std::string::npos);
    config.replace(at, shipped.size(), "SERVERIPADDRESS=127.0.0.9");
    kxtest::WriteIniText(dir + "TKPQCfg.ini", config);
    fs::create_directory_symlink(fs::path(KX_SCREENS_PROGRAM_DIR) / "res", dir + "res");
    setenv("KX_PROGRAM_DIR", dir.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string dir;
};

Environment* const g_Env = static_cast<Environment*>(::testing::AddGlobalTestEnvironment(new Environment));

}  // namespace

const std::string& ProgramDir() { return g_Env->dir; }

std::string ReadConfigText() { return kxtest::ReadIniText(ProgramDir() + "TKPQCfg.ini"); }

void SetConfig(const std::string& section, const std::string& key, const std::string& value) {
  ASSERT_TRUE(CParamMgr::GetInstance()->SetString(section, key, value));
}

CHubRecorder::CHubRecorder(std::vector<int32_t> ids) : m_Ids(std::move(ids)) {
  for (int32_t id : m_Ids) CMessageHub::GetInstance().Register(id, this);
}

CHubRecorder::~CHubRecorder() {
  for (int32_t id : m_Ids) CMessageHub::GetInstance().Unregister(id, this);
}

void ParamFirTest::SetUp() {
  GuiTest::SetUp();
  ce::SetDebugSink([this](std::string_view text) {
    std::lock_guard lock(m_DebugMutex);
    m_Debug.emplace_back(text);
  });
  m_Device = std::make_unique<TempDeviceDir>();
  // No serial port is mapped: a GPS synchronisation fails at once.
  std::ofstream(m_Device->Path() + "serial.ini", std::ios::trunc);
  ASSERT_TRUE(m_Main.CreateWindow(nullptr, {0, 0, 640, 480}, gui::WS_VISIBLE, 0));
  Desk().SetMainWindow(&m_Main);
  g_PasswordAuthen.SetKeyboard(&m_Login);
}

void ParamFirTest::TearDown() {
  Desk().SetIdleHook(nullptr);
  ClosePage();
  g_PasswordAuthen.SetKeyboard(nullptr);
  Desk().SetMainWindow(nullptr);
  m_Main.DestroyWindow();
  ce::SetDebugSink(nullptr);
  m_Device.reset();
  GuiTest::TearDown();
}

void ParamFirTest::OpenPage(bool adapters) {
  if (adapters) {
    kxtest::InstallAdapter(kLan1);
    kxtest::InstallAdapter(kLan2);
  }
  m_Page = std::make_unique<CParamFirDlg>();
  ASSERT_TRUE(m_Page->Create(false));
  m_Page->MoveWindow({0, 0, 525, 480});
  m_Page->Init(m_Main.GetHandle());
  m_Page->ShowWindow(true);
  Pump();
}

void ParamFirTest::ClosePage() {
  if (!m_Page) return;
  m_Page->DestroyWindow();
  m_Page.reset();
}

void ParamFirTest::Keys(const std::string& keys) {
  for (char k : keys) {
    switch (k) {
      case 'u': m_Page->OnKeyUp(); break;
      case 'd': m_Page->OnKeyDown(); break;
      case 'l': m_Page->OnKeyLeft(); break;
      case 'r': m_Page->OnKeyRight(); break;
      case 'o': m_Page->OnKeyOk(); break;
      case 'c': m_Page->OnKeyCancel(); break;
      default: FAIL() << "key " << k;
    }
    Pump();
  }
}

std::string ParamFirTest::EditText(int id) {
  std::string text;
  Edit(id).GetText(&text);
  return text;
}

const gui::CBitmap& ParamFirTest::Screen() {
  Pump();
  return Desk().Frame();
}

std::vector<std::string> ParamFirTest::TakeDebug() {
  std::lock_guard lock(m_DebugMutex);
  return std::exchange(m_Debug, {});
}

void ParamFirTest::RunScripted(settingstest::CModalScript& script, const std::function<void()>& action) {
  script.Install([this] {
    Desk().InjectKey(KEY_BACK, true);
    Desk().InjectKey(KEY_BACK, false);
  });
  action();
  Pump();
  Desk().SetIdleHook(nullptr);
}

}  // namespace paramfirtest
