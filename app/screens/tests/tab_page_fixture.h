// A settings page as the shell runs it, for one test: headless desktop on the test clock, a main
// window, the shipped configuration in the program directory, a fresh device folder, and the
// settings password answered by a scripted keyboard.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "gui/desktop.h"
#include "gui_fixture.h"
#include "conversions.h"
#include "param_mgr.h"
#include "password_authen.h"
#include "temp_device_dir.h"
#include "temp_folder.h"

namespace tabpage {

// The program directory: the shipped configuration and the build's pictures. Set before the
// first use of the program directory, which stays fixed afterwards.
class ProgramDirEnvironment : public ::testing::Environment {
 public:
  ProgramDirEnvironment() : m_Dir(MakeTempFolder("kxsettings-")) {
    std::filesystem::copy(KX_SHIPPED_CONFIG, m_Dir, std::filesystem::copy_options::recursive);
    std::filesystem::create_directory_symlink(std::string(KX_BUILD_APP_DIR) + "res", m_Dir + "res");
    setenv("KX_PROGRAM_DIR", m_Dir.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(m_Dir); }

 private:
  std::string m_Dir;
};

inline const bool kProgramDirSet = (::testing::AddGlobalTestEnvironment(new ProgramDirEnvironment), true);

// The ASCII characters of a UTF-16LE file (the keys and values of TKPQCfg.ini are ASCII).
inline std::string ReadUtf16Ascii(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    if (bytes[i + 1] == 0 && uint8_t(bytes[i]) < 0x80) text += bytes[i];
  return text;
}

inline std::string ConfigText() { return ReadUtf16Ascii(GetProgramDirectory() + "TKPQCfg.ini"); }

// Answers every password prompt with `result` and counts the prompts.
class CScriptedKeyboard : public ISoftKeyboard {
 public:
  int RunModal(const SoftKeyboardSetup&) override {
    ++prompts;
    return result;
  }
  int result = kIdOk;
  int prompts = 0;
};

// A main window filling the screen and the page created on it as the data center does: from its
// template, hidden, moved to (0, 0) with 525 x 480 pixels, then initialised with the main window
// and shown.
template <class Page>
class PageTest : public gui::test::GuiTest {
 protected:
  void SetUp() override {
    gui::test::GuiTest::SetUp();
    ASSERT_NE(CParamMgr::GetInstance(), nullptr);
    ASSERT_TRUE(m_Main.CreateWindow(nullptr, {0, 0, gui::kScreenWidth, gui::kScreenHeight}, gui::WS_VISIBLE, 0));
    Desk().SetMainWindow(&m_Main);
    g_PasswordAuthen.SetKeyboard(&m_Keyboard);
  }
  void TearDown() override {
    g_PasswordAuthen.SetKeyboard(nullptr);
    if (m_Page && m_Page->IsWindow()) m_Page->DestroyWindow();
    m_Page.reset();
    m_Main.DestroyWindow();
    gui::test::GuiTest::TearDown();
  }
  void OpenPage() {
    m_Page = std::make_unique<Page>();
    ASSERT_TRUE(m_Page->Create(false));
    m_Page->MoveWindow({0, 0, 525, 480});
    m_Page->Init(m_Main.GetHandle());
    m_Page->ShowWindow(true);
    Pump();
  }
  // Keys as the main window hands them over: L, R, U, D, O (OK), C (cancel); each is handled
  // before the next.
  void Keys(const std::string& keys) {
    for (char k : keys) {
      switch (k) {
        case 'L': m_Page->OnKeyLeft(); break;
        case 'R': m_Page->OnKeyRight(); break;
        case 'U': m_Page->OnKeyUp(); break;
        case 'D': m_Page->OnKeyDown(); break;
        case 'O': m_Page->OnKeyOk(); break;
        case 'C': m_Page->OnKeyCancel(); break;
        default: FAIL() << "key " << k;
      }
      Pump();
    }
  }
  // The control inside the focus frame.
  int FocusedId() {
    const gui::Rect r = m_Page->GetFocusRect();
    for (gui::CWnd* child : m_Page->GetChildren())
      if (child->IsShown() && child->GetRectInParent() == r) return child->GetDlgCtrlID();
    return -1;
  }
  // The page's control `id`.
  gui::CWnd* Item(int id) const { return m_Page->GetDlgItem(id); }
  // Runs the UI loop until `done` holds (what other threads post is handled meanwhile), at most
  // ten seconds; the result of `done`.
  bool RunUntil(const std::function<bool()>& done) {
    Pump();
    if (done()) return true;
    std::mutex mutex;
    std::condition_variable finished;
    bool over = false, expired = false;
    std::thread guard([&] {
      std::unique_lock lock(mutex);
      if (!finished.wait_for(lock, std::chrono::seconds(10), [&] { return over; })) {
        expired = true;
        m_Main.PostMessage(gui::WM_USER);  // wakes the loop
      }
    });
    Desk().RunUntil([&] {
      std::lock_guard lock(mutex);
      return expired || done();
    });
    {
      std::lock_guard lock(mutex);
      over = true;
    }
    finished.notify_all();
    guard.join();
    Pump();
    return done();
  }
  // The screen as it stands after everything queued was handled.
  const gui::CBitmap& Screen() {
    Pump();
    return Desk().Frame();
  }

  TempDeviceDir m_Device;
  gui::CWnd m_Main;
  CScriptedKeyboard m_Keyboard;
  std::unique_ptr<Page> m_Page;
};

}  // namespace tabpage
