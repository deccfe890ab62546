// File manager: the storage card's capacity, used and free space with a bar, and a four-column
// list through which the operator walks from the four export folders (statistics, COMTRADE
// records, SOE files, waveform recordings) down to their files. It only browses.
#pragma once
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "ui/base_dialog.h"
#include "ui/bitmap_cache.h"
#include "ui/faster_list_ctrl.h"

constexpr int IDD_FILE_MANAGER_DLG = 240;
constexpr int IDC_FILE_LIST = 1360;
constexpr int IDC_FM_MEDIUM = 1443;
constexpr int IDC_FM_CAPACITY_LABEL = 1122;
constexpr int IDC_FM_CAPACITY = 1440;
constexpr int IDC_FM_USED_LABEL = 1123;
constexpr int IDC_FM_USED = 1441;
constexpr int IDC_FM_FREE_LABEL = 1124;
constexpr int IDC_FM_FREE = 1442;
constexpr int IDC_FM_STATUS = 1437;

// Row kinds.
enum : uint32_t {
  kRowUp = 1,
  kRowWaveRecord = 2,
  kRowWaveFolder = 3,
  kRowWaveFile = 4,
  kRowComtrade = 5,
  kRowComtradeFolder = 6,
  kRowComtradeSubfolder = 7,
  kRowComtradeFile = 8,
  kRowStatistics = 9,
  kRowStatisticsFolder = 10,
  kRowStatisticsFile = 11,
  kRowOtherFolder = 12,  // also the SOE export folder
  kRowOtherFile = 13,
};

class CFileManagerDlg : public CBaseDialog {
 public:
  explicit CFileManagerDlg(gui::CWnd* parent = nullptr);
  ~CFileManagerDlg() override;

  void Init(gui::WindowHandle mainWnd);
  void ClearStatusText();

  void OnPressUp() override;
  void OnPressDown() override;
  void OnKeyOk() override;
  void OnKeyLeft() override {}
  void OnKeyRight() override {}
  void OnKeyUp() override {}
  void OnKeyDown() override {}
  void OnKeyCancel() override {}
  void OnSetKeyFocus() override;
  void OnKillKeyFocus() override;

  // "%.2lfKB", "%.2lfM" or "%.2lfG" of a byte count (the larger unit only above 1024 of the
  // smaller).
  static std::string FormatSpace(uint64_t bytes);
  // "yyyy/MM/dd hh:mm:ss" in local time, the hours on the 12-hour clock without a marker.
  static std::string FormatFileTime(std::time_t time);

  CFileListCtrl& GetList() { return m_List; }
  int GetLevel() const { return m_Level; }
  const std::vector<std::string>& GetRowTexts() const { return m_RowTexts; }
  const std::vector<std::string>& GetRowPaths() const { return m_RowPaths; }
  const std::vector<uint32_t>& GetRowKinds() const { return m_RowKinds; }
  const std::string& GetStorageFolder() const { return m_StorageFolder; }
  bool IsCardPresent() const { return m_CardPresent != 0; }
  const CBitmapCache& GetCapacityBar() const { return m_Bar; }

 protected:
  // The window's key messages keep their handlers beside the key target's.
  using gui::CDialog::OnKeyDown;
  using gui::CDialog::OnKeyUp;
  bool OnInitDialog() override;
  gui::LRESULT WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) override;
  void OnTimer(uintptr_t id) override;
  bool OnNotify(int id, gui::NotifyHeader* hdr, gui::LRESULT* result) override;
  const gui::CBrush* OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) override;
  bool OnEraseBkgnd(gui::CDC& dc) override;
  void OnPaint(gui::CDC& dc) override;
  void OnDestroy() override;

 private:
  std::string ReadRegistryString(const std::string& key, const std::string& value);
  void LayoutCapacityBar();
  void UpdateCardSpace();
  void FitLabels();
  bool GetCardSpace(uint64_t* total, uint64_t* free);
  void ShowRootFolders();
  int ListFolder(const std::string& folder, uint32_t kind, const std::string& filter);
  void ClearRows();
  void AddRow(const std::string& path, const std::string& text, uint32_t kind);
  void OpenSelectedRow();
  // The text of a cell; false for a row or column that does not exist.
  bool RowText(int row, int column, std::string* cell) const;
  void GoDown(int rows);
  void GoUp(int rows, int selectRow, int level);
  void SelectRow(int row);
  void UpdateStatusLine();
  void SetStatusText(const std::string& text);
  void BuildBackground();
  // Whether the export folder opened from the top level has `name` in its path below the card.
  bool ExportFolderIs(const char* name) const;
  // A path as the operator knows it: from the device's root ("/Storage Card/...").
  static std::string ShownPath(const std::string& path);

  CFileListCtrl m_List;
  std::vector<std::string> m_RowTexts;
  std::vector<std::string> m_RowPaths;
  std::vector<uint32_t> m_RowKinds;
  int m_Level = 1;
  std::string m_ExportPath;
  std::string m_Level2Path;
  int m_Level1Row = 0;
  int m_Level2Row = 0;
  int m_Level3Row = 0;
  std::string m_StorageFolder;
  int m_CardPresent = 0;
  int m_KeyFocus = 0;
  gui::CBitmap m_Background;
  std::unique_ptr<gui::CDC> m_BackgroundDC;
  std::unique_ptr<gui::CBrush> m_StatusBrush;
  std::vector<std::pair<int, std::unique_ptr<gui::CBrush>>> m_LabelBrushes;
  gui::CBitmap m_HeaderBitmap;
  gui::CBitmap m_BarBitmap;
  CBitmapCache m_Bar;
  CBitmapCache m_UsedSwatch;
  CBitmapCache m_FreeSwatch;
  std::string m_DispText;
};
