#include "sys_param_override.h"

#include "foundation/param_mgr.h"

namespace screentest {

SysParamOverride::~SysParamOverride() {
  if (m_Changed) CParamMgr::GetInstance()->SetSysParam(m_Original);
}

void SysParamOverride::Change(const std::function<void(SYSPARAM&)>& change) {
  SYSPARAM sys = Current();
  if (!m_Changed) m_Original = sys;
  m_Changed = true;
  change(sys);
  CParamMgr::GetInstance()->SetSysParam(sys);
}

SYSPARAM SysParamOverride::Current() {
  SYSPARAM sys{};
  CParamMgr::GetInstance()->GetSysParam(&sys);
  return sys;
}

}  // namespace screentest
