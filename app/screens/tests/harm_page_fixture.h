// The harmonic page headless on the test clock, as the data center makes it: a program
// directory with the shipped configuration and pictures, a main window, the page from template
// 130 at (0, 0) with 525 x 480 pixels, fed a record whose every word holds its own position.
// Keys are delivered as the main window delivers them (the page's key operations), notices as
// the data center posts them.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/text_record.h"
#include "gui_fixture.h"
#include "harm_analy.h"
#include "measure_record.h"
#include "param_mgr.h"
#include "temp_device_dir.h"
#include "ui4_test_support.h"
#include "unit_scale.h"
#include "wire_conn_mgr.h"

namespace harmtest {

namespace fs = std::filesystem;

// Program directory (configuration, res/ as links to the built pictures) and device folder,
// fixed for the test process.
class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/kx-harm-prog-XXXXXX";
    const char* dir = mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    programDir = std::string(dir) + "/";
    for (const char* name : {"TKPQCfg.ini", "settingroup.ini", "device.icd", "protocol.ini", "loop.out"})
      fs::copy_file(fs::path(KX_CONFIG_DIR) / name, programDir + name);
    fs::create_directory(programDir + "res");
    for (const auto& entry : fs::directory_iterator(fs::path(KX_BUILT_PROGRAM_DIR) / "res"))
      if (entry.is_regular_file() || entry.is_directory())
        fs::create_symlink(entry.path(), fs::path(programDir + "res") / entry.path().filename());
    setenv("KX_PROGRAM_DIR", programDir.c_str(), 1);
    device = std::make_unique<TempDeviceDir>();
  }
  void TearDown() override {
    device.reset();
    std::error_code ec;
    fs::remove_all(programDir, ec);
  }
  std::string programDir;
  std::unique_ptr<TempDeviceDir> device;
};

inline Environment* const g_Env = static_cast<Environment*>(::testing::AddGlobalTestEnvironment(new Environment));

// The main window: logs the touches that reach the page's controls (screen points).
class CSpyMain : public gui::CWnd {
 public:
  bool PreTranslateMessage(gui::Msg& msg) override {
    if (!log || (msg.message != gui::WM_LBUTTONDOWN && msg.message != gui::WM_LBUTTONUP)) return false;
    gui::CWnd* target = gui::CWnd::FromHandle(msg.hwnd);
    gui::Point p{int(msg.lParam & 0xFFFF), int((msg.lParam >> 16) & 0xFFFF)};
    if (target) p = target->ClientToScreen(p);
    log->push_back(std::string(msg.message == gui::WM_LBUTTONDOWN ? "down " : "up ") + std::to_string(p.x) + "," +
                   std::to_string(p.y));
    return false;
  }
  std::vector<std::string>* log = nullptr;
};

class HarmPageTest : public gui::test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    gui::SetTextRecording(true);
    ASSERT_NE(CParamMgr::GetInstance(), nullptr);
    SetKilo(false, false);
    SetWiring(4, 1);
    for (uint32_t w = 0; w < mr::kWords; ++w) record.SetFloat(w, float(w));
    ASSERT_TRUE(main.CreateWindow(nullptr, {0, 0, 640, 480}, gui::WS_VISIBLE, 0));
    Desk().SetMainWindow(&main);
    Open();
  }
  void TearDown() override {
    page->DestroyWindow();
    page.reset();
    main.DestroyWindow();
    gui::SetTextRecording(false);
    SetWiring(4, 1);
    GuiTest::TearDown();
  }
  void Open() {
    page = std::make_unique<CHarmAnaly>();
    ASSERT_TRUE(page->Create(false));
    page->MoveWindow({0, 0, 525, 480});
    HarmonicScreenData data;
    data.record = &record;
    data.mainWnd = main.GetHandle();
    page->Init(&data);
    page->ShowWindow(true);
    Pump();
  }
  // A page made while res/bgtitle.bmp is missing.
  void RecreateWithoutTitlePicture() {
    page->DestroyWindow();
    const std::string picture = g_Env->programDir + "res/bgtitle.bmp";
    const fs::path target = fs::read_symlink(picture);
    fs::remove(picture);
    Open();
    fs::create_symlink(target, picture);
  }

  static void SetKilo(bool volt, bool amp) {
    CUnitScale* scale = CParamMgr::GetInstance()->GetUnitScale();
    scale->UpdateVolt(volt ? 10000.0f : 1.0f, 1.0f);
    scale->UpdateCur(amp ? 5000.0f : 1.0f, 1.0f);
  }
  static void SetWiring(int32_t category, int32_t subType) { CWireConnMgr::GetInstance()->InitMode(category, subType); }

  CBitmapPushButton& Button(int id) { return *dynamic_cast<CBitmapPushButton*>(page->GetDlgItem(id)); }
  CSkinListCtrl& List(int id) { return *dynamic_cast<CSkinListCtrl*>(page->GetDlgItem(id)); }
  const gui::CBitmap& Frame() { return Desk().Frame(); }

  void Update() {
    ASSERT_TRUE(page->PostDataUpdate());
    Pump();
  }
  void Advance(uint64_t ms) { Desk().AdvanceTime(ms); }
  // A touch at the centre of a control.
  void Tap(int id) {
    gui::Rect r = page->GetDlgItem(id)->GetWindowRect();
    GuiTest::Tap({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  // The key operation the main window calls on the release of `key`.
  void Key(uint32_t key) {
    switch (key) {
      case KEY_LEFT: page->OnKeyLeft(); break;
      case KEY_RIGHT: page->OnKeyRight(); break;
      case KEY_UP: page->OnKeyUp(); break;
      case KEY_DOWN: page->OnKeyDown(); break;
      case KEY_OK: page->OnKeyOk(); break;
      default: break;
    }
    Pump();
  }
  void StartTouchLog(std::vector<std::string>* log) { main.log = log; }

  // A text on a chart's drawing layer that contains `part`.
  bool ChartHasText(int phase, const std::string& part) {
    for (const gui::DrawnText& t : gui::DrawnTexts(page->GetChart(phase).GetDrawingBitmap()))
      if (t.text.find(part) != std::string::npos) return true;
    return false;
  }
  // The text colour the page's colour answer sets for a control.
  gui::Color CtlColorText(int id) {
    gui::CBitmap bitmap;
    bitmap.Create(1, 1);
    gui::CDC dc(bitmap);
    page->SendMessage(gui::WM_CTLCOLOR, gui::WPARAM(&dc), gui::LPARAM(page->GetDlgItem(id)->GetHandle()));
    return dc.GetTextColor();
  }
  void ExpectPageMatchesGolden(const std::string& name) {
    Pump();
    ExpectMatchesGolden(Crop(Frame(), page->GetWindowRect()), name);
  }

  MeasureRecord record{};
  CSpyMain main;
  std::unique_ptr<CHarmAnaly> page;
};

}  // namespace harmtest
