// The wiring diagram of the mode picked on the wiring page, with the request to wire the
// instrument as shown: "取消" hides it, "确认" asks for the settings password and then tells the
// wiring page (its parent) to apply the mode. Created once by the page and kept hidden between
// choices.
#pragma once
#include <array>
#include <string>

#include "ui/base_dialog.h"
#include "ui/gradient_button.h"

constexpr int IDD_WIRE_CONN_PIC_DLG = 291;
constexpr int IDC_WIRE_PIC_CANCEL = 1463;
constexpr int IDC_WIRE_PIC_CONFIRM = 1071;

// Posted to the parent (no parameters): the choice was confirmed with the password, and the
// confirmation is about to ask for it (keep the edit state).
constexpr uint32_t WM_WIRING_CONFIRMED = 0x8001;
constexpr uint32_t WM_WIRING_CONFIRMING = 0x8002;

class CShowWireConnPicDlg : public CBaseDialog {
 public:
  static constexpr int kPictureCount = 8;
  static constexpr int kCancelCell = 0;
  static constexpr int kConfirmCell = 1;

  explicit CShowWireConnPicDlg(gui::CWnd* parent);
  ~CShowWireConnPicDlg() override;

  // Picture n with its name; the wiring page uses 3, 5 and 7.
  void ShowPicture0() { SelectPicture(0); }
  void ShowPicture1() { SelectPicture(1); }
  void ShowPicture2() { SelectPicture(2); }
  void ShowPicture3() { SelectPicture(3); }
  void ShowPicture4() { SelectPicture(4); }
  void ShowPicture5() { SelectPicture(5); }
  void ShowPicture6() { SelectPicture(6); }
  void ShowPicture7() { SelectPicture(7); }
  void EnableConfirm(bool enable);

  void OnKeyLeft() override { MoveFocus(); }
  void OnKeyRight() override { MoveFocus(); }
  void OnKeyUp() override {}
  void OnKeyDown() override {}
  void OnKeyOk() override;
  void OnKeyCancel() override { ShowWindow(false); }

  int GetPictureIndex() const { return m_Picture; }
  const std::string& GetText() const { return m_Text; }
  int GetFocusCell() const { return m_Cursor; }
  bool IsPictureLoaded(int n) const { return !m_Bitmaps[n].IsNull(); }

 protected:
  // The window's key messages keep their handlers beside the key target's.
  using gui::CDialog::OnKeyDown;
  using gui::CDialog::OnKeyUp;
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, gui::CWnd* control) override;
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return false; }
  void OnDestroy() override;

 private:
  void SelectPicture(int n);
  void MoveFocus();
  gui::CWnd& FocusedButton() { return m_Cursor == kConfirmCell ? m_Confirm : m_Cancel; }

  std::array<gui::CBitmap, kPictureCount> m_Bitmaps;
  int32_t m_Picture = -1;
  CGradientButton m_Cancel;
  CGradientButton m_Confirm;
  std::string m_Text;
  int m_Cursor = kCancelCell;
};
