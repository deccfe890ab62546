// The SOE event list's page tests: the page on the page fixture, keys and touches as the main
// window hands them, waits on the list thread, and rows checked against the python3 reader.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_fixture.h"
#include "review_test_support.h"
#include "soe_card.h"
#include "screens/review/translent_dlg.h"

namespace soetest {

inline constexpr uint32_t kTouch = 0;  // a tap on the update button in a key list

struct Shown {
  std::string month, day;
  std::vector<std::string> count;
  int rows;
};

class TranslentDlgTest : public screentest::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    reviewtest::AnswerBoxes(&m_Boxes);
  }
  CTranslentDlg& Open() {
    CTranslentDlg& page = OpenPage<CTranslentDlg>([&](CTranslentDlg& p) { p.Init(MainWnd()); });
    Settle(page);
    Show(page);
    return page;
  }
  // Waits until the list thread has served the last request, answering its sends, then takes
  // the posted count.
  void Settle(CTranslentDlg& page) {
    Desk().AnswerSendsUntil([&] { return page.IsListingSettled(); });
    Pump();
  }
  void Keys(CTranslentDlg& page, const std::vector<uint32_t>& keys) {
    for (uint32_t key : keys) {
      if (key == kTouch) Tap({485, 33});
      else ReleaseKey(page, key);
      Settle(page);
    }
  }
  static Shown State(CTranslentDlg& page) {
    return {page.GetMonthBox().GetBoxText(), page.GetDayBox().GetBoxText(), page.GetCountTexts(),
            page.GetList().GetItemCount()};
  }
  // Every row's three texts equal the python reader's record for the file.
  void ExpectRowsOf(CTranslentDlg& page, const std::string& file) {
    const soecard::ExpectedRows expected = soecard::ReadWithPython(file);
    ASSERT_GE(expected.count, 0) << file;
    const std::vector<SoeRecord> records = page.GetRecords();
    ASSERT_EQ(page.GetList().GetItemCount(), static_cast<int>(expected.lines.size())) << file;
    ASSERT_EQ(records.size(), expected.lines.size()) << file;
    for (size_t row = 0; row < records.size(); ++row) {
      const SoeRecord& r = records[records.size() - 1 - row];
      ASSERT_EQ(soecard::RowLine(static_cast<int>(row) + 1, r), expected.lines[row]) << file << " row " << row;
      const int item = static_cast<int>(row);
      EXPECT_EQ(page.GetList().GetItemText(item, 0), std::to_string(row + 1));
      EXPECT_EQ(page.GetList().GetItemText(item, 1), expected.lines[row].substr(expected.lines[row].find(' ') + 1, 12));
      EXPECT_EQ(page.GetList().GetItemText(item, 2), FormatSoeText(r));
    }
  }
  std::vector<std::string> m_Boxes;
};

inline const std::vector<std::string> kNoCount = {"", "", ""};
inline std::vector<std::string> Count(const std::string& n) { return {"总共", n, "条告警"}; }

}  // namespace soetest
