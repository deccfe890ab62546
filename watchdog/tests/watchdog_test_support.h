// Shared pieces of the watchdog tests: a device folder with a program folder inside it, copies
// of the stand-in programs under names no other test uses, config.ini files and the log.
#pragma once
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "ce/debug.h"
#include "ce/text.h"
#include "device_processes.h"
#include "temp_device_dir.h"

namespace wdtest {

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The INI text as UTF-16LE with byte-order mark.
inline std::string Utf16File(const std::string& text) {
  std::u16string units = ce::ToUtf16(text);
  std::string bytes = "\xFF\xFE";
  for (char16_t u : units) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

// The log file (GBK) as UTF-8.
inline std::string ReadLog(const std::string& path) {
  std::string text;
  ce::GbkToUtf8(Slurp(path), &text);
  return text;
}

inline size_t CountOf(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// A name no other test process uses: `stem`, this process's id and a running number.
inline std::string UniqueName(const std::string& stem) {
  static int next = 0;
  return stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(++next);
}

// Captures the debug output (message boxes) while it lives.
class DebugCapture {
 public:
  DebugCapture() {
    ce::SetDebugSink([this](std::string_view line) {
      std::lock_guard<std::mutex> lock(m_Lock);
      m_Text.append(line);
    });
  }
  ~DebugCapture() { ce::SetDebugSink(nullptr); }
  std::string Text() {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Text;
  }

 private:
  std::mutex m_Lock;
  std::string m_Text;
};

// Polls `done` every 10 ms for at most `timeoutMs`; its last answer.
template <typename Done>
bool WaitUntil(Done done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    ::poll(nullptr, 0, 10);
  }
  return true;
}

// Keeps the calling thread (and the programs it starts) on the first of its cores while it
// lives.
class OneCore {
 public:
  OneCore() {
    ::sched_getaffinity(0, sizeof(m_Saved), &m_Saved);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &m_Saved)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    ::sched_setaffinity(0, sizeof(one), &one);
  }
  ~OneCore() { ::sched_setaffinity(0, sizeof(m_Saved), &m_Saved); }
  OneCore(const OneCore&) = delete;
  OneCore& operator=(const OneCore&) = delete;

 private:
  cpu_set_t m_Saved;
};

class Folders {
 public:
  Folders() { std::filesystem::create_directories(ProgramDir()); }
  // Whatever a test leaves running of its device ends with the folder.
  ~Folders() {
    for (pid_t pid : ::DeviceProcesses(DeviceDir())) ::kill(pid, SIGKILL);
  }
  std::string ProgramDir() const { return m_Dev.Path() + "prog/"; }
  std::string DeviceDir() const { return m_Dev.Path(); }
  std::string LogPath() const { return m_Dev.Path() + "watchdog.log"; }
  std::string ConfigPath() const { return ProgramDir() + "config.ini"; }

  // Copies a stand-in program into the program folder under `name`; returns its path.
  std::string CopyProgram(const std::string& source, const std::string& name) const {
    std::string path = ProgramDir() + name;
    std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
    return path;
  }

 private:
  TempDeviceDir m_Dev;
};

}  // namespace wdtest
