#include "shell/data_center.h"

#include <cstring>
#include <new>

#include "ce/debug.h"
#include "gui/desktop.h"
#include "comm/app_data_promulgator.h"
#include "comm/communication_manager.h"
#include "comm/modbus_channel.h"
#include "comm/remote_request.h"
#include "core/alarm_output_listeners.h"
#include "shell/fatal_exit.h"
#include "foundation/ini_file.h"
#include "foundation/module_paths.h"
#include "foundation/param_apply_ports.h"
#include "foundation/param_setter.h"
#include "foundation/string_table.h"
#include "foundation/sys_log.h"
#include "foundation/system_helpers.h"
#include "foundation/wire_conn_mgr.h"

#include "screens/review/file_manager_dlg.h"
#include "screens/live/fluct_flick.h"
#include "screens/live/harm_analy.h"
#include "screens/live/monitor_dlg.h"
#include "screens/review/over_alam_dlg.h"
#include "screens/settings/param_fir_dlg.h"
#include "screens/settings/param_sec_dlg.h"
#include "screens/live/power_and_energe_dlg.h"
#include "screens/live/real_first_dlg.h"
#include "screens/settings/record_wave_set_dlg.h"
#include "screens/settings/relay_setting_dlg.h"
#include "screens/review/statistics_review_dlg.h"
#include "screens/review/translent_dlg.h"
#include "screens/live/unbalence_dlg.h"
#include "screens/settings/wire_conn_type.h"

namespace {

constexpr gui::Rect kPageArea{0, 0, 525, 480};
constexpr int kStr177 = 177;  // "创建更新数据事件失败！"

// The data manager's window messages (0xA06, 0x954) go to the main window of the running data
// center.
std::atomic<gui::WindowHandle> g_MainWndForPosts{0};
void PostToMainWindow(uint32_t message) { gui::PostMessage(g_MainWndForPosts.load(), message, 0, 0); }

// The parameter apply's way to the wiring mode.
CWiringSetter g_WiringSetter;

template <class T>
void DeleteAndNull(T*& p) {
  delete p;
  p = nullptr;
}

template <class T>
void DestroyPageWindow(T* page) {
  if (page) page->DestroyWindow();
}

}  // namespace

bool g_bVersionInfoPending = true;

CDataCenter::CDataCenter() = default;

// The channels were freed by Release; the pages and buffers by Release or a failed Init.
CDataCenter::~CDataCenter() = default;

bool CDataCenter::OpenPage(CBaseDialog& page) {
  if (!page.Create(false)) return false;
  page.MoveWindow(kPageArea, true);
  page.UpdateWindow();
  return true;
}

bool CDataCenter::Init(const DataCenterStartRecord& start) {
  m_hMainWnd = start.mainWnd;
  CWireConnSetting wiring;
  auto fail = [this] {
    FreeResources();
    // A communication start that failed half-way: the distributor's thread and the channels
    // made so far end, so that a later start finds them as at first.
    ReleaseChannels();
    TraceError("init MainFrame faild.");
    return false;
  };
  if (!AllocRecords()) return fail();
  if (!CreateUpdateEvent()) return fail();
  std::memcpy(m_systemId, start.systemId, sizeof m_systemId);

  std::memcpy(m_dataManagerStart.systemId, m_systemId, sizeof m_systemId);
  m_dataManagerStart.staging = m_pWaveBuffer;
  m_dataManagerStart.displayEvent = m_hUpdateEvent;
  m_dataManagerStart.stagingLock = &m_stagingLock;
  m_dataManagerStart.dspReply = m_pReplyRecord;
  m_dataManagerStart.sharedRecord = m_pSharedRecord;
  m_dataManagerStart.recordLock = &m_sharedRecordLock;
  const SharedRecord record{m_pSharedRecord, &m_sharedRecordLock};
  m_harmonicData = {record, &m_displayLock, m_hMainWnd};
  for (ValueScreenData* data : {&m_realValueData, &m_fluctFlickData, &m_unbalanceData, &m_powerData})
    *data = {record, m_hMainWnd, &m_displayLock};
  m_monitorData = {{m_pWaveBuffer, &m_stagingLock}, &m_displayLock, m_hMainWnd};

  if (!CreateScreens()) return fail();
  wiring.Load();
  wiring.ApplyInitial();

  m_pDataManager = new (std::nothrow) CDataManager(this);
  if (!m_pDataManager) return fail();
  g_MainWndForPosts = m_hMainWnd;
  CDataManager::SetMainWindow(&PostToMainWindow);
  m_DataManagerStarted = true;
  if (!m_pDataManager->Init(m_dataManagerStart)) {
    // The data manager logged why; it cannot run, so neither can the program.
    m_pDataManager->Release();
    FatalExit(1);
  }
  if (!InitCommunication()) return fail();
  ce::DebugOutput("CDataCenter::InitCommunication() Success !\r\n");
  m_pDataManager->SetCommunicationStarted();
  CAlarmEventListener::GetInstance()->Register();
  AppDataPromulgator::GetInstance()->SetStarted(1);
  return true;
}

bool CDataCenter::AllocRecords() {
  static_assert(kStagingBytes == kWaveBufferBytes);
  m_pWaveBuffer = new (std::nothrow) uint8_t[kStagingBytes]();
  m_pReplyRecord = new (std::nothrow) MeasureRecord();
  m_pSharedRecord = new (std::nothrow) MeasureRecord();
  return m_pWaveBuffer && m_pReplyRecord && m_pSharedRecord;
}

bool CDataCenter::CreateUpdateEvent() {
  m_hUpdateEvent = new (std::nothrow) ce::Event(false, false);
  if (m_hUpdateEvent) return true;
  std::string text;
  LoadResString(text, kStr177);
  WriteSysLog(text, CSysLog::kWarn);
  return false;
}

bool CDataCenter::CreateScreens() {
  // Each page exists (and is freed on failure) once its pointer is set.
  auto open = [](auto*& slot) {
    using Page = std::remove_reference_t<decltype(*slot)>;
    slot = new (std::nothrow) Page(nullptr);
    return slot && OpenPage(*slot);
  };
  if (!open(m_pHarmAnaly)) return false;
  m_pHarmAnaly->Init(&m_harmonicData);
  if (!open(m_pMonitorDlg)) return false;
  m_pMonitorDlg->Init(&m_monitorData, m_harmonicData.record);
  if (!open(m_pRealFirstDlg)) return false;
  m_pRealFirstDlg->Init(&m_realValueData, m_monitorData.wave);
  if (!open(m_pFluctFlick)) return false;
  m_pFluctFlick->Init(&m_fluctFlickData);
  if (!open(m_pUnbalenceDlg)) return false;
  m_pUnbalenceDlg->Init(&m_unbalanceData);
  if (!open(m_pPowerAndEnergeDlg)) return false;
  m_pPowerAndEnergeDlg->Init(&m_powerData);
  if (!open(m_pParamFirDlg)) return false;
  m_pParamFirDlg->Init(m_hMainWnd);
  if (!open(m_pTranslentDlg)) return false;
  m_pTranslentDlg->Init(m_hMainWnd);
  if (!open(m_pFileManagerDlg)) return false;
  m_pFileManagerDlg->Init(m_hMainWnd);
  if (!open(m_pOverAlamDlg)) return false;
  m_pOverAlamDlg->Init(m_hMainWnd);
  return true;
}

bool CDataCenter::InitCommunication() {
  ce::DebugOutput("CDataCenter::InitCommunication() Start...\r\n");
  AppDataPromulgator* promulgator = AppDataPromulgator::GetInstance();
  if (!promulgator->Init()) return false;
  ParamApplyPorts ports = GetParamApplyPorts();
  ports.protocol = promulgator;
  ports.wiring = &g_WiringSetter;
  SetParamApplyPorts(ports);
  m_pDataManager->SetEventSink(this);
  bool result = true;
  CIniFile ini;
  if (!ini.Load(GetModuleDir() + "protocol.ini", 0)) return false;
  long enabled = 0;
  if (ini.GetLong("protocol", "IEC61850", &enabled, 0) && enabled == 1) {
    result = CreateProtocolChannel() && result;
    ce::DebugOutput("Started IEC61850 protocol!\r\n");
  }
  CreateModbusChannel();
  CParamSetter& setter = CParamSetter::GetInstance();
  for (int32_t kind : {0, 2, 1, 3, 4, 5}) setter.PublishDeviceInfo(kind);
  return result;
}

bool CDataCenter::CreateProtocolChannel() {
  if (!m_pProtocolLibrary) {
    m_pProtocolLibrary = std::make_unique<CProtocolLibrary>();
    // A library that cannot be loaded leaves the channel without exports: its attach fails.
    m_pProtocolLibrary->Load(GetModuleDir() + kProtocolLibrary);
  }
  auto* channel = new (std::nothrow) CommunicationManager(m_pProtocolLibrary->Exports());
  if (!channel) return false;
  int32_t attached = channel->AttachProtocol(&RemoteRequestProc);
  int32_t started = channel->Start();
  if (attached && started) {
    m_channels.push_back(channel);
    AppDataPromulgator::GetInstance()->Attach(channel);
    return true;
  }
  if (CSysLog* log = CSysLog::GetInstance()) log->Log(CSysLog::kError, "Create CommunicationManager Error!");
  channel->Stop();
  channel->DetachProtocol();
  AppDataPromulgator::GetInstance()->Detach(channel);
  delete channel;
  return false;
}

void CDataCenter::CreateModbusChannel() {
  // A channel that cannot start is logged there and left out: the start goes on without it.
  CommunicationManager* channel = ::CreateModbusChannel(GetModuleDir() + kModbusLibrary, &RemoteRequestProc);
  if (!channel) return;
  m_channels.push_back(channel);
  AppDataPromulgator::GetInstance()->Attach(channel);
}

void CDataCenter::StartSampling() {
  if (m_pDataManager) m_pDataManager->StartSampling();
}

void CDataCenter::ReleaseChannels() {
  AppDataPromulgator* promulgator = AppDataPromulgator::GetInstance();
  // The power-up thread walks the channel list without a lock: it ends before the list changes
  // (the data manager's threads have ended already).
  promulgator->Stop();
  for (CommunicationManager* channel : m_channels) {
    // Detached first: the distributor must not reach a channel being deleted.
    promulgator->Detach(channel);
    channel->Stop();
    channel->DetachProtocol();
    delete channel;
  }
  m_channels.clear();
  m_pProtocolLibrary.reset();
  ParamApplyPorts ports = GetParamApplyPorts();
  if (ports.protocol == promulgator) ports.protocol = nullptr;
  if (ports.wiring == &g_WiringSetter) ports.wiring = nullptr;
  SetParamApplyPorts(ports);
}

void CDataCenter::Release() {
  if (m_pDataManager) m_pDataManager->Release();
  m_DataManagerStarted = false;
  ce::DebugOutput("[DataCenter] DataManager Release Ok!\r\n");
  ReleaseChannels();
  ce::DebugOutput("[DataCenter] Communication Release Ok!\r\n");
  DestroyPageWindow(m_pHarmAnaly);
  DestroyPageWindow(m_pRealFirstDlg);
  DestroyPageWindow(m_pMonitorDlg);
  DestroyPageWindow(m_pFluctFlick);
  DestroyPageWindow(m_pUnbalenceDlg);
  DestroyPageWindow(m_pOverAlamDlg);
  DestroyPageWindow(m_pTranslentDlg);
  DestroyPageWindow(m_pPowerAndEnergeDlg);
  DestroyPageWindow(m_pFileManagerDlg);
  DestroyPageWindow(m_pStatisticsReviewDlg);
  DestroyPageWindow(m_pParamFirDlg);
  DestroyPageWindow(m_pParamSecDlg);
  DestroyPageWindow(m_pWireConnType);
  DestroyPageWindow(m_pRecordWaveSetDlg);
  DestroyPageWindow(m_pRelaySettingDlg);
  FreeResources();
}

void CDataCenter::FreeResources() {
  // A data manager that was started stops its threads before anything they use goes away.
  if (m_pDataManager && m_DataManagerStarted) m_pDataManager->Release();
  m_DataManagerStarted = false;
  m_pCurrentPage = nullptr;
  m_pCurrentPageKey = nullptr;
  delete[] m_pWaveBuffer;
  m_pWaveBuffer = nullptr;
  DeleteAndNull(m_pDataManager);
  DeleteAndNull(m_pHarmAnaly);
  DeleteAndNull(m_pMonitorDlg);
  DeleteAndNull(m_pRealFirstDlg);
  DeleteAndNull(m_pReplyRecord);
  DeleteAndNull(m_pSharedRecord);
  DeleteAndNull(m_pOverAlamDlg);
  DeleteAndNull(m_pTranslentDlg);
  DeleteAndNull(m_pFileManagerDlg);
  DeleteAndNull(m_pStatisticsReviewDlg);
  DeleteAndNull(m_pFluctFlick);
  DeleteAndNull(m_pUnbalenceDlg);
  DeleteAndNull(m_pPowerAndEnergeDlg);
  DeleteAndNull(m_pParamSecDlg);
  DeleteAndNull(m_pParamFirDlg);
  DeleteAndNull(m_pWireConnType);
  DeleteAndNull(m_pRecordWaveSetDlg);
  DeleteAndNull(m_pRelaySettingDlg);
  DeleteAndNull(m_hUpdateEvent);
}
