// The flat owner-drawn push button of the skinned screens: state flags from the item state,
// hover tracking over a 50 ms timer, a 3-D frame, a centred word-wrapped caption, a focus
// rectangle, and the options of a general flat button (state colours, check-box mode).
#pragma once
#include <string>

#include "gui/button.h"

// WM_GETDLGCODE answers of push buttons.
constexpr gui::LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr gui::LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;

// System colours the buttons draw with.
constexpr gui::Color kSysButtonFace = gui::Rgb(212, 208, 200);
constexpr gui::Color kSysButtonText = gui::Rgb(0, 0, 0);
constexpr gui::Color kSysButtonHighlight = gui::Rgb(255, 255, 255);
constexpr gui::Color kSysButtonShadow = gui::Rgb(128, 128, 128);

// Draws a rectangle outline: top and left in `topLeft`, bottom and right in `bottomRight`.
void Draw3dRect(gui::CDC& dc, const gui::Rect& r, gui::Color topLeft, gui::Color bottomRight);

class CSkinButton : public gui::CButton {
 public:
  // Indexes of the six state colours.
  enum {
    BTNST_COLOR_BK_IN,
    BTNST_COLOR_FG_IN,
    BTNST_COLOR_BK_OUT,
    BTNST_COLOR_FG_OUT,
    BTNST_COLOR_BK_FOCUS,
    BTNST_COLOR_FG_FOCUS,
    BTNST_MAX_COLORS
  };
  static constexpr int BTNST_OK = 0;
  static constexpr int BTNST_INVALIDRESOURCE = 1;
  static constexpr int BTNST_INVALIDINDEX = 3;
  static constexpr int BTNST_INVALIDALIGN = 4;
  static constexpr uintptr_t kHoverTimer = 1;

  CSkinButton();

  // Icons: 0 hovered or pressed, 1 normal, 2 disabled; a null first icon clears them all.
  void SetIcons(const gui::CBitmap& icon0, const gui::CBitmap& icon1 = {}, const gui::CBitmap& icon2 = {});
  // Loads built-in icons by resource id (0: none) at their natural size; false when one fails.
  bool LoadIcons(int id0, int id1 = 0, int id2 = 0);
  // Keeps at most 260 characters.
  void SetLinkText(const std::string& text);
  const std::string& GetLinkText() const { return m_LinkText; }

  void SetFlatLook(bool flat, bool redraw = true);
  int SetIconAlign(int align, bool redraw = true);
  void SetChecked(bool checked, bool redraw = true);
  bool IsChecked() const { return m_Checked != 0; }
  int SetStateColor(int index, gui::Color color, bool redraw = true);
  int GetStateColor(int index, gui::Color* color) const;
  void ResetColors(bool redraw = true);
  void SetTrackInactive(bool track) { m_TrackInactive = track; }
  void SetFrameVisible(bool visible, bool redraw = true);
  void SetFlatFocus(bool flatFocus, bool redraw = true);
  // The window layer has no cursor or menu resources: loading fails, nothing changes and
  // BTNST_INVALIDRESOURCE comes back, so the hover cursor and the click menu stay unset.
  int SetHoverCursor(int cursorId, bool redraw = true);
  int SetClickMenu(int menuId, gui::CWnd* owner, bool redraw = true);
  bool IsDefaultButton() const { return m_Default != 0; }
  bool IsHovered() const { return m_Hover != 0; }
  bool IsCheckBoxMode() const { return m_CheckBox != 0; }

  gui::LRESULT WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) override;

 protected:
  // Takes the button type from the control's style and makes the control owner-drawn.
  int OnCreate() override;
  bool DrawItem(gui::DrawItemInfo& info) override;
  virtual void PaintFrame(gui::CDC& dc, const gui::Rect& r);
  virtual void PaintFace(gui::CDC& dc, const gui::Rect& r);
  void OnMouseMove(gui::Point p) override;
  void OnTimer(uintptr_t id) override;
  void OnKillFocus(gui::CWnd* next) override;
  bool OnReflect(uint32_t msg, gui::WPARAM w, gui::LPARAM l, gui::LRESULT* result) override;
  void EndHover();
  void Redraw(bool redraw);
  // A click: check-box mode toggles the check. No click menu can be set and a link text opens
  // nothing here (there is no shell to open it), so other buttons only notify the parent. FALSE:
  // the parent is notified as well.
  bool HandleClick();

  int m_Flat = 1;
  int m_Hover = 0;
  int m_Pressed = 0;
  int m_Focused = 0;
  int m_Disabled = 0;
  int m_Default = 0;
  int m_CheckBox = 0;
  uint8_t m_IconAlign = 0;
  int m_FrameVisible = 1;
  int m_FlatFocus = 0;
  gui::Color m_Colors[BTNST_MAX_COLORS];
  int m_TrackInactive = 1;
  int m_Checked = 0;
  int m_ButtonType = 31;
  uintptr_t m_HoverTimer = 0;
  gui::CBitmap m_Icons[3];
  std::string m_LinkText;

 private:
  void DrawIcon(gui::CDC& dc, bool hasCaption, gui::Rect* captionRect);
  void DrawCaption(gui::CDC& dc, gui::Rect t);
  void FocusNextTabItem();
};
