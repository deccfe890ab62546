#include "comm/protocol_library.h"

#include <dlfcn.h>

#include <utility>

#include "ce/debug.h"

CProtocolLibrary::~CProtocolLibrary() { Unload(); }

int32_t CProtocolLibrary::Load(const std::string& path) {
  Unload();
  m_Error.clear();
  m_Handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_Handle) {
    const char* reason = dlerror();
    return Fail("protocol plug-in " + path + " cannot be loaded: " + (reason ? reason : "unknown error"));
  }
  void* create = dlsym(m_Handle, kCreateProtocolExport);
  void* free = dlsym(m_Handle, kFreeProtocolExport);
  if (!create || !free) {
    Unload();
    return Fail("protocol plug-in " + path + " has no export " +
                (create ? kFreeProtocolExport : kCreateProtocolExport));
  }
  m_Exports.create = reinterpret_cast<CreateProtocolFn>(create);
  m_Exports.free = reinterpret_cast<FreeProtocolFn>(free);
  return 1;
}

void CProtocolLibrary::Unload() {
  m_Exports = {};
  if (!m_Handle) return;
  dlclose(m_Handle);
  m_Handle = nullptr;
}

int32_t CProtocolLibrary::Fail(std::string reason) {
  m_Error = std::move(reason);
  ce::DebugOutput(m_Error + "\r\n");
  return 0;
}
