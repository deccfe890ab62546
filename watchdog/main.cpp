// Sentrel: the first program of the device. Starts the main program and the discovery
// responder, starts the main program again whenever it ends, and reboots the device when the
// heartbeat stops, free memory runs low or a system error window is shown.
#include <sysexits.h>

#include <cstdint>
#include <memory>

#include "ce/ipc.h"
#include "ce/system.h"
#include "foundation/msg_queue.h"
#include "heartbeat_monitor.h"
#include "process_control.h"
#include "stop_signals.h"
#include "supervisor.h"
#include "watchdog.h"
#include "watchdog_config.h"
#include "watchdog_log.h"

namespace {

constexpr int kAlreadyRunningExitCode = 10;
// config.ini cannot be read or lacks a key: nothing was started.
constexpr int kConfigUnusableExitCode = EX_CONFIG;
constexpr const char* kHeartbeatQueue = "MsgQueueTest";
constexpr uint32_t kHeartbeatMessageSize = 1024;
constexpr uint32_t kHeartbeatQueueDepth = 10;  // the system's default message limit

// Sentrel's ends that skip main's own (a stop signal, a reboot) come once every program it
// started has ended: nobody writes the heartbeat any more, and its queue goes with Sentrel.
void RemoveHeartbeatQueue() { ce::MessageQueue::RemoveStale(kHeartbeatQueue); }

}  // namespace

int main() {
  BlockStopSignals();
  ce::NamedMutex single;
  if (single.Create("my app") == ce::NamedMutex::Result::AlreadyExists) return kAlreadyRunningExitCode;

  const std::string ini = ConfigFilePath();
  std::unique_ptr<CWatchdogLog> log = CWatchdogLog::Create(ReadLogPath(ini));
  if (!log) return 0;
  CWatchdogConfig config;
  if (!ReadWatchdogConfig(ini, log.get(), &config)) return kConfigUnusableExitCode;
  uint64_t threshold = 0;
  if (!ReadMemoryThreshold(ini, log.get(), &threshold)) return kConfigUnusableExitCode;

  CProcessControl processes(log.get());
  HeartbeatMonitor monitor;
  monitor.Init();
  monitor.Start();
  // The queue is there before anything can end Sentrel early (a stop signal, an error window's
  // reboot), so that their removal of it is never followed by its creation.
  CMsgQueue queue;
  queue.Open(kHeartbeatQueue, kHeartbeatMessageSize, 0, kHeartbeatQueueDepth);
  queue.SetReceiver([&monitor](const void* data, uint32_t length) { HeartbeatCallback(data, length, &monitor); });
  WatchStopSignals(&processes, log.get(), RemoveHeartbeatQueue);

  // A reboot ends the device: every program started here first, then Sentrel itself.
  auto RebootSystem = [&processes] {
    processes.EndStartedAndExit([] {
      RemoveHeartbeatQueue();
      ce::RequestReboot("watchdog");
    });
  };
  CSupervisor supervisor(log.get(), &monitor, threshold, CSupervisor::SystemSeams(RebootSystem));
  supervisor.Start();

  CWatchdog(config, log.get(), &processes, &monitor).Run();
  queue.Close();
  processes.EndStarted();  // the discovery responder
  return 0;
}
