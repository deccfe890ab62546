// Relay outputs on "GIO1:" (channel 0 on pin 105, channel 1 on pin 106) and digital inputs on
// "GIN1:" (channels 2 and 3), with the input-watch thread and the listeners that hear every
// output or input change.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <board/driver.h>
#include <ce/sync.h>
#include <ce/thread.h>

class CCallbackBase;

// Handed to relay and digital-input listeners: channels 0-1 relay outputs, 2-3 inputs.
struct IoStateRecord {
  uint32_t channel;
  uint32_t state;  // 0 or 1
};

class CRelayControl {
 public:
  static constexpr uint32_t kRelayPins[2] = {105, 106};
  // WaitInput result when Interrupt ended the wait.
  static constexpr int kWaitInterrupted = -3;

  CRelayControl() = default;
  ~CRelayControl();
  CRelayControl(const CRelayControl&) = delete;
  CRelayControl& operator=(const CRelayControl&) = delete;

  int Init();  // 1, else 0 with a debug line
  void Close();
  // 1 when the state changed and was sent, 0 when unchanged or refused; channels above 1: 1.
  int SetOutput(uint32_t channel, uint32_t state);
  uint32_t GetOutput(uint32_t channel) const;  // any non-zero channel is output 1
  uint32_t ReadInput(uint32_t index);          // any non-zero index is input 1
  // Index (0 or 1) of the input whose event fired, -1 on time-out, kWaitInterrupted after
  // Interrupt, -2 when no events exist.
  int WaitInput(uint32_t timeoutMs);
  // Ends a waiting WaitInput; further waits return kWaitInterrupted until the next Init.
  void Interrupt();

  uint32_t LastInput(uint32_t index) const { return m_LastInput[index ? 1 : 0]; }
  void SetLastInput(uint32_t index, uint32_t state) { m_LastInput[index ? 1 : 0] = state; }

 private:
  board::Handle m_hGio = board::kInvalidHandle;
  board::Handle m_hGin = board::kInvalidHandle;
  std::unique_ptr<ce::Event> m_hDINotify[2];
  ce::Event m_Interrupt{true, false};
  mutable std::mutex m_OutputMutex;
  uint32_t m_Output[2] = {0, 0};
  std::atomic<uint32_t> m_LastInput[2] = {0, 0};
};

class CRelayManager {
 public:
  static CRelayManager* GetInstance();
  ~CRelayManager();

  int Init();  // opens the drivers and starts DetectedIoState
  void Release();
  // Drives the output and, when it changed, tells every listener in the order they were added.
  int SetOutput(uint32_t channel, uint32_t state);
  int SetOutputDirect(uint32_t channel, uint32_t state);  // no listeners
  uint32_t GetState(uint32_t channel);                    // 0-1 cached output, 2-3 input read
  // The listener's Call receives an IoStateRecord*; it is not owned and stays until removed or
  // Release.
  void AddListener(CCallbackBase* listener);
  // Returns once no other thread is inside a call of the listener, so its owner may go away;
  // a listener that removes itself during its own call is not waited for.
  void RemoveListener(CCallbackBase* listener);
  CRelayControl& Control() { return m_Control; }
  // Reads both inputs and tells the listeners about each that changed (input 0 first).
  void OnInputChanged();

 private:
  CRelayManager() = default;
  void DetectedIoState();
  void StopWatch();  // ends and joins DetectedIoState
  void Notify(const IoStateRecord& record);
  // Under m_ListenerMutex: another thread is inside a call of `listener`.
  bool IsCalledElsewhere(const CCallbackBase* listener) const;

  struct RunningCall {
    CCallbackBase* listener;
    std::thread::id thread;
  };

  CRelayControl m_Control;
  std::mutex m_ListenerMutex;
  std::condition_variable m_CallEnded;
  std::vector<CCallbackBase*> m_Listeners;
  std::vector<RunningCall> m_Running;
  std::unique_ptr<ce::Thread> m_Thread;
};

// Cached state of relay output `channel` (any non-zero channel is output 1).
uint32_t GetRelayOutputState(uint32_t channel);
