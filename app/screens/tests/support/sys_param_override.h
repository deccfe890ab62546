// Changes of the SysInfor record for one test, made as a saved setting makes them (the display
// units follow), and undone when the override goes.
#pragma once
#include <functional>

#include "foundation/param_records.h"

namespace screentest {

class SysParamOverride {
 public:
  SysParamOverride() = default;
  ~SysParamOverride();
  SysParamOverride(const SysParamOverride&) = delete;
  SysParamOverride& operator=(const SysParamOverride&) = delete;

  void Change(const std::function<void(SYSPARAM&)>& change);
  static SYSPARAM Current();

 private:
  SYSPARAM m_Original{};
  bool m_Changed = false;
};

}  // namespace screentest
