// A value page on a headless desktop, created and initialised as the data center does, fed from
// a record of its own with three-phase wiring unless a test changes it.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/measure_record.h"
#include "foundation/wire_conn_mgr.h"
#include "gui_fixture.h"
#include "led_static.h"
#include "screen_data.h"

template <class Page>
class ValuePageTest : public gui::test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(main.CreateWindow(nullptr, {0, 0, 640, 480}, gui::WS_VISIBLE, 0));
    CWireConnMgr::GetInstance()->InitMode(4, 1);
    ASSERT_TRUE(page.Create(false));
    page.MoveWindow({0, 0, 525, 480});
    ValueScreenData data;
    data.record = record.get();
    data.mainWnd = main.GetHandle();
    page.Init(&data);
  }
  void TearDown() override {
    page.DestroyWindow();
    main.DestroyWindow();
    CWireConnMgr::GetInstance()->Reset();
    GuiTest::TearDown();
  }
  // One record notice, handled as the page's window handles it.
  void Feed() {
    page.PostDataUpdate();
    Pump();
  }
  std::string Text(int id) const { return static_cast<const CLedStaticCtrl*>(page.GetDlgItem(id))->GetText(); }

  std::unique_ptr<MeasureRecord> record = std::make_unique<MeasureRecord>();
  gui::CWnd main;
  Page page;
};
