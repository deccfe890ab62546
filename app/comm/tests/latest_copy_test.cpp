// LatestCopy: the reader's copy stays as it was while the writer goes on, and a reader in
// another thread only ever sees complete copies, newer and newer.
#include "comm/latest_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>

namespace {

using Values = std::array<int, 512>;

void Write(LatestCopy<Values>& copy, int update) {
  copy.Put([update](Values& v) { v.fill(update); });
}

TEST(LatestCopyTest, TheHeldCopyStaysUntilTheNextHold) {
  LatestCopy<Values> copy;
  EXPECT_EQ(0, copy.Hold()[0]);  // nothing put yet
  Write(copy, 1);
  const Values& held = copy.Hold();
  EXPECT_EQ(1, held[0]);
  for (int update = 2; update <= 5; ++update) Write(copy, update);
  EXPECT_EQ(1, held.front());
  EXPECT_EQ(1, held.back());
  EXPECT_EQ(&held, &copy.Held());
  EXPECT_EQ(5, copy.Hold()[0]);  // the newest, not the first put after the hold
  copy.Clear();
  EXPECT_EQ(0, copy.Hold()[511]);
}

TEST(LatestCopyTest, AReaderInAnotherThreadSeesOnlyCompleteCopies) {
  LatestCopy<Values> copy;
  std::jthread writer([&](std::stop_token stop) {
    for (int update = 1; !stop.stop_requested(); ++update) Write(copy, update);
  });
  // Reads until the writer has put 1000 copies.
  for (int last = 0; last < 1000;) {
    const Values& v = copy.Hold();
    ASSERT_TRUE(std::all_of(v.begin(), v.end(), [&](int x) { return x == v[0]; })) << "copy of update " << v[0];
    ASSERT_GE(v[0], last);
    last = v[0];
  }
}

}  // namespace
