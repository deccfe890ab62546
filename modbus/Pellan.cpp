// The plug-in's exports.
#include <ce/debug.h>

#include <new>

#include "MbSlaveSvr.h"

pellan::IProtocolPlugin* CreateProtocol(int type) {
  // With nothrow, lack of memory gives null like an unknown type, instead of an exception crossing
  // the C interface.
  pellan::IProtocolPlugin* object = type == kMbProtocolType ? new (std::nothrow) CMbSlaveSvr : nullptr;
  if (object == nullptr) ce::DebugOutput("CMbSlaveSvr::CreateProtocol() Failed\n");
  return object;
}

int FreeProtocol(pellan::IProtocolPlugin* object, int type) {
  if (type != kMbProtocolType) {
    ce::DebugOutput("CMbSlaveSvr::FreeProtocol() Failed\n");
    return 0;
  }
  // The virtual destructor stops a server that is still running.
  delete object;
  return 1;
}
