// Velkor: the IEC 61850 server plug-in of a protocol channel. It serves the channel's data
// image through the stack (velkor_server.h) from one worker thread, which takes the change
// codes from a bounded queue, the station port's requests and the last fluctuation record.
// The value blocks it publishes are copied at their notification (block_copies.h).
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "block_copies.h"
#include "failure_switches.h"
#include "comm/fluctuation_record.h"
#include "lineport/line_server.h"
#include "notify_queue.h"
#include "comm/protocol_plugin.h"
#include "velkor_server.h"

class CVelkorPlugin final : public IProtocolPlugin {
 public:
  explicit CVelkorPlugin(const FailureSwitches& switches) : m_Switches(switches) {}
  ~CVelkorPlugin() override;

  int32_t Attach(ICommunicationData* image, RemoteRequestCallback callback, int32_t reserved) override;
  int32_t Detach() override;
  int32_t Reserved() override { return 1; }
  int32_t StartServer() override;
  int32_t StopServer() override;
  int32_t SetConfig(const void*) override { return 1; }
  // Copies the blocks of codes 0 and 1, then queues the code.
  int32_t NotifyDataChanged(int32_t code) override;
  int32_t InitSoeTime() override { return m_Switches.soeTime ? 0 : 1; }
  int32_t PushFluctuation(const FluctuationRecord* record) override;

  // Lets workers held by the "hold" switch go on.
  static void ReleaseHeldWorkers();

 private:
  struct Job {
    std::string line;
    std::promise<std::string> answer;
  };

  void Run();
  bool WaitUntilReleased();
  // Runs a station line in the worker and waits for its answer.
  std::string Execute(const std::string& line);

  const FailureSwitches m_Switches;
  std::mutex m_ImageLock;  // held by the worker while it serves; Detach takes it
  ICommunicationData* m_Image = nullptr;
  CBlockCopies m_Copies;
  CVelkorServer m_Server;
  CNotifyQueue m_Queue;
  lineport::CLineServer m_Port;  // the station port
  std::thread m_Worker;
  std::atomic<bool> m_Stop{false};

  std::mutex m_JobLock;
  std::deque<Job> m_Jobs;
  bool m_Serving = false;  // jobs are taken (under m_JobLock)

  std::mutex m_FluctuationLock;
  FluctuationRecord m_Fluctuation{};
  bool m_FluctuationPending = false;
};
