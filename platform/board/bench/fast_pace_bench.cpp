// The whole main program Tarvane at fast pace, headless, with the shipped configuration and
// scenario in a temporary program directory and device folder (off the machine's serial ports
// and time server): simulated seconds per second of the program's CPU time, all its threads
// together, over five of its statistics records (three simulated minutes apart), and the context
// switches of its threads per simulated second (the cost of their hand-offs). Pin it to one
// core for a figure that does not depend on the machine's other work: taskset -c N.
// KX_BENCH_BUILD names another build folder whose programs to run instead of this build's, so
// that two versions are measured side by side.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <ce/ipc.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 5;
constexpr int kTimeoutMs = 600000;
// "[2026-12-18 06:48:00]StsToPqdif AppendOneRecord = 1": one statistics record, at its time.
constexpr char kRecordLine[] = "]StsToPqdif AppendOneRecord = ";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An ASCII text as the UTF-16LE bytes of the configuration file.
std::string Utf16(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) bytes += {c, '\0'};
  return bytes;
}

// The program directory and device folder as the run command lays them out, in one temporary
// folder removed at the end with the device folder's message queues.
struct Folders {
  Folders() {
    std::string pattern = (fs::temp_directory_path() / "kx-fast-pace-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    root = pattern;
    program = root / "prog";
    device = root / "device";
  }
  ~Folders() {
    if (root.empty()) return;
    ce::MessageQueue::RemoveDeviceQueues(DeviceDir());
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // KX_DEVICE_DIR of the program.
  std::string DeviceDir() const { return device.string() + "/"; }
  // Lays out the folders with the programs of `build`; false when something is missing.
  bool Lay(const fs::path& build) {
    std::error_code ec;
    const fs::path config = KX_CONFIG_DIR;
    fs::create_directories(program, ec);
    fs::create_directories(device / "Storage Card", ec);
    for (const char* name :
         {"TKPQCfg.ini", "settingroup.ini", "device.icd", "velkor.model", "protocol.ini", "loop.out"}) {
      if (!ec) fs::copy_file(config / name, program / name, ec);
    }
    for (const char* name : {"scenario.ini", "registry.ini", "network_adapters.ini"}) {
      if (!ec) fs::copy_file(config / name, device / name, ec);
    }
    if (!ec) fs::create_symlink(build / "app/Velkor.so", program / "Velkor.so", ec);
    if (!ec) fs::create_directory_symlink(build / "app/res", program / "res", ec);
    if (!ec) fs::copy_file(build / "app/digifaw.ttf", program / "digifaw.ttf", ec);
    std::ofstream serial(device / "serial.ini");
    for (int port = 1; port <= 9; ++port) serial << "COM" << port << '=' << (device / "none").string() << '\n';
    // The time server a loopback address where nothing listens.
    std::string text = ReadText(program / "TKPQCfg.ini");
    const std::string server = Utf16("SERVERIPADDRESS=192.168.1.1");
    const size_t at = text.find(server);
    if (at == std::string::npos) return false;
    text.replace(at, server.size(), Utf16("SERVERIPADDRESS=127.0.0.9"));
    std::ofstream config16(program / "TKPQCfg.ini", std::ios::binary | std::ios::trunc);
    config16 << text;
    return !ec && serial.flush() && config16.flush();
  }
  fs::path root, program, device;
};

// One run of the program in its own process group, its output in a file; ended with its group.
class Run {
 public:
  Run(const fs::path& program, const Folders& folders) : log_(folders.root / "Tarvane.log") {
    setenv("KX_PROGRAM_DIR", (folders.program.string() + "/").c_str(), 1);
    setenv("KX_DEVICE_DIR", folders.DeviceDir().c_str(), 1);
    setenv("KX_SAMPLE_PACE", "fast", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv, environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ > 0) ended_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    notify_ = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(notify_, log_.c_str(), IN_MODIFY);
  }
  // SIGTERM, and SIGKILL for what is left after a minute.
  ~Run() {
    if (pid_ > 0) {
      kill(-pid_, SIGTERM);
      pollfd end{ended_, POLLIN, 0};
      if (poll(&end, 1, 60000) != 1) kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (ended_ >= 0) close(ended_);
    if (notify_ >= 0) close(notify_);
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  bool Started() const { return pid_ > 0 && ended_ >= 0 && notify_ >= 0; }
  double CpuSeconds() const {
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(pid_, &clock) != 0 || clock_gettime(clock, &t) != 0) return -1;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  }
  // Waits for the next statistics record line; its time (seconds of the program's clock), or -1
  // when the program ended or the time-out passed first.
  double NextRecord() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    for (;;) {
      const std::string text = ReadText(log_);
      const size_t at = text.find(kRecordLine, seen_);
      const size_t end = at == std::string::npos ? at : text.find('\n', at);
      if (end != std::string::npos) {
        seen_ = end;
        return ClockSeconds(text.substr(text.rfind('[', at) + 1, at - text.rfind('[', at) - 1));
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd fds[] = {{notify_, POLLIN, 0}, {ended_, POLLIN, 0}};
      if (left.count() <= 0 || poll(fds, 2, static_cast<int>(left.count())) <= 0 || (fds[1].revents & POLLIN))
        return -1;
      char events[4096];
      if (read(notify_, events, sizeof(events)) < 0) return -1;
    }
  }
  // Context switches of all its threads so far (thread hand-offs show here).
  double Switches() const {
    double switches = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
      std::ifstream status(task.path() / "status");
      std::string line;
      while (std::getline(status, line)) {
        if (line.find("ctxt_switches:") != std::string::npos) switches += std::stod(line.substr(line.find(':') + 1));
      }
    }
    return switches;
  }
  std::string Output() const { return ReadText(log_); }

 private:
  // "2026-12-18 06:48:00" as seconds.
  static double ClockSeconds(const std::string& stamp) {
    tm t{};
    if (std::sscanf(stamp.c_str(), "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                    &t.tm_sec) != 6) {
      return -1;
    }
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    return static_cast<double>(timegm(&t));
  }

  fs::path log_;
  pid_t pid_ = -1;
  int ended_ = -1;
  int notify_ = -1;
  size_t seen_ = 0;
};

void BM_TarvaneFastPace(benchmark::State& state) {
  const char* other = std::getenv("KX_BENCH_BUILD");
  const fs::path build = other != nullptr ? fs::path(other) : fs::path(KX_BUILD_DIR);
  for (auto _ : state) {
    Folders folders;
    if (folders.root.empty() || !folders.Lay(build)) {
      state.SkipWithError(("cannot lay out the program directory and device folder for " + build.string()).c_str());
      return;
    }
    Run run(build / "app/Tarvane", folders);
    // From the first record on, so that the start-up is not counted.
    const double first = run.Started() ? run.NextRecord() : -1;
    const double cpu0 = run.CpuSeconds();
    const double switches0 = run.Switches();
    const auto wall0 = std::chrono::steady_clock::now();
    double last = first;
    for (int i = 0; i < kRecords && last >= 0; ++i) last = run.NextRecord();
    const double cpu = run.CpuSeconds() - cpu0;
    const double switches = run.Switches() - switches0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    if (first < 0 || last < 0 || cpu <= 0) {
      state.SkipWithError(("no statistics records from Tarvane: " + run.Output()).c_str());
      return;
    }
    state.SetIterationTime(wall);
    state.counters["simulated_s_per_cpu_s"] = (last - first) / cpu;
    state.counters["simulated_s_per_s"] = (last - first) / wall;
    state.counters["switches_per_simulated_s"] = switches / (last - first);
  }
}
BENCHMARK(BM_TarvaneFastPace)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
