// SOE event list: the records of one day's SOE file, newest first, at most the last 1000, with
// the file's whole count in the header band. The operator picks a month and a day with the two
// selectors; a list thread reads the file under the SOE files' lock and hands the records over.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/base_dialog.h"
#include "ce/sync.h"
#include "ui/combo_box_extend.h"
#include "ui/faster_list_ctrl.h"
#include "foundation/lock.h"
#include "ui/gradient_button.h"
#include "records/soe_record.h"

constexpr int IDD_TRANSLENT_DLG = 218;
constexpr int IDC_SOE_MONTH = 1387;
constexpr int IDC_SOE_DAY = 1472;
constexpr int IDC_SOE_UPDATE = 1035;
constexpr int IDC_SOE_LIST = 1287;
// Posted by the list thread with the day's whole record count (lParam 0).
constexpr uint32_t WM_SOE_COUNT = 0x8111;
// Records read and listed at most.
constexpr int kMaxSoeRows = 1000;

class CTranslentDlg : public CBaseDialog {
 public:
  // Key-focus entries, in the order Left and Right walk them.
  enum FocusEntry { kFocusMonth, kFocusDay, kFocusUpdate, kFocusList, kFocusCount };

  explicit CTranslentDlg(gui::CWnd* parent = nullptr);
  ~CTranslentDlg() override;

  void Init(gui::WindowHandle mainWnd);
  // Fills the selectors again and lists the day they come to.
  void OnBtnUpdate();

  void OnKeyLeft() override;
  void OnKeyRight() override;
  void OnKeyUp() override;
  void OnKeyDown() override;
  void OnKeyOk() override;
  void OnKeyCancel() override;
  void OnPressUp() override;
  void OnPressDown() override;
  void OnSetKeyFocus() override;
  void OnKillKeyFocus() override;

  CComboBoxExtend& GetMonthBox() { return m_MonthBox; }
  CComboBoxExtend& GetDayBox() { return m_DayBox; }
  CFasterListCtrl& GetList() { return m_List; }
  int GetFocusIndex() const { return m_FocusIndex; }
  // "总共", the count and "条告警", or three empty texts.
  std::vector<std::string> GetCountTexts() const { return {m_CountTexts[0], m_CountTexts[1], m_CountTexts[2]}; }
  std::string GetShownDay() const { return m_ShownDay; }
  // The records on show, oldest first (a copy taken under the page lock).
  std::vector<SoeRecord> GetRecords();
  // True once the list thread has finished the listing of the last request (whatever its
  // outcome).
  bool IsListingSettled();
  bool IsListThreadRunning() const { return m_Thread.joinable() && !m_ThreadEnded.load(); }
  // Test seam: runs in the list thread between counting and reading the records.
  void SetCountedHook(std::function<void()> hook) { m_CountedHook = std::move(hook); }

 protected:
  bool OnInitDialog() override;
  bool PreTranslateMessage(gui::Msg& msg) override;
  gui::LRESULT WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) override;
  bool OnCommand(int id, int code, gui::CWnd* control) override;
  bool OnNotify(int id, gui::NotifyHeader* hdr, gui::LRESULT* result) override;
  bool OnEraseBkgnd(gui::CDC& dc) override;
  void OnPaint(gui::CDC& dc) override;
  void OnDestroy() override;
  // The window's key messages keep their handlers beside the key target's.
  using gui::CDialog::OnKeyDown;
  using gui::CDialog::OnKeyUp;

 private:
  void BuildPage();
  void MakeBand();
  void InitKeyFocus();
  void MoveKeyFocus();
  CComboBoxExtend* FocusedSelector();
  // OK on an open list: keeps its selection, closes it and shows what it names.
  void CommitSelector(CComboBoxExtend& box);

  int FillMonthList();
  void FillDayList();
  void ReloadLists();
  void OnMonthChosen();
  void OnDayChosen();
  void ShowNoDay();
  void RequestList(const std::string& fileName);
  void ClearRecords();

  void ListSoeProc();
  // One listing of the requested file; returns the request number it served.
  int ListOnce();
  void OnSoeCount(int count);
  void SetCountTexts(const std::string& first, const std::string& count, const std::string& last);
  void DrawLabel(gui::CDC& dc, const std::string& text, const gui::Rect& rect, gui::CFont* font, gui::Color color);

  CComboBoxExtend m_MonthBox;
  CComboBoxExtend m_DayBox;
  CGradientButton m_UpdateButton;
  CFasterListCtrl m_List;
  gui::CBitmap m_HeaderBitmap;
  gui::CBitmap m_BandBitmap;
  std::unique_ptr<gui::CDC> m_Band;
  gui::CFont* m_LabelFont = nullptr;
  gui::CFont* m_CountFont = nullptr;

  // Shared with the list thread under m_Lock.
  CLock m_Lock;
  std::vector<SoeRecord> m_Records;
  std::string m_RequestedFile;
  int m_Requests = 0;
  std::atomic<int> m_Served{0};

  std::string m_ShownDay;
  std::string m_MonthKey;
  std::string m_CountTexts[3];
  gui::CWnd* m_FocusControls[kFocusCount] = {};
  int m_FocusIndex = 0;
  int m_PrevFocusIndex = 0;
  int m_DropDown = 0;
  int m_SelBeforeDrop = -1;
  int m_SavedMonth = -1;
  int m_SavedDay = -1;
  int m_Restore = 0;
  int m_KeyFocus = 0;
  // Set while the reload after a removed-file box runs: a missing day then shows no box again.
  bool m_AfterRemovedBox = false;
  std::string m_DispText;
  std::function<void()> m_CountedHook;

  std::unique_ptr<ce::Event> m_Wake;
  std::atomic<int> m_Stop{0};
  std::atomic<int> m_ThreadEnded{0};
  std::thread m_Thread;
};
