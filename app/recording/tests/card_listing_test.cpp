// The card's listing rules: wildcard matching and the entries of a folder.
#include "recording/card_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "temp_folder.h"

namespace {

TEST(CardListingTest, PatternsMatchWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "noext", true},
      {"*.*", "a.b.c", true},
      {"*.DAT", "x.dat", true},
      {"*.DAT", "x.DAT", true},
      {"*.DAT", "x.cfg", false},
      {"*.DAT", "x.dat.bak", false},
      {"*.pqd", "20240305.PQD", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*", "", true},
      {"*x*y", "axbxcy", true},
      {"*.DAT", ".DAT", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchCardPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(CardListingTest, ListsMatchingEntriesInNameOrderWithSizeAndTime) {
  // Removed with its 5 GiB file also when an assertion ends the test early.
  const TempFolder folder("cardlist-");
  const std::string& dir = folder.Path();
  std::filesystem::create_directory(dir + "b_folder");
  std::ofstream(dir + "c.DAT") << "12345";
  std::ofstream(dir + "a.dat") << "1";
  std::ofstream(dir + "a.cfg") << "1";
  // A sparse file of 5 GiB: the size needs 64 bits.
  { std::ofstream big(dir + "big.dat"); }
  ASSERT_EQ(truncate((dir + "big.dat").c_str(), 5368709120LL), 0);
  struct timespec times[2] = {{1714564800, 0}, {1714564800, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir + "a.dat").c_str(), times, 0), 0);

  std::vector<CardEntry> all;
  ASSERT_EQ(ListCardFolder(dir, "*.*", &all), 1);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].name, "a.cfg");
  EXPECT_EQ(all[2].name, "b_folder");
  EXPECT_TRUE(all[2].isFolder);
  EXPECT_EQ(all[2].size, 0u);

  std::vector<CardEntry> dat;
  ASSERT_EQ(ListCardFolder(dir, "*.DAT", &dat), 1);
  ASSERT_EQ(dat.size(), 3u);
  EXPECT_EQ(dat[0].name, "a.dat");
  EXPECT_EQ(dat[0].lastWrite, 1714564800);
  EXPECT_EQ(dat[1].name, "big.dat");
  EXPECT_EQ(dat[1].size, 5368709120ULL);
  EXPECT_EQ(dat[2].size, 5u);

  std::vector<CardEntry> none{CardEntry{}};
  EXPECT_EQ(ListCardFolder(dir + "missing", "*.*", &none), 0);
  EXPECT_TRUE(none.empty());
}

}  // namespace
