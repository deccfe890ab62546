// Second process of the message-queue tests: opens "MsgQueueTest" for writing, writes the
// heartbeat the number of times given in KX_PEER_WRITES and exits with the count of writes
// that succeeded.
#include <cstdlib>
#include <string>

#include "foundation/msg_queue.h"

int main() {
  const char* env = std::getenv("KX_PEER_WRITES");
  int writes = env ? std::atoi(env) : 1;
  static const char16_t kHeartbeat[] = u"Hello Word!";
  CMsgQueue queue;
  queue.Open("MsgQueueTest", 1024, 1);
  int ok = 0;
  for (int i = 0; i < writes; ++i) ok += queue.Write(kHeartbeat, 22);
  queue.Close();
  return ok;
}
