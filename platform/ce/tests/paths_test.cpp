#include "ce/paths.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_device_dir.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t EntriesIn(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(Paths, FoldersComeFromTheEnvironment) {
  setenv("KX_PROGRAM_DIR", "/opt/kx/bin", 1);
  unsetenv("KX_DEVICE_DIR");
  EXPECT_EQ(ce::ProgramDir(), "/opt/kx/bin/");
  EXPECT_EQ(ce::DeviceDir(), "/opt/kx/device/");
  setenv("KX_DEVICE_DIR", "/var/lib/kx//dev/", 1);
  EXPECT_EQ(ce::DeviceDir(), "/var/lib/kx/dev/");
  EXPECT_EQ(ce::StorageCardDir(), "/var/lib/kx/dev/Storage Card/");
  unsetenv("KX_PROGRAM_DIR");
  unsetenv("KX_DEVICE_DIR");
  std::string own = ce::ProgramDir();
  EXPECT_TRUE(fs::exists(own + "kxce_tests")) << own;
}

TEST(Paths, MapsDevicePathsAndRefusesEscapes) {
  setenv("KX_DEVICE_DIR", "/d", 1);
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\\Storage Card\\export\\x.soe", "/d/Storage Card/export/x.soe"},
      {"\\Storage Card\\", "/d/Storage Card/"},
      {"/Windows/y", "/d/Windows/y"},
      {"\\a\\.\\b", "/d/a/b"},
      {"\\", "/d/"},
      {"\\Storage Card\\..\\..\\etc\\passwd", ""},
      {"..", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ce::MapDevicePath(c.in), c.out) << c.in;
  unsetenv("KX_DEVICE_DIR");
}

TEST(Paths, ScopedNamesDifferPerDeviceAndAreClean) {
  setenv("KX_DEVICE_DIR", "/d1", 1);
  std::string a = ce::ScopedName("Msg Queue/Test");
  setenv("KX_DEVICE_DIR", "/d2", 1);
  std::string b = ce::ScopedName("Msg Queue/Test");
  EXPECT_NE(a, b);
  EXPECT_EQ(b, ce::ScopedName("Msg Queue/Test", "/d2/"));
  EXPECT_EQ(a, ce::ScopedName("Msg Queue/Test", "/d1//."));
  EXPECT_EQ(a.substr(a.size() - 15), "_Msg_Queue_Test");
  EXPECT_EQ(a.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"), std::string::npos);
  unsetenv("KX_DEVICE_DIR");
}

TEST(Paths, SafeNames) {
  for (const char* ok : {"a.txt", "录波.cfg", "x y"}) EXPECT_TRUE(ce::IsSafeName(ok)) << ok;
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "../x", "x.."}) EXPECT_FALSE(ce::IsSafeName(bad)) << bad;
  EXPECT_FALSE(ce::IsSafeName(std::string_view("a\0b", 3)));
}

TEST(AtomicWrite, ReplacesWholeFileAndLeavesNoTemporary) {
  TempDeviceDir dev;
  std::string path = dev.Path() + "cfg.ini";
  ASSERT_TRUE(ce::WriteFileAtomic(path, "old contents", 12));
  ASSERT_TRUE(ce::WriteFileAtomic(path, "new", 3));
  EXPECT_EQ(Slurp(path), "new");
  EXPECT_EQ(EntriesIn(dev.Path()), 1u);
  std::vector<unsigned char> back;
  ASSERT_TRUE(ce::ReadFile(path, &back));
  EXPECT_EQ(std::string(back.begin(), back.end()), "new");
  EXPECT_FALSE(ce::ReadFile(dev.Path() + "missing", &back));
}

TEST(AtomicWrite, NewFilesFollowTheUmaskAndRewrittenOnesKeepTheirMode) {
  TempDeviceDir dev;
  const mode_t old = ::umask(077);
  const bool privateWritten = ce::WriteFileAtomic(dev.Path() + "private.ini", "p", 1);
  ::umask(022);
  const bool sharedWritten = ce::WriteFileAtomic(dev.Path() + "shared.ini", "s", 1);
  ::umask(old);
  ASSERT_TRUE(privateWritten && sharedWritten);
  auto mode = [&](const char* name) { return fs::status(dev.Path() + name).permissions(); };
  EXPECT_EQ(mode("private.ini"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(mode("shared.ini"),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dev.Path() + "shared.ini", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write);
  ASSERT_TRUE(ce::WriteFileAtomic(dev.Path() + "shared.ini", "again", 5));
  EXPECT_EQ(mode("shared.ini"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write);
  EXPECT_EQ(EntriesIn(dev.Path()), 2u);
}

TEST(AtomicWrite, FailedRenameLeavesTheOldEntry) {
  TempDeviceDir dev;
  // A non-empty folder in the way: the rename over it fails.
  std::string path = dev.Path() + "cfg.ini";
  fs::create_directory(path);
  std::ofstream(path + "/keep") << "kept";
  EXPECT_FALSE(ce::WriteFileAtomic(path, "new", 3));
  EXPECT_EQ(Slurp(path + "/keep"), "kept");
  EXPECT_EQ(EntriesIn(dev.Path()), 1u);  // temporary removed
}

// Sets or clears the immutable attribute; false where the file system or privileges lack it.
bool SetImmutable(const std::string& path, bool on) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return ok;
}

TEST(AtomicWrite, FailedRenameOverAnImmutableFileLeavesItWhole) {
  TempDeviceDir dev;
  std::string path = dev.Path() + "cfg.ini";
  ASSERT_TRUE(ce::WriteFileAtomic(path, "old", 3));
  if (!SetImmutable(path, true)) GTEST_SKIP() << "no immutable attribute here";
  bool written = ce::WriteFileAtomic(path, "new contents", 12);
  SetImmutable(path, false);
  EXPECT_FALSE(written);
  EXPECT_EQ(Slurp(path), "old");
  EXPECT_EQ(EntriesIn(dev.Path()), 1u);  // temporary removed
}

TEST(AtomicWrite, FailedWriteLeavesTheOldFile) {
  TempDeviceDir dev;
  std::string path = dev.Path() + "cfg.ini";
  ASSERT_TRUE(ce::WriteFileAtomic(path, "old", 3));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The disk "fills" after 4 KiB: the write of the temporary fails.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    std::string big(100000, 'x');
    _exit(ce::WriteFileAtomic(path, big.data(), big.size()) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Slurp(path), "old");
  EXPECT_EQ(EntriesIn(dev.Path()), 1u);
}

TEST(AtomicWrite, MissingFolderFails) {
  TempDeviceDir dev;
  EXPECT_FALSE(ce::WriteFileAtomic(dev.Path() + "no/such/file", "x", 1));
  EXPECT_FALSE(ce::WriteFileAtomic(dev.Path(), "x", 1));
}

}  // namespace
