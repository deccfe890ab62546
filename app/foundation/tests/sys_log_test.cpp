#include "foundation/sys_log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "ce/time.h"
#include "foundation/system_helpers.h"
#include "scoped_clock.h"
#include "temp_device_dir.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// 2010-03-05 14:07:09 local (UTC+8) on the simulated clock. The process-wide instance is
// created afresh over each test's device folder.
class SysLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CSysLog::ReleaseInstance();
    path_ = dev_.StorageCard() + "test.log";
  }
  void TearDown() override { CSysLog::ReleaseInstance(); }
  ScopedSimulatedClock clock_{SYSTEMTIME{2010, 3, 5, 5, 6, 7, 9, 500}, "CST-8"};
  TempDeviceDir dev_;
  std::string path_;
};

TEST_F(SysLogTest, LinesHaveTheExactFormatInGbk) {
  {
    CSysLog log(new CLogFile(path_, CSysLog::kBufferSize), true);
    EXPECT_EQ(log.Log(CSysLog::kWarn, "KX420 Started"), 0);
    EXPECT_EQ(log.Log(0, "启动"), 0);
    EXPECT_EQ(log.Log(2, "x"), 0);
    EXPECT_EQ(log.Log(7, "odd"), 0);
    EXPECT_EQ(log.WriteLine("raw\r\n"), 0);
    // Flushed after every line: all of it is in the file already.
    EXPECT_EQ(Slurp(path_),
              "[2010-03-05 14:07:09]WARN: KX420 Started\n"
              "[2010-03-05 14:07:09]ERROR: \xC6\xF4\xB6\xAF\n"
              "[2010-03-05 14:07:09]INFOR: x\n"
              "[2010-03-05 14:07:09] LOG NOT IMPLEMENTED CATEGORY : : odd\n"
              "raw\r\n");
  }
}

TEST_F(SysLogTest, EachProgramStartBeginsAnEmptyLog) {
  std::ofstream(path_) << "previous run\n";
  CSysLog log(new CLogFile(path_, CSysLog::kBufferSize), true);
  EXPECT_EQ(Slurp(path_), "previous run\n");  // created at the first write
  log.Log(2, "new");
  EXPECT_EQ(Slurp(path_), "[2010-03-05 14:07:09]INFOR: new\n");
}

TEST_F(SysLogTest, UnopenableFileGivesMinusOneAndIsRetried) {
  std::string dir = dev_.Path() + "later/";
  CSysLog log(new CLogFile(dir + "x.log", CSysLog::kBufferSize), true);
  EXPECT_EQ(log.Log(0, "lost"), -1);
  fs::create_directory(dir);
  EXPECT_EQ(log.Log(0, "kept"), 0);
  EXPECT_EQ(Slurp(dir + "x.log"), "[2010-03-05 14:07:09]ERROR: kept\n");
}

TEST_F(SysLogTest, TwoThreadsWriteWholeLines) {
  CSysLog log(new CLogFile(path_, CSysLog::kBufferSize), true);
  const std::string a(300, 'a'), b(300, 'b');
  std::thread t1([&] {
    for (int i = 0; i < 200; ++i) log.Log(2, a);
  });
  std::thread t2([&] {
    for (int i = 0; i < 200; ++i) log.Log(2, b);
  });
  t1.join();
  t2.join();
  std::ifstream in(path_);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
    EXPECT_TRUE(line == "[2010-03-05 14:07:09]INFOR: " + a || line == "[2010-03-05 14:07:09]INFOR: " + b);
  }
  EXPECT_EQ(count, 400);
}

TEST_F(SysLogTest, GetInstanceLogsToTheStorageCardAndWriteSysLogUsesIt) {
  CSysLog* log = CSysLog::GetInstance();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log, CSysLog::GetInstance());
  EXPECT_EQ(log->GetFlushEachLine(), 1);
  EXPECT_EQ(WriteSysLog("no enough memory, discard comtrade data", 1), 0);
  EXPECT_EQ(Slurp(dev_.StorageCard() + "PQsysLog.log"),
            "[2010-03-05 14:07:09]WARN: no enough memory, discard comtrade data\n");
  EXPECT_FALSE(CSysLog::CreateInstance(path_, CLogFile::Mode::Append, "\r\n"));
  // Released, the instance can be created again, over another file.
  CSysLog::ReleaseInstance();
  ASSERT_TRUE(CSysLog::CreateInstance(path_, CLogFile::Mode::Append, "\r\n"));
  EXPECT_EQ(WriteSysLog("again", 2), 0);
  EXPECT_EQ(Slurp(path_), "[2010-03-05 14:07:09]INFOR: again\r\n");
}

TEST_F(SysLogTest, WatchdogInstanceAppendsCrLfLinesToItsOwnFile) {
  std::ofstream(path_) << "earlier start\r\n";
  ASSERT_NE(CSysLog::GetInstance(), nullptr);  // the parent's, which the child does not inherit
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {  // a fresh process: the instance does not exist yet
    bool ok = CSysLog::CreateInstance(path_, CLogFile::Mode::Append, "\r\n") &&
              CSysLog::GetInstance()->Log(2, "started") == 0;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Slurp(path_), "earlier start\r\n[2010-03-05 14:07:09]INFOR: started\r\n");
}

class LogFileTest : public SysLogTest {
 protected:
  static uintmax_t Size(const std::string& p) { return fs::file_size(p); }
};

TEST_F(LogFileTest, ShortLinesAreBufferedLongLinesGoStraightThrough) {
  CLogFile file(path_, 8192);
  std::string shortLine(100, 's');
  ASSERT_EQ(file.Write(shortLine.data(), shortLine.size()), 0);
  EXPECT_EQ(Size(path_), 0u);
  std::string longLine(8192, 'L');
  ASSERT_EQ(file.Write(longLine.data(), longLine.size()), 0);
  EXPECT_EQ(Size(path_), 8192u);  // written at once, the short line still waits
  file.Flush();
  EXPECT_EQ(Slurp(path_), longLine + shortLine);

  // A line that does not fit behind the buffered bytes flushes them first.
  std::string a(5000, 'a'), b(5000, 'b');
  file.Write(a.data(), a.size());
  file.Write(b.data(), b.size());
  EXPECT_EQ(Slurp(path_), longLine + shortLine + a + b);
}

TEST_F(LogFileTest, SizeCutEmptiesAFileAbove10MiBButNotAtIt) {
  struct Case {
    uint64_t size;
    bool cut;
  } cases[] = {{CLogFile::kSizeCut + 1, true}, {CLogFile::kSizeCut, false}};
  for (const auto& c : cases) {
    CLogFile file(path_, 8192);
    std::string big(c.size, 'x');
    ASSERT_EQ(file.Write(big.data(), static_cast<uint32_t>(big.size())), 0);
    ASSERT_EQ(Size(path_), c.size);
    ASSERT_EQ(file.Write("next\n", 5), 0);
    file.Flush();
    EXPECT_EQ(Size(path_), c.cut ? 5u : c.size + 5) << c.size;
    file.Close();
  }
}

TEST_F(LogFileTest, AppendModeKeepsOldContentAndNeverCuts) {
  {
    std::string big(CLogFile::kSizeCut + 10, 'x');
    std::ofstream(path_, std::ios::binary) << big;
  }
  CSysLog log(new CLogFile(path_, CSysLog::kBufferSize, CLogFile::Mode::Append), true, "\r\n");
  ASSERT_EQ(log.Log(0, "watchdog"), 0);
  const std::string line = "[2010-03-05 14:07:09]ERROR: watchdog\r\n";
  EXPECT_EQ(Size(path_), CLogFile::kSizeCut + 10 + line.size());
  std::ifstream in(path_, std::ios::binary);
  in.seekg(CLogFile::kSizeCut + 10);
  std::string tail(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(tail, line);
}

TEST_F(LogFileTest, SetBufferSizeFlushesAndResizes) {
  CLogFile file(path_, 8192);
  file.Write("abc", 3);
  file.SetBufferSize(4);
  EXPECT_EQ(Slurp(path_), "abc");
  file.Write("defg", 4);  // no longer fits a 4-byte buffer: straight through
  EXPECT_EQ(Slurp(path_), "abcdefg");
}

}  // namespace
