// The main window's timers: the link state of the two network ports, the heartbeat to the
// watchdog, the keyboard focus and the heap.
#include <arpa/inet.h>

#include <string_view>
#include <vector>

#include "shell/main_frame_dlg.h"
#include "foundation/message_hub.h"
#include "foundation/msg_queue.h"
#include "foundation/network_links.h"
#include "foundation/system_helpers.h"

namespace {

constexpr int kPortA = 1;
constexpr int kPortB = 2;

// An adapter without DHCP is up with an address other than "0.0.0.0" and 255.255.255.255 (which
// is also what a text that is no address gives).
bool StaticAddressUp(const char* address) {
  return std::string_view(address) != "0.0.0.0" && ::inet_addr(address) != INADDR_NONE;
}

}  // namespace

void CMainFrameDlg::OnTimer(uintptr_t id) {
  if (id == m_Timer1) {
    SetNetworkConnectType(CheckNetworkAdapter());
  } else if (id == m_Timer2) {
    SendHeartbeat();
  } else if (id == m_Timer3) {
    TakeFocus();
  } else if (id == 4) {
    CompactHeap();
  }
}

int CMainFrameDlg::CheckNetworkAdapter() {
  uint32_t size = 0;
  GetAdaptersInfo(nullptr, &size);
  if (size == 0) return 0;
  std::vector<IP_ADAPTER_INFO> table(size / sizeof(IP_ADAPTER_INFO) + 1);
  size = uint32_t(table.size() * sizeof(IP_ADAPTER_INFO));
  if (GetAdaptersInfo(table.data(), &size) != kIpHelperOk) return 0;
  int state = 0;
  for (const IP_ADAPTER_INFO* adapter = table.data(); adapter; adapter = adapter->Next) {
    int port = 0;
    if (adapter->Description == m_Lan1Name) {
      port = kPortA;
    } else if (adapter->Description == m_Lan2Name) {
      port = kPortB;
    } else {
      continue;
    }
    MIB_IFROW row{};
    row.Index = adapter->Index;
    GetIfEntry(&row);
    if (row.AdminStatus == kIfAdminDown) continue;
    const bool up =
        adapter->DhcpEnabled == 1 ? row.OperStatus != kIfOperNonOperational : StaticAddressUp(adapter->IpAddress);
    if (up) state |= port;
  }
  return state;
}

void CMainFrameDlg::SetNetworkConnectType(int state) {
  if (m_LastLinkState == -1) {
    m_LastLinkState = state;
  } else if (state != m_LastLinkState) {
    CMessageHub::GetInstance().Notify(kHubLinkStateChanged, state);
    m_LastLinkState = state;
  }
  switch (state) {
    case CTimerStaticCtrl::kDisconnected: m_StatusClock.SetDisconnected(); break;
    case CTimerStaticCtrl::kLinkA: m_StatusClock.SetLinkA(); break;
    case CTimerStaticCtrl::kLinkB: m_StatusClock.SetLinkB(); break;
    case CTimerStaticCtrl::kLinkBoth: m_StatusClock.SetLinkBoth(); break;
    default: TraceError("Error Network Connect Type!"); break;
  }
}

void CMainFrameDlg::SendHeartbeat() {
  // Nobody reading or the queue full: that heartbeat is lost, and the watchdog acts on its own.
  if (m_pHeartbeatQueue) m_pHeartbeatQueue->Write(kHeartbeatText, kHeartbeatBytes);
}

void CMainFrameDlg::TakeFocus() {
  if (!RunningModalBox()) SetFocus();
}
