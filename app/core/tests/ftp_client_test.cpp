// CFtpClient against a real FTP server (pyftpdlib) on 127.0.0.1 serving a temporary folder.
#include "core/ftp_client.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ce/debug.h"
#include "loopback_port.h"
#include "temp_folder.h"
#include "test_process.h"

namespace fs = std::filesystem;

namespace {

const char kUser[] = "kx";
const char kPassword[] = "pq-secret";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every byte value, bare CR and LF and CR LF pairs: any text-mode conversion changes it.
std::string BinaryPayload() {
  std::string bytes;
  for (int round = 0; round < 300; ++round)
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes + "\r\n\n\r";
}

// The server's folder holds its log and the root it serves.
struct FtpServer {
  const TempFolder folder{"kx-ftp-"};
  const std::string root = folder / "root";
  int port = 0;
  TestProcess process;

  bool Start(const std::string& options) {
    std::vector<std::string> argv{"/usr/bin/python3", KX_FTP_SERVER_SCRIPT, root, kUser, kPassword};
    if (!options.empty()) argv.push_back(options);
    std::string line;
    if (!fs::create_directory(root) || !process.Start(argv, folder / "server.log") ||
        !process.WaitForLine("ready ", 20000, &line))
      return false;
    port = std::stoi(line.substr(line.find("ready ") + 6));
    return port > 0;
  }
  ~FtpServer() { process.Stop(); }
};

class FtpClientTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    m_Server = std::make_unique<FtpServer>();
    ASSERT_TRUE(m_Server->Start(GetParam())) << m_Server->process.Output();
    ASSERT_EQ(1, m_Client.Connect("127.0.0.1", m_Server->port, kUser, kPassword));
  }
  void TearDown() override { m_Client.Disconnect(); }
  fs::path Remote(const std::string& relative) const { return fs::path(m_Server->root) / relative; }
  fs::path Local(const std::string& relative) const { return fs::path(m_Local.Path()) / relative; }

  std::unique_ptr<FtpServer> m_Server;
  const TempFolder m_Local{"kx-ftp-local-"};
  CFtpClient m_Client;
};

// "": the server offers MLSD; "nomlsd": listings come from LIST; "masquerade": the passive
// replies name an address that is not the server's.
INSTANTIATE_TEST_SUITE_P(Servers, FtpClientTest, ::testing::Values("", "nomlsd", "masquerade"));

TEST_P(FtpClientTest, WalksAndChangesRemoteFolders) {
  std::string folder;
  ASSERT_EQ(1, m_Client.GetCurrentDirectory(&folder));
  EXPECT_EQ("/", folder);

  ASSERT_EQ(1, m_Client.CreateDirectory("data \"quoted\""));
  EXPECT_TRUE(fs::is_directory(Remote("data \"quoted\"")));
  ASSERT_EQ(1, m_Client.SetCurrentDirectory("data \"quoted\""));
  ASSERT_EQ(1, m_Client.GetCurrentDirectory(&folder));
  EXPECT_EQ("/data \"quoted\"", folder);

  ASSERT_EQ(1, m_Client.SetCurrentDirectory("/"));
  ASSERT_EQ(1, m_Client.RemoveDirectory("data \"quoted\""));
  EXPECT_FALSE(fs::exists(Remote("data \"quoted\"")));

  EXPECT_EQ(0, m_Client.SetCurrentDirectory("missing"));
  EXPECT_EQ(kFtpServerError, m_Client.GetLastError());
  EXPECT_EQ(0, m_Client.GetLastResponse().rfind("550", 0)) << m_Client.GetLastResponse();
}

TEST_P(FtpClientTest, UploadsAndDownloadsBytesUnchanged) {
  const std::string payload = BinaryPayload();
  WriteAll(Local("in.bin"), payload);
  m_Client.SetAsciiMode();  // transfers are binary whatever type was set before
  ASSERT_EQ(1, m_Client.Upload(Local("in.bin"), "up.bin", 1));
  EXPECT_EQ(payload, ReadAll(Remote("up.bin")));

  ASSERT_EQ(1, m_Client.Download("up.bin", Local("out.bin"), 0));
  EXPECT_EQ(payload, ReadAll(Local("out.bin")));

  // The send flag 0 sends nothing and succeeds.
  ASSERT_EQ(1, m_Client.Upload(Local("in.bin"), "not-sent.bin", 0));
  EXPECT_FALSE(fs::exists(Remote("not-sent.bin")));

  ASSERT_EQ(1, m_Client.DeleteFile("up.bin"));
  EXPECT_FALSE(fs::exists(Remote("up.bin")));
  EXPECT_EQ(0, m_Client.DeleteFile("up.bin"));
  EXPECT_EQ(kFtpServerError, m_Client.GetLastError());
}

TEST_P(FtpClientTest, DownloadKeepsExistingFilesUnlessOverwriting) {
  WriteAll(Remote("new.txt"), "new contents");
  WriteAll(Local("have.txt"), "old");

  EXPECT_EQ(0, m_Client.Download("new.txt", Local("have.txt"), 0));
  EXPECT_EQ(EEXIST, m_Client.GetLastError());
  EXPECT_EQ("old", ReadAll(Local("have.txt")));

  ASSERT_EQ(1, m_Client.Download("new.txt", Local("have.txt"), 1));
  EXPECT_EQ("new contents", ReadAll(Local("have.txt")));

  // A missing remote file leaves neither a local file nor a partial one behind.
  EXPECT_EQ(0, m_Client.Download("absent.txt", Local("absent.txt"), 1));
  EXPECT_EQ(kFtpServerError, m_Client.GetLastError());
  EXPECT_EQ(1, std::distance(fs::directory_iterator(m_Local.Path()), fs::directory_iterator()));

  EXPECT_EQ(0, m_Client.Upload(Local("absent.txt"), "x", 1));
  EXPECT_EQ(ENOENT, m_Client.GetLastError());
}

TEST_P(FtpClientTest, UploadsAFolderTree) {
  WriteAll(Local("tree/a.txt"), "A");
  WriteAll(Local("tree/sub/b.bin"), BinaryPayload());
  WriteAll(Local("tree/sub/deeper/c"), "C");
  fs::create_directories(Local("tree/empty"));
  ASSERT_EQ(1, m_Client.CreateDirectory("base"));

  ASSERT_EQ(1, m_Client.UploadDirectory(Local("tree"), "base", 1));
  EXPECT_EQ("A", ReadAll(Remote("base/tree/a.txt")));
  EXPECT_EQ(BinaryPayload(), ReadAll(Remote("base/tree/sub/b.bin")));
  EXPECT_EQ("C", ReadAll(Remote("base/tree/sub/deeper/c")));
  EXPECT_TRUE(fs::is_directory(Remote("base/tree/empty")));

  // Again into the same place: existing folders are no error. An empty base uploads into the
  // current folder; the send flag 0 creates the folders only.
  EXPECT_EQ(1, m_Client.UploadDirectory(Local("tree/"), "base", 1));
  ASSERT_EQ(1, m_Client.UploadDirectory(Local("tree"), "", 0));
  EXPECT_TRUE(fs::is_directory(Remote("tree/sub/deeper")));
  EXPECT_FALSE(fs::exists(Remote("tree/a.txt")));

  EXPECT_EQ(0, m_Client.UploadDirectory("tree", "base", 1));  // no folder in the path
}

TEST_P(FtpClientTest, ListsFoldersAndFiles) {
  WriteAll(Remote("logs/b.txt"), "b");
  WriteAll(Remote("logs/a.txt"), "a");
  WriteAll(Remote("logs/c.dat"), "c");
  WriteAll(Remote("logs/name with blanks.txt"), "n");
  fs::create_directories(Remote("logs/2024"));
  fs::create_directories(Remote("empty"));

  std::string list;
  ASSERT_EQ(1, m_Client.ListDirectory("logs", &list));
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = list.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(list.substr(start, end - start));
  std::sort(lines.begin(), lines.end() - 1);
  EXPECT_EQ((std::vector<std::string>{"d:2024", "f:a.txt", "f:b.txt", "f:c.dat", "f:name with blanks.txt", ""}), lines);

  ASSERT_EQ(1, m_Client.SetCurrentDirectory("logs"));
  ASSERT_EQ(1, m_Client.ListDirectory("*.dat", &list));
  EXPECT_EQ("f:c.dat\n\n", list);
  ASSERT_EQ(1, m_Client.ListDirectory("/logs/c*", &list));
  EXPECT_EQ("f:c.dat\n\n", list);
  EXPECT_EQ(0, m_Client.ListDirectory("*.none", &list));

  EXPECT_EQ(0, m_Client.ListDirectory("/empty", &list));
  EXPECT_EQ(0, m_Client.ListDirectory("/missing", &list));
  EXPECT_EQ(kFtpServerError, m_Client.GetLastError());
}

TEST_P(FtpClientTest, SendsCommandsAndRejectsInjectedLines) {
  EXPECT_EQ(1, m_Client.SendCommand("NOOP"));
  EXPECT_EQ(1, m_Client.SetBinaryMode());
  EXPECT_EQ(0, m_Client.SendCommand("BOGUS"));
  EXPECT_EQ(kFtpServerError, m_Client.GetLastError());
  EXPECT_EQ(0, m_Client.GetLastResponse().rfind("500", 0)) << m_Client.GetLastResponse();

  WriteAll(Remote("keep.txt"), "keep");
  for (const std::string line : {"NOOP\r\nDELE keep.txt", "NOOP\nDELE keep.txt"}) {
    EXPECT_EQ(0, m_Client.SendCommand(line));
    EXPECT_EQ(EINVAL, m_Client.GetLastError());
  }
  EXPECT_EQ(0, m_Client.CreateDirectory("x\r\nDELE keep.txt"));
  EXPECT_EQ(0, m_Client.Download("keep.txt\r\nDELE keep.txt", Local("k"), 1));
  EXPECT_TRUE(fs::exists(Remote("keep.txt")));
  EXPECT_EQ(1, m_Client.SendCommand("NOOP"));  // the control connection is still in step
}

TEST_P(FtpClientTest, ReportsTheLastErrorWithTheServerResponse) {
  std::vector<std::string> lines;
  ce::DebugSink previous = ce::SetDebugSink([&](std::string_view text) { lines.emplace_back(text); });

  ASSERT_EQ(0, m_Client.DeleteFile("absent.txt"));
  m_Client.ReportLastError("DeleteFile");
  WriteAll(Local("have.txt"), "x");
  WriteAll(Remote("r.txt"), "x");
  ASSERT_EQ(0, m_Client.Download("r.txt", Local("have.txt"), 0));
  m_Client.ReportLastError("Download");
  ce::SetDebugSink(previous);

  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(0, lines[0].rfind("DeleteFile failed with error 12003.\nFTP server error message: \n550 ", 0)) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("\n\r\n")) << lines[0];
  EXPECT_EQ("Download failed with error 17: File exists\n\r\n", lines[1]);
}

TEST_P(FtpClientTest, FailsEveryRemoteOperationWhenNotConnected) {
  ASSERT_EQ(1, m_Client.Disconnect());
  std::string text;
  WriteAll(Local("f"), "f");
  EXPECT_EQ(0, m_Client.GetCurrentDirectory(&text));
  EXPECT_EQ(0, m_Client.SetCurrentDirectory("/"));
  EXPECT_EQ(0, m_Client.CreateDirectory("d"));
  EXPECT_EQ(0, m_Client.RemoveDirectory("d"));
  EXPECT_EQ(0, m_Client.DeleteFile("f"));
  EXPECT_EQ(0, m_Client.Download("f", Local("g"), 1));
  EXPECT_EQ(0, m_Client.Upload(Local("f"), "f", 0));
  EXPECT_EQ(0, m_Client.UploadDirectory(m_Local.Path(), "", 0));
  EXPECT_EQ(0, m_Client.ListDirectory("/", &text));
  EXPECT_EQ(0, m_Client.SendCommand("NOOP"));
  EXPECT_EQ(ENOTCONN, m_Client.GetLastError());
  EXPECT_FALSE(fs::exists(Remote("d")));
}

TEST_P(FtpClientTest, RefusesAWrongPasswordAndAClosedPort) {
  CFtpClient other;
  EXPECT_EQ(0, other.Connect("127.0.0.1", m_Server->port, kUser, "wrong"));
  EXPECT_EQ(kFtpServerError, other.GetLastError());
  EXPECT_EQ(0, other.GetLastResponse().rfind("530", 0)) << other.GetLastResponse();
  EXPECT_EQ(0, other.SendCommand("NOOP"));

  EXPECT_EQ(0, other.Connect("127.0.0.1", FreeLoopbackPort(SOCK_STREAM), kUser, kPassword));
  EXPECT_EQ(ECONNREFUSED, other.GetLastError());
}

}  // namespace
