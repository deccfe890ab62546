// The protocol object: a Modbus RTU slave served by its own thread.
#pragma once
#include <ce/thread.h>

#include <atomic>
#include <memory>

#include "MbRequestHandler.h"
#include "MbTranslate.h"
#include "Pellan.h"

class CMbSlaveSvr : public pellan::IProtocolPlugin {
 public:
  // The host stops the server before freeing it; one still running is stopped here, so that
  // its thread never runs on a freed object.
  ~CMbSlaveSvr() override;
  int Attach(pellan::IMbDataSource* source, void* requestCallback) override;
  int Detach() override;
  int Placeholder() override { return 1; }
  int StartServer() override;
  int StopServer() override;
  // Takes effect at the next start.
  int SetConfig(const pellan::MbSlaveConfig* config) override;

 private:
  void LoopProc();

  CMbTranslate m_Translate;
  CMbRequestHandler m_Handler;
  std::atomic<int> m_Run{0};
  std::unique_ptr<ce::Thread> m_Thread;
  int32_t m_Port = 1;
  int32_t m_Baudrate = 57600;
  int32_t m_SlaveID = 1;
};
