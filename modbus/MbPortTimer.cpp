/*
 * Gives the RTU engine its silence timer and a one-slot event mailbox, both process-wide and
 * without a lock. When the mailbox is empty, MbPortEventGet polls the serial line and then the
 * timer, whose expiry calls back into the engine. An event posted during that poll is delivered by
 * the next call.
 */
#include <ce/time.h>

#include "MbPort.h"
#include "MbRtu.h"

namespace {

struct Timer {
  uint32_t timeoutMs = 1;
  bool enabled = false;
  uint32_t startTick = 0;
  MbTickSource now = nullptr;
};
Timer g_Timer;

struct Mailbox {
  bool pending = false;
  MbEvent event = eMbEventReady;
};
Mailbox g_Mailbox;

uint32_t Now() { return g_Timer.now ? g_Timer.now() : ce::GetTickCount(); }

}  // namespace

// A unit is 50 us, so 80 units give 4 ms, and 35 units are cut from 1.75 ms to 1 ms.
uint32_t MbPortT35Milliseconds(uint16_t units) {
  const uint32_t ms = units / 20u;
  return ms < 1 ? 1 : ms;
}

bool MbPortTimersInit(uint16_t units) {
  g_Timer.timeoutMs = MbPortT35Milliseconds(units);
  return MbPortSerialSetTimeout(g_Timer.timeoutMs);
}

void MbPortTimersEnable() {
  g_Timer.enabled = true;
  g_Timer.startTick = Now();
}

void MbPortTimersDisable() { g_Timer.enabled = false; }

bool MbPortTimerPoll() {
  // Unsigned subtraction keeps the elapsed time right when the tick counter wraps. With a timeout
  // of 1 the difference must reach 2, so a tick edge just after the start does not end the wait
  // early.
  if (!g_Timer.enabled || Now() - g_Timer.startTick <= g_Timer.timeoutMs) return false;
  g_Timer.enabled = false;
  MbRtuT35Expired();
  return true;
}

void MbPortSetTickSource(MbTickSource source) { g_Timer.now = source; }

bool MbPortEventInit() {
  g_Mailbox.pending = false;
  return true;
}

bool MbPortEventPost(MbEvent event) {
  // One slot: a new event replaces one not yet taken.
  g_Mailbox.event = event;
  g_Mailbox.pending = true;
  return true;
}

bool MbPortEventGet(MbEvent* event) {
  if (!g_Mailbox.pending) {
    MbPortSerialPoll();
    MbPortTimerPoll();
    return false;
  }
  *event = g_Mailbox.event;
  g_Mailbox.pending = false;
  return true;
}
