#include "e2e_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "ce/ipc.h"
#include "ce/text.h"
#include "device_processes.h"
#include "offline_setup.h"
#include "temp_folder.h"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

namespace {

const char* const kShippedConfig[] = {"TKPQCfg.ini",  "settingroup.ini", "device.icd",
                                      "velkor.model", "protocol.ini",    "loop.out"};
// A device folder in the factory state, as the run command lays out a new one.
const char* const kShippedDeviceFiles[] = {"scenario.ini", "registry.ini", "network_adapters.ini"};

int MsLeft(std::chrono::steady_clock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  return left > 0 ? int(left) : 0;
}

}  // namespace

// ---- folders --------------------------------------------------------------------------------

CInstrumentFolders::CInstrumentFolders(const std::vector<std::string>& builtFiles) {
  m_Root = MakeTempFolder("kx-e2e-");
  std::error_code ec;
  fs::create_directories(ProgramDir(), ec);
  fs::create_directories(StorageCard(), ec);
  fs::create_directories(DeviceDir() + "run", ec);
  for (const std::string& file : builtFiles)
    fs::create_symlink(file, ProgramDir() + fs::path(file).filename().string(), ec);
  for (const char* name : kShippedConfig)
    if (!ec) fs::copy_file(fs::path(KX_E2E_CONFIG_DIR) / name, ProgramFile(name), ec);
  if (!ec) fs::copy(fs::path(KX_E2E_APP_DIR) / "res", ProgramDir() + "res", fs::copy_options::recursive, ec);
  if (!ec) fs::copy_file(fs::path(KX_E2E_APP_DIR) / "digifaw.ttf", ProgramFile("digifaw.ttf"), ec);
  for (const char* name : kShippedDeviceFiles)
    if (!ec) fs::copy_file(fs::path(KX_E2E_CONFIG_DIR) / name, DeviceFile(name), ec);
  if (ec) {
    std::cerr << "e2e layout: " << ec.message() << "\n";
    return;
  }
  // Off the machine's serial ports and network; a test that needs a port maps its own.
  kxoffline::MapNoSerialPorts(DeviceDir());
  m_Ok = kxoffline::UseNoTimeServer(ProgramFile("TKPQCfg.ini"));
  if (!m_Ok) std::cerr << "e2e layout: the shipped configuration names another time server\n";
}

CInstrumentFolders::~CInstrumentFolders() {
  std::error_code ec;
  if (m_Root.empty()) return;
  // The queues of programs that ended without closing them (killed, or a reboot request).
  ce::MessageQueue::RemoveDeviceQueues(DeviceDir());
  fs::remove_all(m_Root, ec);
}

bool CInstrumentFolders::WriteFile(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  if (fs::is_symlink(path, ec)) fs::remove(path, ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return bool(out.flush());
}

bool CInstrumentFolders::ReplaceInFile(const std::string& path, const std::string& from, const std::string& to) {
  std::string bytes = ReadFile(path);
  size_t at = bytes.find(from);
  if (at == std::string::npos) return false;
  for (; at != std::string::npos; at = bytes.find(from, at + to.size())) bytes.replace(at, from.size(), to);
  return WriteFile(path, bytes);
}

bool CInstrumentFolders::EditConfig(const std::string& from, const std::string& to, const std::string& file) const {
  auto utf16 = [](const std::string& utf8) {
    std::u16string text;
    ce::Utf8ToUtf16(utf8, &text);
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  };
  return ReplaceInFile(ProgramFile(file), utf16(from), utf16(to));
}

bool CInstrumentFolders::RemoveFile(const std::string& path) {
  std::error_code ec;
  return fs::remove(path, ec);
}

std::vector<pid_t> CInstrumentFolders::DeviceProcesses() const { return ::DeviceProcesses(DeviceDir()); }

std::string CInstrumentFolders::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---- a run ----------------------------------------------------------------------------------

CProgramRun::~CProgramRun() {
  if (m_Pid > 0) {
    // The whole group, stragglers included, even when the leader already ended.
    ::kill(-m_Pid, SIGKILL);
    Reap(true);
  }
  if (m_PidFd >= 0) ::close(m_PidFd);
}

bool CProgramRun::Start(const std::string& program, const std::vector<std::string>& args,
                        const std::vector<std::string>& env) {
  if (m_Pid > 0) return false;
  static int runs = 0;
  m_Name = program + "-" + std::to_string(++runs);
  std::vector<std::string> environment;
  auto given = [&](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (const std::string& e : env)
      if (e.compare(0, name.size(), name) == 0) return true;
    return false;
  };
  auto overridden = [&](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (const char* drop : {"DISPLAY=", "WAYLAND_DISPLAY=", "KX_SAMPLE_PACE=", "KX_DEVICE_DIR=", "KX_PROGRAM_DIR="})
      if (name == drop) return true;
    return given(entry);
  };
  for (char** e = environ; *e; ++e)
    if (!overridden(*e)) environment.push_back(*e);
  for (const std::string& e : {std::string("KX_SAMPLE_PACE=fast"), "KX_DEVICE_DIR=" + m_Folders.DeviceDir(),
                               "KX_PROGRAM_DIR=" + m_Folders.ProgramDir()})
    if (!given(e)) environment.push_back(e);
  environment.insert(environment.end(), env.begin(), env.end());

  const std::string path = m_Folders.ProgramFile(program);
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, StdoutPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, StderrPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attr, 0);
  // As a freshly started program: nothing blocked, the stop signals at their defaults even
  // when this process runs with them ignored.
  sigset_t none, stops;
  sigemptyset(&none);
  sigemptyset(&stops);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&stops, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &stops);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    std::cerr << "e2e: cannot start " << path << ": " << std::strerror(rc) << "\n";
    return false;
  }
  m_Pid = pid;
  m_PidFd = int(::syscall(SYS_pidfd_open, pid, 0));
  return m_PidFd >= 0;
}

bool CProgramRun::Reap(bool wait) {
  if (m_Reaped || m_Pid <= 0) return m_Reaped;
  int status = 0;
  pid_t done;
  while ((done = ::waitpid(m_Pid, &status, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {
  }
  if (done != m_Pid) return false;
  m_Reaped = true;
  m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  return true;
}

void CProgramRun::WatchFolders(int notify) const {
  const uint32_t events = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_ATTRIB;
  inotify_add_watch(notify, m_Folders.Root().c_str(), events);
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(m_Folders.Root(), ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_directory(ec) || it->is_symlink(ec)) continue;
    if (it->path() == fs::path(m_Folders.ProgramDir()) / "res") {
      it.disable_recursion_pending();  // pictures only
      continue;
    }
    inotify_add_watch(notify, it->path().c_str(), events);  // a folder watched already keeps its watch
  }
}

bool CProgramRun::WaitUntil(const std::function<bool()>& done, int timeoutMs, int lookEveryMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const int notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (notify < 0) return done();
  bool result = false;
  for (;;) {
    // Watches first (folders made since the last look included), then the look: nothing that
    // changes in between is missed.
    WatchFolders(notify);
    if ((result = done())) break;
    const bool ended = m_Pid <= 0 || m_Reaped;
    const int left = MsLeft(deadline);
    if (ended || left == 0) break;
    pollfd fds[2] = {{notify, POLLIN, 0}, {m_PidFd, POLLIN, 0}};
    if (::poll(fds, 2, lookEveryMs > 0 ? std::min(left, lookEveryMs) : left) < 0 && errno != EINTR) break;
    char buffer[4096];
    while (::read(notify, buffer, sizeof(buffer)) > 0) {
    }
    if (fds[1].revents) Reap(true);  // one more look after the end, then stop
  }
  ::close(notify);
  return result;
}

bool CProgramRun::WaitForOutput(const std::string& text, int timeoutMs) {
  return WaitUntil([&] { return Output().find(text) != std::string::npos; }, timeoutMs);
}

bool CProgramRun::WaitForFileText(const std::string& path, const std::string& text, int timeoutMs,
                                  const Decoder& decode) {
  return WaitUntil(
      [&] {
        std::string bytes = CInstrumentFolders::ReadFile(path);
        return (decode ? decode(bytes) : bytes).find(text) != std::string::npos;
      },
      timeoutMs);
}

std::string CProgramRun::SystemLog() const {
  std::string text;
  ce::GbkToUtf8(CInstrumentFolders::ReadFile(m_Folders.StorageCard() + "PQsysLog.log"), &text);
  return text;
}

bool CProgramRun::WaitForSystemLog(const std::string& text, int timeoutMs) {
  return WaitUntil([&] { return SystemLog().find(text) != std::string::npos; }, timeoutMs);
}

std::string CProgramRun::Panel(const std::string& command, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  if (!m_PanelConnected) {
    const std::string port = m_Folders.DeviceDir() + "run/panel";
    m_PanelConnected = WaitUntil([&] { return m_Panel.Connect(port); }, timeoutMs);
    if (!m_PanelConnected) return {};
  }
  std::string answer = m_Panel.Command(command, MsLeft(deadline));
  if (answer.empty()) {
    m_Panel.Close();
    m_PanelConnected = false;
  }
  return answer;
}

int CProgramRun::WaitForExit(int timeoutMs) {
  if (m_Pid <= 0) return -1;
  WaitUntil([&] { return Reap(false); }, timeoutMs);
  return m_Reaped ? m_Status : -1;
}

bool CProgramRun::Signal(int signal) { return Running() && ::kill(-m_Pid, signal) == 0; }

int CProgramRun::Stop(int signal, int timeoutMs) {
  Signal(signal);
  return WaitForExit(timeoutMs);
}

std::string CProgramRun::Output() const {
  if (m_Name.empty()) return {};
  return CInstrumentFolders::ReadFile(StderrPath()) + CInstrumentFolders::ReadFile(StdoutPath());
}

// ---- the fixture ------------------------------------------------------------------------------

void E2eTest::TearDown() {
  if (!HasFailure()) return;
  std::cout << "---- " << m_Run.StderrPath() << " ----\n"
            << CInstrumentFolders::ReadFile(m_Run.StderrPath()) << "\n---- " << m_Run.StdoutPath() << " ----\n"
            << CInstrumentFolders::ReadFile(m_Run.StdoutPath()) << "\n---- system log ----\n"
            << m_Run.SystemLog() << "\n----\n";
}

}  // namespace e2e
