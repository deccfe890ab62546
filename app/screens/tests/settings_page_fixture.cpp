#include "settings_page_fixture.h"

#include <deque>
#include <fstream>
#include <iterator>

#include "shell/box_ports.h"
#include "ce/text.h"
#include "gui/desktop.h"
#include "ui/msg_box.h"
#include "foundation/param_mgr.h"
#include "python_ini.h"
#include "screen_test_env.h"

namespace settingstest {

std::ostream& operator<<(std::ostream& out, const HubPost& post) {
  return out << "{" << post.id << " " << post.kind << " " << post.value << "}";
}

CHubRecorder::CHubRecorder() {
  for (int32_t id = 0; id <= MSGID_CT_N; ++id) CMessageHub::GetInstance().Register(id, this);
}

CHubRecorder::~CHubRecorder() {
  for (int32_t id = 0; id <= MSGID_CT_N; ++id) CMessageHub::GetInstance().Unregister(id, this);
}

void CHubRecorder::OnValueChanged(int32_t id, float value) {
  std::lock_guard lock(m_Mutex);
  m_Posts.push_back({id, 'V', value});
}

void CHubRecorder::OnMessage(int32_t id, int32_t param) {
  std::lock_guard lock(m_Mutex);
  m_Posts.push_back({id, 'N', float(param)});
}

std::vector<HubPost> CHubRecorder::Take() {
  std::lock_guard lock(m_Mutex);
  return std::exchange(m_Posts, {});
}

std::vector<int32_t> CHubRecorder::TakeMessages(int32_t id) {
  std::lock_guard lock(m_Mutex);
  std::vector<int32_t> params;
  std::erase_if(m_Posts, [&](const HubPost& post) {
    if (post.id != id || post.kind != 'N') return false;
    params.push_back(int32_t(post.value));
    return true;
  });
  return params;
}

int CRecordingDsp::SetWiring(uint32_t code) {
  std::lock_guard lock(m_Mutex);
  m_Codes.push_back(code);
  return 1;
}

void CRecordingDsp::ResendParam(const DspSysValues& values) {
  std::lock_guard lock(m_Mutex);
  m_Packets.push_back(values);
}

std::vector<uint32_t> CRecordingDsp::Codes() {
  std::lock_guard lock(m_Mutex);
  return m_Codes;
}

std::vector<DspSysValues> CRecordingDsp::Packets() {
  std::lock_guard lock(m_Mutex);
  return m_Packets;
}

void SettingsPageTest::SetUp() {
  PageTest::SetUp();
  CParamMgr* store = CParamMgr::GetInstance();
  store->GetSysParam(&m_Sys);
  store->GetFixParam(&m_Fix);
  store->GetAlarmParam(&m_Alarm);
  store->GetHarmCurLimit(&m_HarmCur);
  store->GetWireConnParam(&m_WireConn);
  store->GetDspParam(&m_DspParam);
  store->GetTouchWaveParam(&m_TouchWave);
  store->GetRelayWaveParam(&m_RelayWave);
  store->GetRelayParam(&m_Relay);
  StoreWiring(m_WireConn.Category, m_WireConn.SubConnectType);
  SetParamApplyPorts({&m_Dsp, nullptr, &m_Wiring});
  InstallBoxPorts(MainWnd());
  m_Hub.Take();
}

void SettingsPageTest::TearDown() {
  Desk().SetIdleHook(nullptr);
  RemoveBoxPorts();
  SetParamApplyPorts({});
  if (m_Writer) CIniFile::SetFileWriter(m_Writer);
  CParamMgr* store = CParamMgr::GetInstance();
  store->SetSysParam(m_Sys);
  store->SetFixParam(m_Fix);
  store->SetAlarmParam(m_Alarm);
  store->SetHarmCurLimit(m_HarmCur);
  store->SetWireConnParam(m_WireConn);
  store->SetDspParam(m_DspParam);
  store->SetTouchWaveParam(m_TouchWave);
  store->SetRelayWaveParam(m_RelayWave);
  store->SetRelayParam(m_Relay);
  CWireConnMgr::GetInstance()->Reset();
  PageTest::TearDown();
}

void SettingsPageTest::DoubleTap(gui::Point screen) {
  for (int i = 0; i < 2; ++i) {
    Desk().InjectTouch(screen, gui::TouchAction::Down);
    Desk().InjectTouch(screen, gui::TouchAction::Up);
  }
  Pump();
}

void SettingsPageTest::Answer(const std::string& typed) {
  if (m_Answers) {
    m_Answers->push_back(typed);
    return;
  }
  auto answers = std::make_shared<std::deque<std::string>>(1, typed);
  auto current = std::make_shared<std::pair<gui::WindowHandle, std::string>>();
  Desk().SetIdleHook([this, answers, current] {
    const auto& tops = Desk().TopLevels();
    gui::CWnd* top = tops.empty() ? nullptr : tops.back();
    if (auto* kb = dynamic_cast<CSoftKeybordDlg*>(top)) {
      if (kb->GetHandle() != current->first) {
        ++m_Keyboards;
        if (m_OnKeyboard) m_OnKeyboard();
        current->first = kb->GetHandle();
        current->second.clear();
        if (!answers->empty()) {
          current->second = answers->front();
          answers->pop_front();
        }
      }
      if (current->second.empty()) {
        kb->EndDialog(gui::IDCANCEL);
      } else {
        screentest::TapKeyboard(current->second.front());
        current->second.erase(0, 1);
      }
    } else if (auto* box = dynamic_cast<CPQMsgBox*>(top)) {
      m_BoxTexts.push_back(box->GetText());
      box->EndDialog(IDYES);
    }
    if (top) top->PostMessage(0);
  });
  m_Answers = answers;
}

void SettingsPageTest::RunScripted(CModalScript& script, const std::function<void()>& action) {
  script.Install([this] {
    Desk().InjectKey(KEY_BACK, true);
    Desk().InjectKey(KEY_BACK, false);
  });
  action();
  Pump();
  Desk().SetIdleHook(nullptr);
}

void SettingsPageTest::RefuseWrites() {
  CIniFile::FileWriter old = CIniFile::SetFileWriter([](const std::string&, const void*, size_t) { return false; });
  if (!m_Writer) m_Writer = old;
}

void SettingsPageTest::StoreWiring(int32_t category, int32_t subType) {
  CWireConnSetting(category, subType).Save();
  CWireConnMgr* manager = CWireConnMgr::GetInstance();
  manager->Reset();
  manager->InitMode(category, subType);
  manager->SetPorts({&m_Dsp, nullptr, nullptr});
  m_Hub.Take();
}

FIXPARAM SettingsPageTest::Fix() const {
  FIXPARAM p{};
  CParamMgr::GetInstance()->GetFixParam(&p);
  return p;
}

ALARM_PARAM SettingsPageTest::Alarm() const {
  ALARM_PARAM p{};
  CParamMgr::GetInstance()->GetAlarmParam(&p);
  return p;
}

HARMLIMIT SettingsPageTest::HarmCur() const {
  HARMLIMIT p{};
  CParamMgr::GetInstance()->GetHarmCurLimit(&p);
  return p;
}

std::string SettingsPageTest::IniValue(const std::string& section, const std::string& key) {
  return pythoncheck::ReadIniValue(screentest::ProgramDir() + "TKPQCfg.ini", section, key);
}

std::string SettingsPageTest::GroupValue(const std::string& key) {
  return pythoncheck::ReadIniValue(screentest::ProgramDir() + "settingroup.ini", "<active group>", key);
}

std::string SettingsPageTest::ConfigText() {
  std::ifstream in(screentest::ProgramDir() + "TKPQCfg.ini", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string wide;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)  // after the byte-order mark
    wide.push_back(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
  return ce::ToUtf8(wide);
}

void SettingsPageTest::SetConfig(const std::string& section, const std::string& key, const std::string& value) {
  ASSERT_TRUE(CParamMgr::GetInstance()->SetString(section, key, value));
}

}  // namespace settingstest
