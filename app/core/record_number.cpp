#include "core/record_number.h"

#include <atomic>

#include "core/data_center_interfaces.h"
#include "foundation/lock.h"
#include "foundation/param_mgr.h"
#include "foundation/system_helpers.h"

namespace {
std::atomic<uint32_t> g_FltNumber{0};
CLock g_FltNumberLock;
}  // namespace

uint32_t LoadFltNumber() {
  CParamMgr* store = CParamMgr::GetInstance();
  if (store == nullptr) {
    WriteSysLog("event record number: no configuration store", 1);
    return g_FltNumber;
  }
  g_FltNumber = static_cast<uint32_t>(store->GetFltNumber());
  return g_FltNumber;
}

uint32_t GetFltNumber() { return g_FltNumber; }

uint32_t NextFltNumber() {
  uint32_t taken;
  {
    CAutoLock guard(&g_FltNumberLock);
    taken = g_FltNumber;
    g_FltNumber = taken + 1;
  }
  CParamMgr* store = CParamMgr::GetInstance();
  if (store == nullptr || !store->SetFltNumber(static_cast<int>(g_FltNumber.load()))) {
    WriteSysLog("event record number: store failed", 1);
  }
  return taken;
}

int ReportRecordState(CDataEventSink* sink, int32_t state, bool advance) {
  if (sink == nullptr) return 0;
  const int accepted = sink->OnRecordState(GetFltNumber(), state);
  if (accepted != 0 && advance) NextFltNumber();
  return accepted;
}
