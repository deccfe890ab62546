// The drop-down selection box of the settings and review screens: a static control that draws a
// coloured text field with a head bitmap at its right end and opens its list (a popup sibling
// window) below itself. Each selection made in the list reaches the parent as WM_COMMAND with
// code COMBO_NOTIFY_SELECT.
#pragma once
#include <string>

#include "ui/drop_down_list.h"
#include "gui/static_control.h"

constexpr uint16_t COMBO_NOTIFY_SELECT = 0x67;
constexpr int COMBO_POPUP_ID = 8870;
constexpr uint32_t COMBO_POPUP_STYLE = 0x40010000;  // WS_CHILD | WS_TABSTOP
constexpr int COMBO_ROW_HEIGHT = 20;
constexpr int COMBO_HEAD_WIDTH = 26;

// Colours and head bitmap of a box. Words 0-4 colour the list's scroll bar (track, arrow
// triangles, thumb, arrow buttons, spare), 5-7 the list (background, popup frame, text), 8-11
// the box (interior normal, interior highlighted, border, text).
struct CComboSkin {
  gui::Color words[12] = {gui::Rgb(20, 31, 49),  gui::Rgb(255, 255, 255), gui::Rgb(4, 117, 179),
                          gui::Rgb(4, 117, 179), gui::Rgb(255, 0, 0),     gui::Rgb(27, 49, 85),
                          gui::Rgb(0, 153, 191), gui::Rgb(255, 255, 255), gui::Rgb(21, 39, 67),
                          gui::Rgb(0, 153, 191), gui::Rgb(0, 0, 0),       gui::Rgb(255, 255, 255)};
  std::string headBitmap = "res\\comboboxHead.bmp";  // relative to the program directory

  void SetListColors(gui::Color track, gui::Color arrow, gui::Color thumb, gui::Color button, gui::Color spare);
  void SetListFrameColors(gui::Color background, gui::Color frame, gui::Color text);
  void SetBoxColors(gui::Color normal, gui::Color highlight, gui::Color border, gui::Color text);
  void SetHeadBitmap(const std::string& relativePath) { headBitmap = relativePath; }
};

class CComboBoxExtend : public gui::CStatic {
 public:
  static constexpr uintptr_t kBlinkTimer = 1;

  CComboBoxExtend();
  // Takes touches whatever its style.
  bool IsTouchTransparent() const override { return false; }
  CComboSkin& Skin() { return m_Skin; }

  // Loads the head bitmap, lays the popup out, keeps `visibleRows` and empties the list.
  void Initialize(int visibleRows);
  int AddString(const std::string& text);
  void ResetContent();
  int GetCount() const { return m_Popup.GetCount(); }
  int GetCurSel() const { return m_Popup.GetCurSel(); }
  // Selects and shows item n and redraws at once; out-of-range indices change nothing.
  void SetCurSel(int n);
  // Selects item n without redrawing; the saved selection takes n in any case.
  void PreselectItem(int n);
  std::string GetCurSelText() const;
  std::string GetLBText(int n) const { return m_Popup.GetText(n); }
  int FindString(int start, const std::string& text) const { return m_Popup.FindString(start, text); }
  void ShowDropDown();
  void HideDropDown();
  bool IsDroppedDown() const { return m_Popup.IsShown(); }
  void SelectPrev();
  void SelectNext();
  void CommitSelection();
  // The text the box shows.
  const std::string& GetBoxText() const { return m_Popup.GetBoxText(); }
  int GetPopupHeight() const { return m_PopupHeight; }
  CListBoxExtendWnd& GetPopup() { return m_Popup; }

  // Blinking between the normal and the highlighted interior (500 ms).
  void SetBlink(bool on);
  int IsHighlighted() const { return m_NormalPhase ? 0 : 1; }
  int IsSelectionChanged() const { return GetCurSel() != m_SavedSel ? 1 : 0; }
  int SaveSelection() { return m_SavedSel = GetCurSel(); }

  gui::LRESULT WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) override;

 protected:
  int OnCreate() override;
  void OnLButtonDown(gui::Point p) override;
  bool OnEraseBkgnd(gui::CDC& dc) override;
  void OnPaint(gui::CDC& dc) override;
  void OnTimer(uintptr_t id) override;

 private:
  void LayoutPopup(int rows);
  void SetPopupHeight(int height);
  void PlacePopup();
  void LoadHeadBitmap();
  void RedrawNow();

  CComboSkin m_Skin;
  CListBoxExtendWnd m_Popup;
  int m_VisibleRows = 6;
  gui::CBitmap m_Head;
  int m_PopupHeight = 0;
  int m_NormalPhase = 1;
  int m_TextRefresh = 1;
  int m_BoxWidth = 0, m_BoxHeight = 0;
  int m_SavedSel = 0;
  gui::CFont m_Font;
  int m_ItemCount = 0;
  int m_LaidOutRows = 0;
};
