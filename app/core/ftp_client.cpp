#include "core/ftp_client.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ce/debug.h"
#include "core/inet_address.h"

namespace {

constexpr int kTimeoutMs = 30000;
constexpr size_t kMaxReplyBytes = 64 * 1024;
constexpr size_t kMaxListingBytes = 16 * 1024 * 1024;
constexpr uint32_t kDefaultTextSize = 256;

// Waits until `fd` is ready for `events`; false with errno set on time-out or error.
bool WaitReady(int fd, short events) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int rc = poll(&p, 1, kTimeoutMs);
    if (rc > 0) return true;
    if (rc == 0) {
      errno = ETIMEDOUT;
      return false;
    }
    if (errno != EINTR) return false;
  }
}

int ConnectTcp(const sockaddr_in& address) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    if (errno != EINPROGRESS || !WaitReady(fd, POLLOUT)) {
      const int error = errno;
      close(fd);
      errno = error;
      return -1;
    }
    int error = 0;
    socklen_t length = sizeof(error);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      close(fd);
      errno = error != 0 ? error : ECONNREFUSED;
      return -1;
    }
  }
  return fd;
}

bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    if (!WaitReady(fd, POLLOUT)) return false;
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Bytes received (0 at the end of the stream), or -1 with errno set.
ssize_t ReceiveSome(int fd, char* buffer, size_t size) {
  for (;;) {
    if (!WaitReady(fd, POLLIN)) return -1;
    const ssize_t n = recv(fd, buffer, size, 0);
    if (n >= 0) return n;
    if (errno != EINTR && errno != EAGAIN) return -1;
  }
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)" -> port.
bool ParsePassivePort(const std::string& text, uint16_t* port) {
  const size_t open = text.find('(');
  if (open == std::string::npos) return false;
  int values[6];
  char close = 0;
  if (std::sscanf(text.c_str() + open, "(%d,%d,%d,%d,%d,%d%c", &values[0], &values[1], &values[2], &values[3],
                  &values[4], &values[5], &close) != 7 ||
      close != ')')
    return false;
  for (int v : values)
    if (v < 0 || v > 255) return false;
  *port = static_cast<uint16_t>(values[4] * 256 + values[5]);
  return *port != 0;
}

// "257 "/a ""quoted"" folder" created" -> /a "quoted" folder
bool ParseQuotedPath(const std::string& text, std::string* path) {
  size_t i = text.find('"');
  if (i == std::string::npos) return false;
  std::string result;
  for (++i; i < text.size(); ++i) {
    if (text[i] == '"') {
      if (i + 1 < text.size() && text[i + 1] == '"') {
        result += '"';
        ++i;
        continue;
      }
      *path = result;
      return true;
    }
    result += text[i];
  }
  return false;
}

struct RemoteEntry {
  std::string name;
  bool folder = false;
};

std::vector<std::string_view> SplitLines(std::string_view data) {
  std::vector<std::string_view> lines;
  while (!data.empty()) {
    size_t end = data.find('\n');
    std::string_view line = data.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    if (end == std::string_view::npos) break;
    data.remove_prefix(end + 1);
  }
  return lines;
}

// Skips `count` blank-separated fields; returns the rest of the line after the blanks.
bool SkipFields(std::string_view* line, int count) {
  for (int i = 0; i < count; ++i) {
    size_t start = line->find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    size_t end = line->find(' ', start);
    if (end == std::string_view::npos) return false;
    line->remove_prefix(end);
  }
  size_t start = line->find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  line->remove_prefix(start);
  return true;
}

// One line of a LIST reply, Unix ("drwxr-xr-x 2 u g 4096 Jan 1 12:00 name") or DOS
// ("01-31-24  10:15AM  <DIR>  name"). False for lines that name no file or folder.
bool ParseListLine(std::string_view line, RemoteEntry* entry) {
  if (line.size() > 10 && (line[0] == 'd' || line[0] == '-' || line[0] == 'l')) {
    std::string_view name = line;
    if (!SkipFields(&name, 8)) return false;
    if (line[0] == 'l') name = name.substr(0, name.find(" -> "));
    entry->name = std::string(name);
    entry->folder = line[0] == 'd';
    return true;
  }
  if (line.size() > 8 && line[2] == '-' && line[5] == '-') {
    std::string_view rest = line;
    if (!SkipFields(&rest, 2)) return false;
    const bool folder = rest.starts_with("<DIR>");
    if (!folder && (rest.empty() || rest[0] < '0' || rest[0] > '9')) return false;
    if (!SkipFields(&rest, 1)) return false;
    entry->name = std::string(rest);
    entry->folder = folder;
    return true;
  }
  return false;
}

// One line of an MLSD reply: "type=file;size=3;modify=...; name".
bool ParseMlsdLine(std::string_view line, RemoteEntry* entry) {
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos || blank + 1 >= line.size()) return false;
  std::string facts(line.substr(0, blank));
  std::transform(facts.begin(), facts.end(), facts.begin(), [](unsigned char c) { return std::tolower(c); });
  facts.insert(0, ";");
  if (facts.find(";type=dir;") != std::string::npos) entry->folder = true;
  else if (facts.find(";type=file;") != std::string::npos) entry->folder = false;
  else return false;  // cdir, pdir and special entries
  entry->name = std::string(line.substr(blank + 1));
  return true;
}

std::vector<RemoteEntry> ParseListing(std::string_view data, bool mlsd) {
  std::vector<RemoteEntry> entries;
  for (std::string_view line : SplitLines(data)) {
    RemoteEntry entry;
    const bool ok = mlsd ? ParseMlsdLine(line, &entry) : ParseListLine(line, &entry);
    if (ok && entry.name != "." && entry.name != "..") entries.push_back(std::move(entry));
  }
  return entries;
}

bool HasWildcard(std::string_view text) { return text.find_first_of("*?[") != std::string_view::npos; }

// Final path piece of a local folder ("/a/b/" -> "b"); empty when the path has no '/'.
std::string LastPathPiece(std::string* folder) {
  while (folder->size() > 1 && folder->back() == '/') folder->pop_back();
  const size_t slash = folder->rfind('/');
  if (slash == std::string::npos) return {};
  return folder->substr(slash + 1);
}

}  // namespace

CFtpClient::CFtpClient() = default;

CFtpClient::~CFtpClient() { Disconnect(); }

void CFtpClient::Fail(int error) { m_LastError = error; }

void CFtpClient::FailReply(const Reply& reply) {
  m_LastError = kFtpServerError;
  m_LastResponse = reply.text;
}

void CFtpClient::CloseControl() {
  if (m_Control >= 0) close(m_Control);
  m_Control = -1;
  m_Connected = 0;
  m_Pending.clear();
}

bool CFtpClient::CheckConnected() {
  if (m_Connected && m_Control >= 0) return true;
  Fail(ENOTCONN);
  return false;
}

bool CFtpClient::SendLine(std::string_view line) {
  std::string text(line);
  text += "\r\n";
  if (SendAll(m_Control, text.data(), text.size())) return true;
  Fail(errno);
  CloseControl();
  return false;
}

bool CFtpClient::ReadReply(Reply* reply) {
  reply->code = 0;
  reply->text.clear();
  std::string firstCode;
  for (;;) {
    size_t end;
    while ((end = m_Pending.find('\n')) == std::string::npos) {
      if (m_Pending.size() > kMaxReplyBytes || reply->text.size() > kMaxReplyBytes) {
        Fail(EPROTO);
        CloseControl();
        return false;
      }
      char buffer[4096];
      const ssize_t n = ReceiveSome(m_Control, buffer, sizeof(buffer));
      if (n <= 0) {
        Fail(n == 0 ? ECONNRESET : errno);
        CloseControl();
        return false;
      }
      m_Pending.append(buffer, static_cast<size_t>(n));
    }
    std::string line = m_Pending.substr(0, end);
    m_Pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!reply->text.empty()) reply->text += '\n';
    reply->text += line;

    const bool hasCode =
        line.size() >= 3 && std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; });
    if (firstCode.empty()) {
      if (!hasCode) {
        Fail(EPROTO);
        CloseControl();
        return false;
      }
      firstCode = line.substr(0, 3);
      if (line.size() > 3 && line[3] == '-') continue;  // multi-line reply
      break;
    }
    if (hasCode && line.compare(0, 3, firstCode) == 0 && (line.size() == 3 || line[3] == ' ')) break;
  }
  reply->code = std::stoi(firstCode);
  m_LastResponse = reply->text;
  return true;
}

bool CFtpClient::Command(std::string_view line, int lowest, int highest, Reply* reply) {
  Reply local;
  Reply* r = reply != nullptr ? reply : &local;
  if (!SendLine(line)) return false;
  do {
    if (!ReadReply(r)) return false;
  } while (r->code < 200);
  if (r->code >= lowest && r->code <= highest) return true;
  FailReply(*r);
  return false;
}

bool CFtpClient::CommandWithArgument(std::string_view verb, std::string_view argument, int lowest, int highest,
                                     Reply* reply) {
  if (HasLineBreak(argument)) {
    Fail(EINVAL);
    return false;
  }
  std::string line(verb);
  if (!argument.empty()) {
    line += ' ';
    line += argument;
  }
  return Command(line, lowest, highest, reply);
}

int CFtpClient::OpenPassive() {
  Reply reply;
  if (!Command("PASV", 227, 227, &reply)) return -1;
  uint16_t port = 0;
  if (!ParsePassivePort(reply.text, &port)) {
    FailReply(reply);
    return -1;
  }
  // The data connection goes to the server we are talking to, whatever address the reply names.
  sockaddr_in peer{};
  socklen_t length = sizeof(peer);
  if (getpeername(m_Control, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    Fail(errno);
    return -1;
  }
  peer.sin_port = htons(port);
  const int fd = ConnectTcp(peer);
  if (fd < 0) Fail(errno);
  return fd;
}

template <typename Transfer>
bool CFtpClient::DataCommand(std::string_view type, std::string_view verb, std::string_view argument,
                             Transfer&& transfer) {
  if (HasLineBreak(argument)) {
    Fail(EINVAL);
    return false;
  }
  if (!CommandWithArgument("TYPE", type, 200, 299)) return false;
  const int data = OpenPassive();
  if (data < 0) return false;
  std::string line(verb);
  if (!argument.empty()) {
    line += ' ';
    line += argument;
  }
  Reply reply;
  if (!SendLine(line) || !ReadReply(&reply)) {
    close(data);
    return false;
  }
  if (reply.code >= 300) {
    close(data);
    FailReply(reply);
    return false;
  }
  const bool moved = transfer(data);
  const int transferError = errno;
  close(data);
  if (reply.code < 200) {  // the final reply follows the transfer
    if (!ReadReply(&reply)) return false;
    if (reply.code < 200 || reply.code >= 300) {
      FailReply(reply);
      return false;
    }
  }
  if (!moved) Fail(transferError);
  return moved;
}

int CFtpClient::Connect(std::string server, int port, std::string user, std::string password) {
  Disconnect();
  if (port <= 0 || port > 65535 || HasLineBreak(user) || HasLineBreak(password)) {
    Fail(EINVAL);
    return 0;
  }
  sockaddr_in address{};
  if (!ResolveIpv4(server, static_cast<uint16_t>(port), &address)) {
    Fail(errno);
    return 0;
  }
  m_Control = ConnectTcp(address);
  if (m_Control < 0) {
    Fail(errno);
    return 0;
  }
  Reply reply;
  do {
    if (!ReadReply(&reply)) return 0;
  } while (reply.code < 200);
  if (reply.code != 220) {
    FailReply(reply);
    CloseControl();
    return 0;
  }
  if (!CommandWithArgument("USER", user, 200, 399, &reply) ||
      (reply.code == 331 && !CommandWithArgument("PASS", password, 200, 299, &reply))) {
    CloseControl();
    return 0;
  }
  if (reply.code != 230 && reply.code != 202) {  // an account is asked for: not supported
    FailReply(reply);
    CloseControl();
    return 0;
  }
  m_Connected = 1;
  m_Features = 0;
  if (Command("FEAT", 211, 211, &reply)) {
    for (std::string_view line : SplitLines(reply.text)) {
      line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
      if (line.starts_with("MLST")) m_Features |= 1;
    }
  }
  return 1;
}

int CFtpClient::Disconnect() {
  if (m_Control >= 0 && m_Connected) SendLine("QUIT");
  CloseControl();
  return 1;
}

int CFtpClient::GetCurrentDirectory(std::string* folder) {
  if (!CheckConnected()) return 0;
  Reply reply;
  if (!Command("PWD", 257, 257, &reply)) return 0;
  if (!ParseQuotedPath(reply.text, folder)) {
    FailReply(reply);
    return 0;
  }
  return 1;
}

int CFtpClient::SetCurrentDirectory(std::string folder) {
  return CheckConnected() && CommandWithArgument("CWD", folder, 200, 299) ? 1 : 0;
}

int CFtpClient::CreateDirectory(std::string folder) {
  return CheckConnected() && CommandWithArgument("MKD", folder, 257, 257) ? 1 : 0;
}

int CFtpClient::RemoveDirectory(std::string folder) {
  return CheckConnected() && CommandWithArgument("RMD", folder, 200, 299) ? 1 : 0;
}

int CFtpClient::DeleteFile(std::string remoteFile) {
  return CheckConnected() && CommandWithArgument("DELE", remoteFile, 200, 299) ? 1 : 0;
}

int CFtpClient::Download(std::string remoteFile, std::string localFile, int overwrite) {
  if (!CheckConnected()) return 0;
  struct stat existing {};
  if (!overwrite && lstat(localFile.c_str(), &existing) == 0) {
    Fail(EEXIST);
    return 0;
  }
  std::string temporary = localFile + ".part-XXXXXX";
  const int file = mkstemp(temporary.data());
  if (file < 0) {
    Fail(errno);
    return 0;
  }
  bool ok = fchmod(file, 0644) == 0;
  ok = ok && DataCommand("I", "RETR", remoteFile, [file](int data) {
         char buffer[16384];
         for (;;) {
           const ssize_t n = ReceiveSome(data, buffer, sizeof(buffer));
           if (n < 0) return false;
           if (n == 0) return true;
           for (ssize_t done = 0; done < n;) {
             const ssize_t w = write(file, buffer + done, static_cast<size_t>(n - done));
             if (w < 0 && errno != EINTR) return false;
             if (w > 0) done += w;
           }
         }
       });
  // Without overwrite the file is published with link(), which never replaces an existing one.
  if (ok && (fsync(file) != 0 || (overwrite ? rename(temporary.c_str(), localFile.c_str()) != 0
                                            : link(temporary.c_str(), localFile.c_str()) != 0))) {
    Fail(errno);
    ok = false;
  }
  close(file);
  if (!ok || !overwrite) unlink(temporary.c_str());
  return ok ? 1 : 0;
}

int CFtpClient::Upload(std::string localFile, std::string remoteFile, int send) {
  if (!CheckConnected()) return 0;
  if (!send) return 1;
  const int file = open(localFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    Fail(errno);
    return 0;
  }
  const bool ok = DataCommand("I", "STOR", remoteFile, [file](int data) {
    char buffer[16384];
    for (;;) {
      const ssize_t n = read(file, buffer, sizeof(buffer));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return shutdown(data, SHUT_WR) == 0;
      if (!SendAll(data, buffer, static_cast<size_t>(n))) return false;
    }
  });
  close(file);
  return ok ? 1 : 0;
}

int CFtpClient::UploadDirectory(std::string localFolder, std::string remoteBase, int send) {
  if (!CheckConnected()) return 0;
  const std::string name = LastPathPiece(&localFolder);
  if (name.empty()) {
    Fail(EINVAL);
    return 0;
  }
  const std::string remoteFolder = remoteBase.empty() ? name : remoteBase + "/" + name;
  CreateDirectory(remoteFolder);  // it may exist already

  DIR* dir = opendir(localFolder.c_str());
  if (dir == nullptr) return 1;
  std::vector<std::pair<std::string, bool>> entries;  // name, is folder
  while (const dirent* e = readdir(dir)) {
    const std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    struct stat info {};
    if (lstat((localFolder + "/" + entry).c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) entries.emplace_back(entry, true);
    else if (S_ISREG(info.st_mode)) entries.emplace_back(entry, false);
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end());
  for (const auto& [entry, folder] : entries) {
    const std::string local = localFolder + "/" + entry;
    const int ok =
        folder ? UploadDirectory(local, remoteFolder, send) : Upload(local, remoteFolder + "/" + entry, send);
    if (!ok) return 0;
  }
  return 1;
}

bool CFtpClient::ReadListing(std::string_view verb, std::string_view folder, std::string* data) {
  data->clear();
  return DataCommand("A", verb, folder, [data](int fd) {
    char buffer[16384];
    for (;;) {
      const ssize_t n = ReceiveSome(fd, buffer, sizeof(buffer));
      if (n <= 0) return n == 0;
      if (data->size() + static_cast<size_t>(n) > kMaxListingBytes) {
        errno = EFBIG;
        return false;
      }
      data->append(buffer, static_cast<size_t>(n));
    }
  });
}

int CFtpClient::ListDirectory(std::string pattern, std::string* list) {
  if (!CheckConnected()) return 0;
  std::string folder = pattern;
  std::string filter;
  const size_t slash = pattern.rfind('/');
  const std::string last = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  if (HasWildcard(last)) {
    folder = slash == std::string::npos ? std::string() : pattern.substr(0, std::max<size_t>(slash, 1));
    filter = last == "*.*" ? "*" : last;
  }
  const bool mlsd = (m_Features & 1) != 0;
  std::string data;
  if (!ReadListing(mlsd ? "MLSD" : "LIST", folder, &data)) return 0;

  std::string text;
  for (const RemoteEntry& entry : ParseListing(data, mlsd)) {
    if (!filter.empty() && fnmatch(filter.c_str(), entry.name.c_str(), 0) != 0) continue;
    text += (entry.folder ? "d:" : "f:") + entry.name + "\n";
  }
  if (text.empty()) {
    Fail(ENOENT);
    return 0;
  }
  *list = text + "\n";
  return 1;
}

int CFtpClient::SendCommand(std::string command) {
  if (!CheckConnected()) return 0;
  if (HasLineBreak(command)) {
    Fail(EINVAL);
    return 0;
  }
  return Command(command, 200, 399) ? 1 : 0;
}

int CFtpClient::SetAsciiMode() {
  SendCommand("TYPE A");
  return 1;
}

int CFtpClient::SetBinaryMode() {
  SendCommand("TYPE I");
  return 1;
}

void CFtpClient::ReportLastError(std::string_view operation) {
  const int error = m_LastError;
  std::string response;
  if (error == kFtpServerError) response = m_LastResponse;
  std::string text = std::string(operation) + " failed with error " + std::to_string(error);
  const char* description = error == kFtpServerError ? nullptr : strerrordesc_np(error);
  if (description != nullptr) text += std::string(": ") + description + "\n";
  else text += ".\n";
  if (!response.empty()) text += "FTP server error message: \n" + response + "\n";
  ce::DebugOutput(text + "\r\n");
}

void CFtpClient::GetDefaultSize(uint32_t* size) { *size = kDefaultTextSize; }
