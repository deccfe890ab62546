// The SOE event list's list thread beside the SOE writer: the SOE files' lock shared without a
// stall, whole records in every listing, and a listing held back while another holds the lock.
#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/guid_lock_mgr.h"
#include "translent_test_support.h"

namespace {

using namespace soetest;
using soecard::WriteDay;

// The writer appends under the SOE files' lock while the update button is pressed again and
// again: every listing ends and every row is a whole record.
TEST_F(TranslentDlgTest, WriterAndListThreadShareTheLock) {
  WriteDay("20240304.soe", 990);
  CTranslentDlg& page = Open();
  std::atomic<bool> done{false};
  std::atomic<int> listings{0};
  std::thread writer([&] {
    SOEDATA soe;
    CGuidLockMgr* locks = CGuidLockMgr::GetInstance();
    // Appends at least until the page has listed 20 times.
    for (int i = 990; i < 1100 || listings < 20; ++i) {
      const SoeRecord r = soecard::SyntheticRecord(i);
      locks->LockSoeFiles();
      soe.Write("20240304.soe", &r);
      locks->UnlockSoeFiles();
    }
    done = true;
  });
  bool whole = true;
  while (!done && whole) {
    Keys(page, {kTouch});
    ++listings;
    const std::vector<SoeRecord> records = page.GetRecords();
    whole = !records.empty();
    // Whole records in file order: consecutive indexes of the synthetic day.
    for (size_t k = 0; whole && k < records.size(); ++k) {
      const int i = static_cast<int>(records[k].value * 4.0f);
      whole = soecard::RowLine(1, records[k]) == soecard::RowLine(1, soecard::SyntheticRecord(i)) &&
              (k == 0 || static_cast<int>(records[k - 1].value * 4.0f) + 1 == i);
    }
  }
  writer.join();
  EXPECT_TRUE(whole);
  Keys(page, {kTouch});
  EXPECT_EQ(page.GetCountTexts(), Count("1000+"));
  ExpectRowsOf(page, "20240304.soe");
}

TEST_F(TranslentDlgTest, HoldingTheSoeLockDelaysTheListing) {
  WriteDay("20240302.soe", 27);
  WriteDay("20240303.soe", 5);
  CTranslentDlg& page = Open();
  ASSERT_EQ(page.GetCountTexts(), Count("5"));
  CGuidLockMgr* locks = CGuidLockMgr::GetInstance();
  locks->LockSoeFiles();
  for (uint32_t key : {KEY_RIGHT, KEY_OK, KEY_UP, KEY_OK}) ReleaseKey(page, key);
  // A bounded wait: the listing cannot end while the lock is held.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  Desk().AnswerSendsUntil([&] { return page.IsListingSettled() || std::chrono::steady_clock::now() > until; });
  Pump();
  EXPECT_FALSE(page.IsListingSettled());
  EXPECT_EQ(page.GetCountTexts(), Count("5"));
  EXPECT_EQ(page.GetList().GetItemCount(), 5);
  locks->UnlockSoeFiles();
  Settle(page);
  EXPECT_EQ(page.GetCountTexts(), Count("27"));
  ExpectRowsOf(page, "20240302.soe");
}

// The page destroyed while its list thread reads: the thread ends, its last send answered.
TEST_F(TranslentDlgTest, DestroyedWhileListingEndsTheListThread) {
  WriteDay("20240304.soe", 100000);
  CTranslentDlg& page = Open();
  ASSERT_TRUE(page.IsListThreadRunning());
  ReleaseKey(page, KEY_RIGHT);
  ReleaseKey(page, KEY_RIGHT);
  ReleaseKey(page, KEY_OK);  // update: the thread reads the day again
  page.DestroyWindow();
  EXPECT_FALSE(page.IsListThreadRunning());
}

}  // namespace
