// The automatic time synchronisation of the system settings page: a thread woken by the page's
// timer 1 that synchronises from the GPS receiver or the SNTP server, the other one as fallback.
#include <cstdint>
#include <new>
#include <system_error>

#include "screens/settings/param_fir_dlg.h"
#include "foundation/param_mgr.h"
#include "foundation/system_helpers.h"

namespace {

constexpr long kDefaultSyncSeconds = 2;
// The longest period a 32-bit millisecond timer holds.
constexpr long kMaxSyncSeconds = INT32_MAX / 1000;

}  // namespace

const char* const CParamFirDlg::kSyncStatusTexts[kSyncStatusCount] = {
    "GPS同步校时成功!",
    "GPS同步校时无效，系统已自动切换为服务器同步校时！\n\r                  服务器同步校时成功!",
    "GPS校时、服务器校时均无效！\n",
    "服务器同步校时成功!",
    "服务器同步校时无效,系统已自动切换为GPS同步校时!\n\r                  GPS同步校时成功!",
    "GPS校时、服务器校时均无效!\n",
};

int CParamFirDlg::StartTimeSync() {
  CParamMgr* params = CParamMgr::GetInstance();
  long seconds = kDefaultSyncSeconds;
  long type = 2;
  if (params) {
    params->GetLong("GPSTiming", "GetGpsTimeInterval", &seconds);
    params->GetLong("GPSTiming", "DefaultTimingType", &type);
  }
  if (seconds < 1 || seconds > kMaxSyncSeconds) {
    TraceError("GetGpsTimeInterval " + std::to_string(seconds) + " out of range, 2 s used");
    seconds = kDefaultSyncSeconds;
  }
  m_SyncType.store(int(type));
  m_GpsCheck.SetCheck(type == 1 ? gui::BST_CHECKED : gui::BST_UNCHECKED);
  m_SyncEvent.reset(new (std::nothrow) ce::Event(false, false));
  if (!m_SyncEvent) {
    TraceError("创建校时事件失败！\n");
    m_SyncStatus.SetWindowText("创建校时同步事件失败，不能正常校时！");
    return 0;
  }
  try {
    m_SyncThread = std::thread(&CParamFirDlg::TimeSyncProc, this);
  } catch (const std::system_error&) {
    TraceError("创建校时线程失败！\n");
    m_SyncStatus.SetWindowText("创建校时线程失败,不能正常校时!");
    return 0;
  }
  SetTimer(kSyncTimer, uint32_t(seconds) * 1000u);
  m_SyncStatus.SetWindowText("");
  return 1;
}

void CParamFirDlg::EndTimeSync() {
  m_Running.store(0);
  if (m_SyncEvent) m_SyncEvent->Set();
  if (m_SyncThread.joinable()) m_SyncThread.join();
}

void CParamFirDlg::TimeSyncProc() {
  while (m_Running.load()) {
    m_SyncEvent->Wait();
    if (!m_Running.load()) break;
    RunSyncCycle(m_SyncType.load());
  }
}

void CParamFirDlg::RunSyncCycle(int type) {
  if (type == 1) {
    if (SyncFromGps()) PostSyncStatus(kGpsOk);
    else PostSyncStatus(SyncFromServer() ? kGpsFailedServerOk : kGpsFirstBothFailed);
  } else if (type == 2) {
    if (SyncFromServer()) PostSyncStatus(kServerOk);
    else PostSyncStatus(SyncFromGps() ? kServerFailedGpsOk : kServerFirstBothFailed);
  }
}

bool CParamFirDlg::SyncFromGps() {
  std::lock_guard lock(m_SyncLock);
  m_TimeSync.SetSyncType(kSyncFromGps);
  return m_TimeSync.Synchronize(nullptr) != 0;
}

bool CParamFirDlg::SyncFromServer() {
  CParamMgr* params = CParamMgr::GetInstance();
  SntpServerAddress address;
  if (!params || !params->GetString("SERVERIPADDRESS", "SERVERIPADDRESS", &address.server)) return false;
  address.port = 123;
  std::lock_guard lock(m_SyncLock);
  m_TimeSync.SetSyncType(kSyncFromServer);
  return m_TimeSync.Synchronize(&address) != 0;
}

void CParamFirDlg::PostSyncStatus(SyncStatus status) {
  if (m_Running.load()) PostMessage(WM_PARAMFIR_SYNC_STATUS, gui::WPARAM(status));
}
