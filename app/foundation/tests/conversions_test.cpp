#include "foundation/conversions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ce/time.h"
#include "foundation/debug_trace.h"
#include "scoped_clock.h"
#include "program_dir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Conversions, GbkAndProgramTextBothWays) {
  EXPECT_EQ(ToNarrowString("电压 U1"), "\xB5\xE7\xD1\xB9 U1");
  EXPECT_EQ(ToWideString("\xB5\xE7\xD1\xB9 U1"), "电压 U1");
  // No GBK form / invalid bytes: the default character instead of failing the whole text.
  EXPECT_EQ(ToNarrowString("a\xF0\x9F\x98\x80"
                           "b\xFF"
                           "c"),
            "a?b?c");
  EXPECT_EQ(ToWideString("a\xFF"
                         "b\x81"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");  // invalid, cut
  EXPECT_EQ(ToNarrowString(""), "");
}

TEST(Conversions, NumbersAndSocketErrors) {
  EXPECT_EQ(IntToWideString(-42), "-42");
  EXPECT_EQ(GetSocketErrorText(0), "The connection closed.");
  EXPECT_EQ(GetSocketErrorText(10038), "An operation was attempted on something that is not a socket.");
  EXPECT_EQ(GetSocketErrorText(10054), "An existing connection was forcibly closed by the remote host.");
  EXPECT_EQ(GetSocketErrorText(10060), "10060");
}

class DebugTraceTest : public ::testing::Test {
 protected:
  void TearDown() override { CDebugTrace::SetEnabled(true); }
  ScopedSimulatedClock clock_{SYSTEMTIME{2010, 3, 5, 5, 14, 7, 9, 45}, "UTC0"};
  const kxtest::ScopedProgramDir programDir_{"kx-prog-"};
  const std::string& dir_ = programDir_.Path();
};

TEST_F(DebugTraceTest, EntriesGoToDailyFilesInTheProgramDirectory) {
  CDebugTrace trace;
  EXPECT_EQ(trace.GetFilePath(true), dir_ + "Errn20100305.log");
  EXPECT_EQ(trace.GetFilePath(false), dir_ + "Info20100305.log");
  trace.TraceW("采样 failed", "D:\\src\\app\\DataManager.cpp", 120, true);
  trace.Trace("second", "app/foundation/x.cpp", 7, true);
  trace.Trace("info", "plain.cpp", 1, false);
  EXPECT_EQ(ReadWhole(dir_ + "Errn20100305.log"),
            "[14:07:09.045] \xB2\xC9\xD1\xF9 failed  DataManager.cpp(120)\r\n"
            "[14:07:09.045] second  x.cpp(7)\r\n");
  EXPECT_EQ(ReadWhole(dir_ + "Info20100305.log"), "[14:07:09.045] info  plain.cpp(1)\r\n");
}

TEST_F(DebugTraceTest, AppendToFileRules) {
  std::string path = dir_ + "a.bin";
  EXPECT_EQ(AppendToFile("", 0, 1, "x"), 0);
  EXPECT_EQ(AppendToFile(path, 0, 0, nullptr), 1);  // creates the file empty
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(AppendToFile(path, UINT64_MAX, 3, "abc"), 1);
  EXPECT_EQ(AppendToFile(path, 1, 1, "X"), 1);  // inside the file: overwrites there
  EXPECT_EQ(ReadWhole(path), "aXc");
  EXPECT_EQ(AppendToFile(dir_ + "missing/a.bin", 0, 1, "x"), 0);

  CDebugTrace::SetEnabled(false);
  EXPECT_EQ(AppendToFile(dir_ + "off.bin", 0, 1, "x"), 1);
  EXPECT_FALSE(fs::exists(dir_ + "off.bin"));
}

}  // namespace
