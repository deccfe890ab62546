// The data center: owns the measurement buffers, the data update event, the locks handed to
// screens and acquisition, every page, the data manager and the protocol channels. Init builds
// them in a fixed order at start-up, Release tears them down at the exit. It turns the data
// manager's display notices into messages to the live pages and its recording and COMTRADE
// events into calls to the protocol side, and switches pages for the main window.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "ce/sync.h"
#include "comm/protocol_library.h"
#include "core/data_center_interfaces.h"
#include "core/data_manager.h"
#include "gui/messages.h"
#include "foundation/lock.h"
#include "screens/live/screen_data.h"

class CBaseDialog;
class CkeyEvent;
class CommunicationManager;
class CMonitorDlg;
class CHarmAnaly;
class CRealFirstDlg;
class CTranslentDlg;
class COverAlamDlg;
class CFileManagerDlg;
class CStatisticsReviewDlg;
class CFluctFlick;
class CUnbalenceDlg;
class CPowerAndEnergeDlg;
class CParamSecDlg;
class CParamFirDlg;
class CRecordWaveSetDlg;
class CRelaySettingDlg;
class CWireConnType;

// What the main window hands to Init.
struct DataCenterStartRecord {
  gui::WindowHandle mainWnd = 0;
  uint8_t systemId[8] = {};
};

// Set at program start, cleared by the first switch to the system settings page.
extern bool g_bVersionInfoPending;

class CDataCenter : public CDisplayNotify, public CDataEventSink {
 public:
  // The protocol plug-in library of the program directory.
  static constexpr const char* kProtocolLibrary = "Velkor.so";
  static constexpr const char* kModbusLibrary = "Pellan.so";

  CDataCenter();
  ~CDataCenter() override;
  CDataCenter(const CDataCenter&) = delete;
  CDataCenter& operator=(const CDataCenter&) = delete;

  // The start sequence; FALSE after freeing what was built. A data manager that fails its own
  // start ends the process (exit code 1).
  bool Init(const DataCenterStartRecord& start);
  void StartSampling();
  // Stops acquisition, channels and pages and frees everything.
  void Release();

  // Display notices (acquisition threads): post 0x8001 / 0x8002 to the live pages.
  int NotifyDataUpdate() override;
  int NotifyWaveUpdate() override;
  // Event sink (detection and COMTRADE writer threads).
  int OnRecordState(uint32_t number, int32_t state) override;
  int OnComtradeWriteBegin(int32_t kind) override;
  int OnComtradeWriteEnd(int32_t kind) override;

  // Page bookkeeping: records `page` as the page on show and returns FALSE, or TRUE when it
  // is on show already.
  bool SetKeyPage(CBaseDialog* page, CkeyEvent* key);
  CBaseDialog* GetCurrentPage() const { return m_pCurrentPage; }
  CkeyEvent* GetCurrentPageKey() const { return m_pCurrentPageKey; }
  void HideAllPages();
  void HideLivePages();
  void HideOtherPages();

  // Refreshes asked for by window messages.
  void RefreshEventList();
  void RefreshAlarmList();
  void RefreshStatisticsList();
  void OnSettingsChanged() {}

  // One page operation per navigation item.
  void ShowMonitorPage1();
  void ShowMonitorPage2();
  void ShowMonitorPage3();
  void ShowRealValuePage();
  void ShowHarmonicPage1();
  void ShowHarmonicPage2();
  void ShowHarmonicPage3();
  void ShowHarmonicPage4();
  void ShowHarmonicPage5();
  void ShowHarmonicPage6();
  void ShowHarmonicPage7();
  void ShowFlickerPage1();
  void ShowFlickerPage2();
  void ShowPowerPage();
  void ShowUnbalancePage1();
  void ShowUnbalancePage2();
  void ShowTransientAlarmPage();
  void ShowParamSecPage();
  void ShowParamFirPage();
  void ShowRecordWaveSetPage();
  void ShowRelaySettingPage();
  void ShowWireConnTypePage();
  void ShowStatisticsPage();
  void ShowFileManagerPage();
  void ShowEventListPage();

  // Read access for the main window and tests.
  CDataManager* GetDataManager() const { return m_pDataManager; }
  const std::vector<CommunicationManager*>& GetChannels() const { return m_channels; }
  // The shared measurement record with the lock it is published under, as the live pages read it.
  SharedRecord GetSharedRecord() { return {m_pSharedRecord, &m_sharedRecordLock}; }
  CMonitorDlg* GetMonitorPage() const { return m_pMonitorDlg; }
  CHarmAnaly* GetHarmonicPage() const { return m_pHarmAnaly; }
  CRealFirstDlg* GetRealValuePage() const { return m_pRealFirstDlg; }
  CTranslentDlg* GetEventListPage() const { return m_pTranslentDlg; }
  COverAlamDlg* GetAlarmListPage() const { return m_pOverAlamDlg; }
  CFileManagerDlg* GetFileManagerPage() const { return m_pFileManagerDlg; }
  CStatisticsReviewDlg* GetStatisticsPage() const { return m_pStatisticsReviewDlg; }
  CFluctFlick* GetFlickerPage() const { return m_pFluctFlick; }
  CUnbalenceDlg* GetUnbalancePage() const { return m_pUnbalenceDlg; }
  CPowerAndEnergeDlg* GetPowerPage() const { return m_pPowerAndEnergeDlg; }
  CParamSecDlg* GetParamSecPage() const { return m_pParamSecDlg; }
  CParamFirDlg* GetParamFirPage() const { return m_pParamFirDlg; }
  CRecordWaveSetDlg* GetRecordWaveSetPage() const { return m_pRecordWaveSetDlg; }
  CRelaySettingDlg* GetRelaySettingPage() const { return m_pRelaySettingDlg; }
  CWireConnType* GetWireConnTypePage() const { return m_pWireConnType; }

 private:
  bool InitCommunication();
  bool CreateProtocolChannel();
  // The Modbus slave's channel when [ModbusConfig] enables it.
  void CreateModbusChannel();
  bool AllocRecords();
  bool CreateUpdateEvent();
  bool CreateScreens();
  void FreeResources();
  void ReleaseChannels();

  // Creates the page's window from its template (the main window becomes its parent), places
  // it over the page area and repaints it; FALSE when the window cannot be made.
  static bool OpenPage(CBaseDialog& page);
  // Allocates and opens an on-demand page initialised with the main window; null on failure.
  template <class Page>
  Page* CreateOnDemand(Page*& slot);
  // The common page switch: hide all, the sub-view, show (when new), or the sub-view alone.
  template <class Page, class View>
  void SwitchPage(Page* page, View view);
  // Hide all and show, unless `page` is on show already (or null).
  void ShowWhenNew(CBaseDialog* page);
  void ShowUnbalancePage(int mode);

  gui::WindowHandle m_hMainWnd = 0;
  CBaseDialog* m_pCurrentPage = nullptr;
  CkeyEvent* m_pCurrentPageKey = nullptr;
  CDataManager* m_pDataManager = nullptr;
  bool m_DataManagerStarted = false;  // Init ran: Release comes before delete
  CMonitorDlg* m_pMonitorDlg = nullptr;
  CHarmAnaly* m_pHarmAnaly = nullptr;
  CRealFirstDlg* m_pRealFirstDlg = nullptr;
  CTranslentDlg* m_pTranslentDlg = nullptr;
  COverAlamDlg* m_pOverAlamDlg = nullptr;
  CFileManagerDlg* m_pFileManagerDlg = nullptr;
  CStatisticsReviewDlg* m_pStatisticsReviewDlg = nullptr;
  CFluctFlick* m_pFluctFlick = nullptr;
  CUnbalenceDlg* m_pUnbalenceDlg = nullptr;
  CPowerAndEnergeDlg* m_pPowerAndEnergeDlg = nullptr;
  CParamSecDlg* m_pParamSecDlg = nullptr;
  CParamFirDlg* m_pParamFirDlg = nullptr;
  CRecordWaveSetDlg* m_pRecordWaveSetDlg = nullptr;
  CRelaySettingDlg* m_pRelaySettingDlg = nullptr;
  CWireConnType* m_pWireConnType = nullptr;
  ce::Event* m_hUpdateEvent = nullptr;
  uint8_t* m_pWaveBuffer = nullptr;
  CLock m_displayLock;       // handed to the pages, taken by no writer
  CLock m_stagingLock;       // held by the data manager while it writes the waveform buffer
  CLock m_sharedRecordLock;  // held by the data manager while it publishes the shared record
  MeasureRecord* m_pReplyRecord = nullptr;
  MeasureRecord* m_pSharedRecord = nullptr;
  uint8_t m_systemId[8] = {};
  DataManagerStart m_dataManagerStart;
  HarmonicScreenData m_harmonicData;
  ValueScreenData m_realValueData;
  ValueScreenData m_fluctFlickData;
  ValueScreenData m_unbalanceData;
  ValueScreenData m_powerData;
  WaveScreenData m_monitorData;
  std::vector<CommunicationManager*> m_channels;
  // Loaded by the first channel and kept until the channels are gone.
  std::unique_ptr<CProtocolLibrary> m_pProtocolLibrary;
};
