// Whether a message queue of a device folder exists, asked of the system by its name (no queue
// file system needed). Link the test with kxce_test_support to include it.
#pragma once
#include <fcntl.h>
#include <mqueue.h>

#include <cerrno>
#include <string>

#include "ce/paths.h"

inline bool QueueExists(const std::string& name, const std::string& deviceDir) {
  const mqd_t queue = mq_open(("/" + ce::ScopedName(name, deviceDir)).c_str(), O_RDONLY | O_NONBLOCK);
  if (queue == static_cast<mqd_t>(-1)) return errno != ENOENT;
  mq_close(queue);
  return true;
}
