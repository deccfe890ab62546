#include "core/relay_control.h"

#include <algorithm>

#include <board/ioctl.h>
#include <ce/debug.h>

#include "foundation/callback.h"
#include "foundation/system_helpers.h"

namespace {

bool SendU32(board::Handle h, uint32_t code, uint32_t value) {
  return board::IoControl(h, code, &value, sizeof(value), nullptr, 0, nullptr);
}

}  // namespace

CRelayControl::~CRelayControl() { Close(); }

int CRelayControl::Init() {
  Close();
  m_Interrupt.Reset();
  m_hGio = board::Open("GIO1:");
  if (m_hGio == board::kInvalidHandle) {
    ce::DebugOutput("CRelayControl::Init failed(GIO1).\r\n");
    return 0;
  }
  m_hGin = board::Open("GIN1:");
  if (m_hGin == board::kInvalidHandle) {
    ce::DebugOutput("CRelayControl::Init failed(GIN1). \r\n");
    return 0;
  }
  {
    std::lock_guard lock(m_OutputMutex);
    for (uint32_t pin : kRelayPins) SendU32(m_hGio, board::gio::kOutputOff, pin);
    m_Output[0] = m_Output[1] = 0;
  }
  for (uint32_t input = 0; input < 2; ++input) {
    m_hDINotify[input] = std::make_unique<ce::Event>(false, false);
    board::gin::Registration registration{input, m_hDINotify[input].get()};
    if (!board::IoControl(m_hGin, board::gin::kRegister, &registration, sizeof(registration), nullptr, 0, nullptr)) {
      ce::DebugOutput("CRelayControl::Init failed(m_hDINotify == NULL).\r\n");
      return 0;
    }
  }
  return 1;
}

void CRelayControl::Close() {
  for (uint32_t input = 0; input < 2; ++input) {
    if (!m_hDINotify[input]) continue;
    if (m_hGin != board::kInvalidHandle) SendU32(m_hGin, board::gin::kUnregister, input);
    m_hDINotify[input].reset();
  }
  if (m_hGin != board::kInvalidHandle) board::Close(m_hGin);
  if (m_hGio != board::kInvalidHandle) board::Close(m_hGio);
  m_hGin = m_hGio = board::kInvalidHandle;
}

int CRelayControl::SetOutput(uint32_t channel, uint32_t state) {
  if (channel > 1) return 1;
  std::lock_guard lock(m_OutputMutex);
  if (m_Output[channel] == state) return 0;
  uint32_t code = state ? board::gio::kOutputOn : board::gio::kOutputOff;
  if (!SendU32(m_hGio, code, kRelayPins[channel])) {
    ce::DebugOutput("CRelayControl::SetOutput failed.\r\n");
    return 0;
  }
  m_Output[channel] = state;
  return 1;
}

uint32_t CRelayControl::GetOutput(uint32_t channel) const {
  std::lock_guard lock(m_OutputMutex);
  return m_Output[channel ? 1 : 0];
}

uint32_t CRelayControl::ReadInput(uint32_t index) {
  uint32_t input = index ? 1 : 0, value = 1, returned = 0;
  if (!board::IoControl(m_hGin, board::gin::kRead, &input, sizeof(input), &value, sizeof(value), &returned)) {
    return 0;
  }
  return value == 0 ? 1 : 0;
}

int CRelayControl::WaitInput(uint32_t timeoutMs) {
  if (!m_hDINotify[0] || !m_hDINotify[1]) return -2;
  int which = ce::WaitForAny({m_hDINotify[0].get(), m_hDINotify[1].get(), &m_Interrupt}, timeoutMs);
  return which == 2 ? kWaitInterrupted : which;
}

void CRelayControl::Interrupt() { m_Interrupt.Set(); }

CRelayManager* CRelayManager::GetInstance() {
  static CRelayManager instance;
  return &instance;
}

CRelayManager::~CRelayManager() { Release(); }

int CRelayManager::Init() {
  StopWatch();  // a second Init must not close the events the running thread waits on
  if (!m_Control.Init()) return 0;
  m_Thread = std::make_unique<ce::Thread>();
  if (!m_Thread->Start([this] { DetectedIoState(); }, "DetectedIoState")) {
    WriteSysLog("CRelayManager::Init create DetectedIoState thread fail.\r\n", 0);
    m_Thread.reset();
    Release();
    return 0;
  }
  return 1;
}

// The watch thread is ended and joined before the input events go away.
void CRelayManager::Release() {
  StopWatch();
  {
    std::lock_guard lock(m_ListenerMutex);
    m_Listeners.clear();
  }
  m_Control.Close();
}

void CRelayManager::StopWatch() {
  if (!m_Thread) return;
  m_Control.Interrupt();
  m_Thread->Join();
  m_Thread.reset();
}

void CRelayManager::DetectedIoState() {
  for (;;) {
    int which = m_Control.WaitInput(ce::kInfinite);
    if (which != 0 && which != 1) break;
    OnInputChanged();
  }
  ce::DebugOutput("CRelayManager::DetectedIoState thread quit.\r\n");
}

void CRelayManager::OnInputChanged() {
  uint32_t values[2] = {m_Control.ReadInput(0), m_Control.ReadInput(1)};
  for (uint32_t input = 0; input < 2; ++input) {
    if (values[input] == m_Control.LastInput(input)) continue;
    m_Control.SetLastInput(input, values[input]);
    Notify({2 + input, values[input]});
  }
}

// Each listener is called outside the lock, once it is known to be still registered; the call
// is listed as running meanwhile, for RemoveListener.
void CRelayManager::Notify(const IoStateRecord& record) {
  std::vector<CCallbackBase*> listeners;
  {
    std::lock_guard lock(m_ListenerMutex);
    listeners = m_Listeners;
  }
  const std::thread::id self = std::this_thread::get_id();
  for (CCallbackBase* listener : listeners) {
    {
      std::lock_guard lock(m_ListenerMutex);
      if (std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end()) continue;
      m_Running.push_back({listener, self});
    }
    IoStateRecord copy = record;
    listener->Call(&copy);
    {
      std::lock_guard lock(m_ListenerMutex);
      auto it = std::find_if(m_Running.begin(), m_Running.end(),
                             [&](const RunningCall& call) { return call.listener == listener && call.thread == self; });
      if (it != m_Running.end()) m_Running.erase(it);
    }
    m_CallEnded.notify_all();
  }
}

bool CRelayManager::IsCalledElsewhere(const CCallbackBase* listener) const {
  const std::thread::id self = std::this_thread::get_id();
  return std::any_of(m_Running.begin(), m_Running.end(),
                     [&](const RunningCall& call) { return call.listener == listener && call.thread != self; });
}

int CRelayManager::SetOutput(uint32_t channel, uint32_t state) {
  if (m_Control.SetOutput(channel, state) != 1) return 0;
  Notify({channel, state});
  return 1;
}

int CRelayManager::SetOutputDirect(uint32_t channel, uint32_t state) {
  if (channel > 1) return 0;
  return m_Control.SetOutput(channel, state ? 1 : 0);
}

uint32_t CRelayManager::GetState(uint32_t channel) {
  if (channel < 2) return m_Control.GetOutput(channel);
  return m_Control.ReadInput(channel - 2);
}

void CRelayManager::AddListener(CCallbackBase* listener) {
  std::lock_guard lock(m_ListenerMutex);
  m_Listeners.push_back(listener);
}

void CRelayManager::RemoveListener(CCallbackBase* listener) {
  std::unique_lock lock(m_ListenerMutex);
  std::erase(m_Listeners, listener);
  m_CallEnded.wait(lock, [&] { return !IsCalledElsewhere(listener); });
}

uint32_t GetRelayOutputState(uint32_t channel) { return CRelayManager::GetInstance()->Control().GetOutput(channel); }
