// Transient alarm list: every COMTRADE set of the card's export/COMTRADE/ folder, newest first,
// with a counter; OK or a double tap loads the selected set into the record buffer and lays the
// recorded waveform viewer over the list. A loader thread scans the folder in the background.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/base_dialog.h"
#include "ce/sync.h"
#include "ui/faster_list_ctrl.h"
#include "foundation/lock.h"
#include "recording/wave_record_reader.h"
#include "screens/review/show_tst_record_dlg.h"

constexpr int IDD_OVER_ALAM_DLG = 131;
constexpr int IDC_ALARM_LIST = 1343;
constexpr int IDC_ALARM_COUNT_LABEL = 1349;
constexpr int IDC_ALARM_COUNT = 1467;
constexpr int IDC_ALARM_COUNT_UNIT = 1468;

// Rows shown at most; a larger count reads "1000+".
constexpr int kMaxAlarmRows = 1001;

class COverAlamDlg : public CBaseDialog {
 public:
  explicit COverAlamDlg(gui::CWnd* parent = nullptr);
  ~COverAlamDlg() override;

  void Init(gui::WindowHandle mainWnd);
  // Asks the loader for a new list; dropped while the page is inactive or the loader is busy.
  void RefreshList();
  // Hides the viewer and frees the buffer's L1-L3 arrays.
  void CloseRecordView();
  void ClearList();

  void OnPressUp() override;
  void OnPressDown() override;
  void OnKeyLeft() override;
  void OnKeyRight() override;
  void OnKeyUp() override {}
  void OnKeyDown() override {}
  void OnKeyOk() override;
  void OnKeyCancel() override;
  void OnSetKeyFocus() override;
  void OnKillKeyFocus() override;

  // The row name of an event file's base name: "<number><yyyy-MM-dd hh:mm:ss_mmm>", or "0" for a
  // base name that does not have that shape.
  static std::string MakeDisplayName(const std::string& baseName);
  // Row order: true when the row named `a` comes before the row named `b` (newest first, "0"
  // rows last).
  static bool GreaterByName(const std::string& a, const std::string& b);

  CFasterListCtrl& GetList() { return m_List; }
  CShowTstRecordDlg& GetViewer() { return m_Viewer; }
  CWaveDataBuffer& GetBuffer() { return m_Buffer; }
  int GetShownCount() const { return m_ShownCount.load(); }
  bool IsRecordViewShown() const { return m_RecordView != 0; }
  bool IsLoaderBusy() const { return m_Busy.load() != 0; }
  // A refresh asked for and not yet taken up by the loader.
  bool IsRefreshPending() const { return m_LoaderEvent && m_LoaderEvent->IsSet(); }
  // The published rows (event paths and display names), read under the page lock.
  std::vector<std::string> GetEventPaths();
  std::vector<std::string> GetDisplayNames();
  // Test seam: runs in the loader thread before each scan.
  void SetLoaderHook(std::function<void()> hook) { m_LoaderHook = std::move(hook); }

 protected:
  // The window's key messages keep their handlers beside the key target's.
  using gui::CDialog::OnKeyDown;
  using gui::CDialog::OnKeyUp;
  bool OnInitDialog() override;
  bool PreTranslateMessage(gui::Msg& msg) override;
  gui::LRESULT WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) override;
  bool OnNotify(int id, gui::NotifyHeader* hdr, gui::LRESULT* result) override;
  const gui::CBrush* OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) override;
  bool OnEraseBkgnd(gui::CDC& dc) override;
  void OnPaint(gui::CDC& dc) override;
  void OnDestroy() override;

 private:
  void SetupPage();
  void LoadProc();
  void ReloadList();
  int ScanEvents(const std::string& folder, std::vector<std::string>* paths, std::vector<std::string>* names);
  void OnListLoaded(int count);
  void OpenRecord();
  // The text of a cell; false for a row without a published name.
  bool RowText(int row, int column, std::string* cell);
  void MakeBand();
  void DrawTitle();
  void SetCounterTexts(const char* label, const std::string& count, const char* unit);

  CFasterListCtrl m_List;
  gui::CBitmap m_HeaderBitmap;
  CShowTstRecordDlg m_Viewer;
  gui::CFont* m_PageFont = nullptr;
  gui::CFont* m_CountFont = nullptr;
  std::unique_ptr<gui::CBrush> m_LabelBrushes[3];
  gui::CBitmap m_BandBitmap;
  std::unique_ptr<gui::CDC> m_Band;
  std::vector<std::string> m_EventPaths;
  std::vector<std::string> m_DisplayNames;
  CWaveDataBuffer m_Buffer;
  std::thread m_Loader;
  std::unique_ptr<ce::Event> m_LoaderEvent;
  std::atomic<int> m_Running{1};
  std::atomic<int> m_Busy{0};
  std::atomic<int> m_LoaderEnded{0};
  CLock m_Lock;  // the busy flag's test and set, and the published rows
  int m_RecordView = 0;
  std::atomic<int> m_PageActive{0};
  std::atomic<int> m_ShownCount{0};
  std::string m_DispText;
  std::function<void()> m_LoaderHook;
};
