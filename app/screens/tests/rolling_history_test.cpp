// The rolling histories of the trend pages: the latest N values, oldest first.
#include <gtest/gtest.h>

#include <vector>

#include "screens/live/rolling_history.h"

namespace {

// Pushes 1, 2, ..., pushes and checks what the history holds against the last N of them.
template <int N>
void CheckAfterPushes(int pushes) {
  SCOPED_TRACE(::testing::Message() << "N " << N << ", " << pushes << " pushes");
  CRollingHistory<N> history;
  for (int i = 1; i <= pushes; ++i) history.Push(float(i));
  const int kept = pushes < N ? pushes : N;
  ASSERT_EQ(history.GetCount(), kept);
  std::vector<float> expected;
  for (int i = pushes - kept + 1; i <= pushes; ++i) expected.push_back(float(i));
  EXPECT_EQ(std::vector<float>(history.GetData(), history.GetData() + kept), expected);
}

template <int N>
void CheckEveryLength() {
  CRollingHistory<N> fresh;
  EXPECT_EQ(fresh.GetCount(), 0);
  EXPECT_EQ(std::vector<float>(fresh.GetData(), fresh.GetData() + N), std::vector<float>(N, 0.0f));
  for (int pushes : {1, N - 1, N, N + 1, N + 2, 3 * N + 7}) CheckAfterPushes<N>(pushes);
}

TEST(RollingHistoryTest, KeepsTheLatestValuesOldestFirst) {
  CheckEveryLength<25>();
  CheckEveryLength<21>();
  CheckEveryLength<201>();
}

TEST(RollingHistoryTest, ClearForgetsTheCountButNotTheStorage) {
  CRollingHistory<21> history;
  for (int i = 1; i <= 30; ++i) history.Push(float(i));
  history.Clear();
  EXPECT_EQ(history.GetCount(), 0);
  EXPECT_EQ(history.GetData()[20], 30.0f);
  history.Push(-4.5f);
  ASSERT_EQ(history.GetCount(), 1);
  EXPECT_EQ(history.GetData()[0], -4.5f);
  EXPECT_EQ(history.GetData()[1], 11.0f);  // no longer counted
  for (int i = 0; i < 25; ++i) history.Push(float(i));
  EXPECT_EQ(history.GetCount(), 21);
  EXPECT_EQ(history.GetData()[0], 4.0f);
  EXPECT_EQ(history.GetData()[20], 24.0f);
}

}  // namespace
