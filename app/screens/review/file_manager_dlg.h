// File manager: the record folders of the storage card.
#pragma once
#include "blank_page.h"

constexpr int IDD_FILE_MANAGER_DLG = 240;

class CFileManagerDlg : public CBlankPage {
 public:
  explicit CFileManagerDlg(gui::CWnd* parent = nullptr);

  void Init(gui::WindowHandle mainWnd);
  void ClearStatusText();
};
