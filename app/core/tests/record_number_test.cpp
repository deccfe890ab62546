#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "core/data_center_interfaces.h"
#include "foundation/param_mgr.h"
#include "program_dir.h"
#include "core/record_number.h"

namespace {

[[maybe_unused]] const auto* const kProgramDir =
    kxtest::AddProgramDir("kxacq-", [](const auto& dir) { dir.Copy(KX_CONFIG_DIR); });

class RecordingSink : public CDataEventSink {
 public:
  int OnRecordState(uint32_t number, int32_t state) override {
    calls.push_back({number, state});
    return accept;
  }
  int OnComtradeWriteBegin(int32_t) override { return 1; }
  int OnComtradeWriteEnd(int32_t) override { return 1; }

  struct Call {
    uint32_t number;
    int32_t state;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  int accept = 1;
};

class RecordNumberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CParamMgr* store = CParamMgr::GetInstance();
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->SetFltNumber(41), 1);
    ASSERT_EQ(LoadFltNumber(), 41u);
  }
};

TEST_F(RecordNumberTest, EndOfAnEventAdvancesAndStores) {
  RecordingSink sink;
  EXPECT_EQ(ReportRecordState(&sink, 1, false), 1);
  EXPECT_EQ(ReportRecordState(&sink, 0, true), 1);
  EXPECT_EQ(sink.calls, (std::vector<RecordingSink::Call>{{41, 1}, {41, 0}}));
  EXPECT_EQ(GetFltNumber(), 42u);
  EXPECT_EQ(CParamMgr::GetInstance()->GetFltNumber(), 42);
}

TEST_F(RecordNumberTest, RefusedOrMissingSinkKeepsTheNumber) {
  RecordingSink sink;
  sink.accept = 0;
  EXPECT_EQ(ReportRecordState(&sink, 0, true), 0);
  EXPECT_EQ(ReportRecordState(nullptr, 0, true), 0);
  EXPECT_EQ(GetFltNumber(), 41u);
  EXPECT_EQ(CParamMgr::GetInstance()->GetFltNumber(), 41);
}

TEST_F(RecordNumberTest, ConcurrentAdvancesTakeDistinctNumbers) {
  constexpr int kThreads = 4;
  constexpr int kEach = 25;
  std::vector<std::vector<uint32_t>> taken(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&taken, t] {
      for (int i = 0; i < kEach; ++i) taken[t].push_back(NextFltNumber());
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<uint32_t> all;
  for (const auto& numbers : taken) all.insert(numbers.begin(), numbers.end());
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(*all.begin(), 41u);
  EXPECT_EQ(*all.rbegin(), 41u + kThreads * kEach - 1);
  EXPECT_EQ(GetFltNumber(), 41u + kThreads * kEach);
}

}  // namespace
