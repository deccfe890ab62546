// Unbalance: the sequence components and unbalance factors as values (view 1) or trends (view 0).
#pragma once
#include "blank_page.h"
#include "screen_data.h"

constexpr int IDD_UNBALENCE_DLG = 264;

class CUnbalenceDlg : public CBlankPage {
 public:
  explicit CUnbalenceDlg(gui::CWnd* parent = nullptr);

  // Keeps the shared record and the display lock, sets the main window.
  void Init(const ValueScreenData* data);
  // 1: the value texts, 0: the four trend charts. Stores the mode and shows the page.
  void ShowValueView(int mode);
  int GetViewMode() const { return m_ViewMode; }
  void OnDataUpdate() override;

 private:
  SharedRecord m_Record;
  CLock* m_pDisplayLock = nullptr;
  int m_ViewMode = 1;
};
