// The pages before their layouts exist: each on its own template, painted in the page
// colour with its name and template, with the data center's operations tracing themselves.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ce/debug.h"
#include "gui_fixture.h"
#include "statistics_review_dlg.h"

namespace {

using namespace gui;

// One page: how to make it, its template, how the data center initialises it and the
// operations that only trace until the page is built.
struct PageCase {
  std::function<std::unique_ptr<CBlankPage>()> make;
  const char* name;
  int templateId;
  std::function<void(CBlankPage&, WindowHandle)> init;
  std::vector<std::pair<const char*, std::function<void(CBlankPage&)>>> operations;
};

template <class T>
std::function<std::unique_ptr<CBlankPage>()> Make() {
  return [] { return std::make_unique<T>(); };
}
template <class T, class F>
std::function<void(CBlankPage&)> Op(F f) {
  return [f](CBlankPage& p) { f(static_cast<T&>(p)); };
}
template <class T>
std::function<void(CBlankPage&, WindowHandle)> InitMain() {
  return [](CBlankPage& p, WindowHandle h) { static_cast<T&>(p).Init(h); };
}

std::vector<PageCase> AllPages() {
  return {
      {Make<CStatisticsReviewDlg>(), "CStatisticsReviewDlg", 262, InitMain<CStatisticsReviewDlg>(),
       {{"Refresh", Op<CStatisticsReviewDlg>([](auto& p) { p.Refresh(); })},
        {"ResetView", Op<CStatisticsReviewDlg>([](auto& p) { p.ResetView(); })}}},
  };
}

class BlankScreensTest : public test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ce::SetDebugSink([this](std::string_view text) { debug.emplace_back(text); });
    ASSERT_TRUE(main.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
  }
  void TearDown() override {
    main.DestroyWindow();
    ce::SetDebugSink(nullptr);
    GuiTest::TearDown();
  }
  // Creates the page as the data center does: no parent given, placed over the page area.
  std::unique_ptr<CBlankPage> Open(const PageCase& c) {
    std::unique_ptr<CBlankPage> page = c.make();
    EXPECT_TRUE(page->Create(false)) << c.name;
    page->MoveWindow({0, 0, 525, 480});
    c.init(*page, main.GetHandle());
    return page;
  }
  // The pixels of the page's text band, as a string of colours.
  std::string TextBand() const {
    std::string band;
    for (int y = 225; y < 255; ++y)
      for (int x = 0; x < 525; ++x) {
        Color c = Desk().Frame().GetPixel(x, y);
        band += {char(c.r), char(c.g), char(c.b)};
      }
    return band;
  }
  CDesktop& Desk() const { return *CDesktop::Get(); }
  CWnd main;
  std::vector<std::string> debug;
};

TEST_F(BlankScreensTest, EachPageShowsItsNameOnItsTemplate) {
  std::set<std::string> bands;
  for (const PageCase& c : AllPages()) {
    std::unique_ptr<CBlankPage> page = Open(c);
    EXPECT_EQ(page->GetTemplateId(), c.templateId) << c.name;
    EXPECT_EQ(page->GetDlgCtrlID(), c.templateId) << c.name;
    EXPECT_TRUE(page->GetChildren().empty()) << c.name;
    EXPECT_EQ(page->GetMainWnd(), main.GetHandle()) << c.name;
    EXPECT_FALSE(page->IsShown()) << c.name;
    page->ShowWindow(true);
    Pump();
    EXPECT_EQ(Desk().Frame().GetPixel(2, 2), Rgb(12, 14, 16)) << c.name;
    EXPECT_EQ(Desk().Frame().GetPixel(522, 477), Rgb(12, 14, 16)) << c.name;
    std::string band = TextBand();
    EXPECT_NE(band.find_first_not_of(std::string{12, 14, 16}), std::string::npos) << c.name << ": no text";
    EXPECT_TRUE(bands.insert(band).second) << c.name << " looks like another page";
    page->DestroyWindow();
  }
  EXPECT_TRUE(debug.empty());
}

TEST_F(BlankScreensTest, OperationsTraceThatThePageIsNotBuilt) {
  for (const PageCase& c : AllPages()) {
    std::unique_ptr<CBlankPage> page = Open(c);
    for (const auto& [operation, call] : c.operations) {
      debug.clear();
      call(*page);
      EXPECT_EQ(debug, std::vector<std::string>{std::string(c.name) + "::" + operation + " (page not built yet)\r\n"});
      EXPECT_FALSE(page->IsShown()) << c.name << "::" << operation;
    }
    page->DestroyWindow();
  }
}

TEST_F(BlankScreensTest, AnExistingTemplateIsKept) {
  RegisterDialogTemplate({IDD_STATISTICS_REVIEW_DLG, "full", WS_CHILD, {0, 0, 100, 100}, 16, 400,
                          {{1000, kClassButton, "x", 0, {1, 1, 20, 10}}}});
  CStatisticsReviewDlg page;
  ASSERT_TRUE(page.Create(false));
  EXPECT_EQ(page.GetChildren().size(), 1u);
  page.DestroyWindow();
  RegisterDialogTemplate({IDD_STATISTICS_REVIEW_DLG, "", WS_CHILD, {0, 0, 262, 240}, 16, 400, {}});
}

}  // namespace
