// A value page (fluctuation and flicker, unbalance, power) opened on the page fixture with its
// data block, three-phase four-wire wiring, and fed one record notice at a time.
#pragma once
#include <string>

#include "ui/led_static.h"
#include "page_fixture.h"

template <class Page>
class ValuePageTest : public screentest::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    SetWiring(4, 1);
    page = &OpenPage<Page>([this](Page& p) { p.Init(&ValueData()); });
  }
  // One record notice, handled as the page's window handles it.
  void Feed() { PostData(*page); }
  // The text of a numeric display.
  std::string Text(int id) const { return static_cast<const CLedStaticCtrl*>(page->GetDlgItem(id))->GetText(); }

  Page* page = nullptr;
};
