/*
 * Runs the slave on a thread of its own: LoopProc receives a request, has it turned into a reply
 * in the same buffer and queues that for sending. SetConfig just stores values, which StartServer
 * passes to the transport. The controlling thread ends the loop through the atomic m_Run.
 */
#include "MbSlaveSvr.h"

#include <ce/debug.h>

#include <cinttypes>
#include <cstdio>

#include "MbDataSourceHolder.h"

namespace {

void Debug(const char* text) { ce::DebugOutput(std::string(text) + "\n"); }

}  // namespace

CMbSlaveSvr::~CMbSlaveSvr() {
  if (m_Thread) StopServer();
}

int CMbSlaveSvr::Attach(pellan::IMbDataSource* source, void* requestCallback) {
  CMbDataSourceHolder::Instance().Set(source);
  return 1;
}

int CMbSlaveSvr::Detach() {
  CMbDataSourceHolder::Instance().Set(nullptr);
  return 1;
}

int CMbSlaveSvr::SetConfig(const pellan::MbSlaveConfig* config) {
  m_SlaveID = config->slaveId;
  m_Port = config->port;
  if (config->baudRate != 0) m_Baudrate = config->baudRate;
  return 1;
}

int CMbSlaveSvr::StartServer() {
  // The id is cut to 8 bits, so 300 becomes 44; 248 survives the cast and is refused by eMBInit.
  if (!m_Translate.Init(static_cast<uint8_t>(m_SlaveID), static_cast<uint8_t>(m_Port),
                        static_cast<uint32_t>(m_Baudrate), 0)) {
    Debug("m_Translate.Init() Failed");
    return 0;
  }
  char text[128];
  std::snprintf(text, sizeof text, "CMbSlaveSvr::StartServer(), m_SlaveID: %d, m_Port: %d, m_Baudrate: %d", m_SlaveID,
                m_Port, m_Baudrate);
  Debug(text);
  // Set before the thread starts, or LoopProc could find 0 and leave at once.
  m_Run = 1;
  auto thread = std::make_unique<ce::Thread>();
  if (!thread->Start([this] { LoopProc(); }, "Pellan")) {
    Debug("CMbSlaveSvr::StartServer() CreateThread() Failed");
    return 0;
  }
  m_Thread = std::move(thread);
  return 1;
}

int CMbSlaveSvr::StopServer() {
  if (m_Thread) {
    m_Run = 0;
    // The line is closed after the join, because the thread polls it until then and the engine has
    // no lock.
    m_Thread->Join();
    m_Thread.reset();
  }
  m_Translate.Exit();
  Debug("CMbSlaveSvr::StopServer() Success");
  return 1;
}

void CMbSlaveSvr::LoopProc() {
  char text[64];
  std::snprintf(text, sizeof text, "CMbSlaveSvr::LoopProc() ThreadId = %p",
                reinterpret_cast<void*>(static_cast<uintptr_t>(ce::CurrentThreadId())));
  Debug(text);
  while (m_Run) {
    uint8_t* pdu;
    uint16_t length;
    if (!m_Translate.Receive(&pdu, &length)) continue;
    uint8_t* reply;
    uint16_t replyLength;
    MbProcessRequest(&m_Handler, pdu, length, &reply, &replyLength);
    m_Translate.Send(reply, replyLength);
  }
  Debug("CMbSlaveSvr::LoopProc() Exit Success");
}
