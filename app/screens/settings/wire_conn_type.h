// Wiring mode page: two tabs, three-phase three-wire (wye, delta) and three-phase four-wire
// (wye), each mode a small picture. Choosing a picture opens its wiring diagram; a mode confirmed
// there with the settings password is applied, sent to the DSP and saved.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "ui/base_dialog.h"
#include "foundation/message_hub.h"
#include "screens/settings/settings_look.h"
#include "ui/state_picture.h"
#include "screens/settings/wire_conn_pic_dlg.h"

constexpr int IDD_WIRE_CONN_TYPE = 290;
constexpr int IDC_WIRE_3P3W_WYE = 1464;
constexpr int IDC_WIRE_3P3W_DELTA = 1465;
constexpr int IDC_WIRE_3P4W_WYE = 1468;

struct WiringMode {
  int32_t category;
  int32_t subType;
  bool operator==(const WiringMode&) const = default;
};

class CWireConnType : public CBaseDialog, public CMessageListener {
 public:
  static constexpr int kTabCount = 2;
  static constexpr int kPictureCount = 3;
  static constexpr int kNoPicture = -1;

  explicit CWireConnType(gui::CWnd* parent = nullptr);
  ~CWireConnType() override;

  // Takes the stored mode as the current and the applied one and shows its tab and picture.
  void LoadFromStore();
  // Tab `tab` gets the selected look and the current category becomes tab + 3.
  void SetTabLook(int tab);
  // Shows the pictures of `tab` (all in the normal state) and opens it.
  void ShowTabPictures(int tab);
  // Applies the mode, saves it and leaves only the run lamp lit; 1 when it was saved.
  int ApplyWiring(int32_t category, int32_t subType);
  void HideWirePicture();

  // Hub 37 (a remote wiring change, any thread): the page reloads in its own thread.
  void OnMessage(int32_t id, int32_t value) override;

  void OnKeyLeft() override;
  void OnKeyRight() override;
  void OnKeyUp() override;
  void OnKeyDown() override;
  void OnKeyOk() override;
  void OnKeyCancel() override;
  void OnKillKeyFocus() override;

  bool PreTranslateMessage(gui::Msg& msg) override;

  WiringMode GetCurrentWiring() const { return m_Current; }
  WiringMode GetAppliedWiring() const { return m_Applied; }
  const std::string& GetWiringText() const { return m_WiringText; }
  int GetOpenTab() const { return m_OpenTab; }
  int GetTabCursor() const { return m_TabCursor; }
  bool IsFocusInBody() const { return m_FocusInBody != 0; }
  int GetPictureCursor() const { return m_PictureCursor[m_OpenTab]; }
  int GetTabState(int tab) const { return m_Tabs.GetState(tab); }
  CStatePictureCtrl& Picture(int index) { return m_Pictures[index]; }
  // Null until the first choice.
  CShowWireConnPicDlg* GetDiagram() const { return m_Diagram.get(); }

 protected:
  // The window's key messages keep their handlers beside the key target's.
  using gui::CDialog::OnKeyDown;
  using gui::CDialog::OnKeyUp;
  bool OnInitDialog() override;
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return false; }
  // The pictures leave the page visible below their bitmaps.
  const gui::CBrush* OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) override;
  void OnLButtonUp(gui::Point p) override;
  void OnDestroy() override;

 private:
  struct PictureCell {
    int picture;  // index into m_Pictures
    WiringMode mode;
    int diagram;  // picture index of the diagram dialog
  };

  void RefreshFocus();
  void UpdateWiringText();
  const PictureCell* CellAt(int tab, int cell) const;
  int CellCount(int tab) const;
  void ChoosePicture(int cell);
  void OpenDiagram(int diagramPicture);
  void OnWiringConfirmed();
  void ReloadAfterRemoteChange();
  void DrawCaptions(gui::CDC& dc) const;

  WiringMode m_Current{3, 1};
  WiringMode m_Applied{3, 1};
  std::array<CStatePictureCtrl, kPictureCount> m_Pictures;
  int m_OpenTab = 0;
  std::unique_ptr<CShowWireConnPicDlg> m_Diagram;
  CSettingsTabs m_Tabs{kTabCount};
  std::string m_WiringText;
  int m_FocusInBody = 1;
  int m_TabCursor = 0;
  std::array<int, kTabCount> m_PictureCursor{};
  bool m_Registered = false;
  gui::CBrush m_Hollow = gui::CBrush::Hollow();
};
