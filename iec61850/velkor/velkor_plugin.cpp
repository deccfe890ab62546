#include "velkor_plugin.h"

#include <condition_variable>
#include <fstream>
#include <sstream>
#include <vector>

#include <tq61850c/sim.h>

#include "ce/debug.h"
#include "ce/paths.h"
#include "station_commands.h"

namespace {

// Workers held by the "hold" switch wait here.
std::mutex g_HoldLock;
std::condition_variable g_HoldRelease;
bool g_Released = false;

constexpr int kLoopMs = 50;  // reports go out at least this often

// The station port: a few stations at once; one that sends nothing for a minute is closed.
constexpr lineport::Limits kStationLimits{.maxClients = 8, .maxLine = 4096, .stallMs = 10000, .idleMs = 60000};

void Log(const std::string& text) { ce::DebugOutput("[Velkor] " + text + "\r\n"); }

// The IED name of device.icd in the program directory; empty when it has none.
std::string IedName(const std::string& icdPath) {
  std::ifstream in(icdPath);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  const size_t at = s.find("<IED ");
  const size_t name = at == std::string::npos ? at : s.find("name=\"", at);
  const size_t end = name == std::string::npos ? name : s.find('"', name + 6);
  return end == std::string::npos ? "" : s.substr(name + 6, end - name - 6);
}

}  // namespace

void CVelkorPlugin::ReleaseHeldWorkers() {
  {
    std::lock_guard g(g_HoldLock);
    g_Released = true;
  }
  g_HoldRelease.notify_all();
}

CVelkorPlugin::~CVelkorPlugin() {
  StopServer();
  Detach();
}

int32_t CVelkorPlugin::Attach(ICommunicationData* image, RemoteRequestCallback callback, int32_t) {
  if (m_Switches.attach || !image) return 0;
  std::lock_guard g(m_ImageLock);
  m_Image = image;
  m_Copies.SetImage(image);
  m_Server.SetImage(image, callback);
  return 1;
}

int32_t CVelkorPlugin::Detach() {
  std::lock_guard g(m_ImageLock);
  m_Image = nullptr;
  m_Copies.SetImage(nullptr);
  m_Server.SetImage(nullptr, nullptr);
  return m_Switches.detach ? 0 : 1;
}

int32_t CVelkorPlugin::StartServer() {
  if (m_Switches.start) return 0;
  if (m_Worker.joinable()) return 1;
  std::lock_guard g(m_ImageLock);
  if (!m_Image) {
    Log("StartServer without an attached image");
    return 0;
  }
  const std::string dir = ce::ProgramDir();
  const std::string ied = IedName(dir + "device.icd");
  if (ied.empty() || !m_Server.Open(dir + "velkor.model", ied)) {
    if (ied.empty()) Log("no IED name in " + dir + "device.icd");
    return 0;
  }
  m_Server.PublishAll();
  m_Stop = false;
  {
    std::lock_guard j(m_JobLock);
    m_Serving = true;
  }
  m_Worker = std::thread(&CVelkorPlugin::Run, this);
  std::string error;
  if (!m_Port.Open(
          ce::RuntimeDir() + "iec61850", kStationLimits, [this](const std::string& line) { return Execute(line); },
          [](const std::string& text) { Log("station port: " + text); }, &error))
    Log("station port: " + error);
  return 1;
}

int32_t CVelkorPlugin::StopServer() {
  if (!m_Worker.joinable()) return 1;
  {
    std::lock_guard g(g_HoldLock);
    m_Stop = true;
  }
  g_HoldRelease.notify_all();
  m_Queue.Wake();
  m_Worker.join();
  m_Port.Close();  // its waiting request was answered when the worker ended
  const uint64_t dropped = m_Queue.Dropped();
  if (dropped) Log(std::to_string(dropped) + " change codes dropped");
  const uint64_t reports = TqSimDroppedReports();
  if (reports) Log(std::to_string(reports) + " reports dropped");
  std::lock_guard g(m_ImageLock);
  m_Server.Close();
  return 1;
}

int32_t CVelkorPlugin::NotifyDataChanged(int32_t code) {
  m_Copies.Take(code);
  return m_Queue.Push(code) ? 1 : 0;
}

int32_t CVelkorPlugin::PushFluctuation(const FluctuationRecord* record) {
  if (!record) return 0;
  {
    std::lock_guard g(m_FluctuationLock);
    m_Fluctuation = *record;
    m_FluctuationPending = true;
  }
  m_Queue.Wake();
  return 1;
}

bool CVelkorPlugin::WaitUntilReleased() {
  if (!m_Switches.hold) return true;
  std::unique_lock g(g_HoldLock);
  g_HoldRelease.wait(g, [this] { return g_Released || m_Stop; });
  g_Released = false;  // one release per held worker
  return !m_Stop;
}

void CVelkorPlugin::Run() {
  if (WaitUntilReleased()) {
    while (!m_Stop) {
      std::vector<int32_t> codes;
      int32_t code = -1;
      if (m_Queue.Pop(&code, kLoopMs)) codes.push_back(code);
      // Requests see every change notified before they were made.
      std::deque<Job> jobs;
      {
        std::lock_guard j(m_JobLock);
        jobs.swap(m_Jobs);
      }
      while (codes.size() < CNotifyQueue::kCapacity && m_Queue.Pop(&code, 0)) codes.push_back(code);
      FluctuationRecord fluctuation{};
      bool fluctuationPending = false;
      {
        std::lock_guard g(m_FluctuationLock);
        std::swap(fluctuationPending, m_FluctuationPending);
        fluctuation = m_Fluctuation;
      }
      std::lock_guard g(m_ImageLock);
      for (int32_t c : codes) m_Server.Publish(c, m_Copies);
      if (fluctuationPending) m_Server.PublishFluctuation(fluctuation);
      for (Job& job : jobs) job.answer.set_value(RunStationCommand(job.line, m_Server, m_Queue.Dropped()));
      m_Server.SendReports();
    }
  }
  std::lock_guard j(m_JobLock);
  m_Serving = false;
  for (Job& job : m_Jobs) job.answer.set_value("error server stopped");
  m_Jobs.clear();
}

std::string CVelkorPlugin::Execute(const std::string& line) {
  std::future<std::string> answer;
  {
    std::lock_guard j(m_JobLock);
    if (!m_Serving) return "error server stopped";
    m_Jobs.push_back({line, {}});
    answer = m_Jobs.back().answer.get_future();
  }
  m_Queue.Wake();
  return answer.get();
}
