// A protocol plug-in library opened at run time: the library stays loaded while the object
// lives, and its two exports create and release plug-in objects.
#pragma once
#include <string>

#include "comm/protocol_plugin.h"

// The plug-in exports a channel uses; both null when no library is loaded.
struct ProtocolExports {
  CreateProtocolFn create = nullptr;
  FreeProtocolFn free = nullptr;
};

class CProtocolLibrary {
 public:
  CProtocolLibrary() = default;
  ~CProtocolLibrary();
  CProtocolLibrary(const CProtocolLibrary&) = delete;
  CProtocolLibrary& operator=(const CProtocolLibrary&) = delete;

  // Opens the library at `path` and binds CreateProtocol and FreeProtocol. 1, or 0 with the
  // reason in Error() (also logged): a library that cannot be opened, or one without either
  // export, which is closed again. A loaded library is closed first.
  int32_t Load(const std::string& path);
  void Unload();

  const ProtocolExports& Exports() const { return m_Exports; }
  const std::string& Error() const { return m_Error; }

 private:
  int32_t Fail(std::string reason);

  void* m_Handle = nullptr;
  ProtocolExports m_Exports;
  std::string m_Error;
};
