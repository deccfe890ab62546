// A headless desktop on a virtual clock for one test.
#pragma once
#include <gtest/gtest.h>

#include "gui/desktop.h"

namespace gui::test {

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CDesktop::Start(std::make_unique<CHeadlessBackend>(), &m_Clock)); }
  void TearDown() override { CDesktop::Stop(); }
  CDesktop& Desk() { return *CDesktop::Get(); }
  void Pump() { Desk().PumpPending(); }
  void Tap(Point p) {
    Desk().InjectTouch(p, TouchAction::Down);
    Desk().InjectTouch(p, TouchAction::Up);
    Pump();
  }
  void Key(uint32_t key) {
    Desk().InjectKey(key, true);
    Desk().InjectKey(key, false);
    Pump();
  }
  CTestClock m_Clock;
};

}  // namespace gui::test
