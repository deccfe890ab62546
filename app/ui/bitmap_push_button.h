// A radio-style owner-drawn button: a 14 x 14 picture of its look (empty circle, filled circle,
// pressed, disabled) followed by its caption. A click always leaves it checked.
#pragma once
#include <string>

#include "gui/button.h"

// The looks.
constexpr int PUSH_LOOK_NORMAL = 0;
constexpr int PUSH_LOOK_CHECKED = 1;
constexpr int PUSH_LOOK_PRESSED = 2;
constexpr int PUSH_LOOK_DISABLED = 3;

class CBitmapPushButton : public gui::CButton {
 public:
  CBitmapPushButton();
  ~CBitmapPushButton() override;

  // Loads the pictures of the four looks from the program's built-in bitmaps: id0 is required,
  // the others are loaded when not 0. FALSE when one that is asked for cannot be loaded.
  bool LoadBitmaps(int id0, int id1, int id2, int id3);
  // The same from .bmp files named in the res folder; an empty name is skipped except the first.
  bool LoadBitmapsByName(const std::string& n0, const std::string& n1, const std::string& n2, const std::string& n3);
  void SetCheck(int value);
  bool GetCheck() const { return m_Look == PUSH_LOOK_CHECKED; }
  // Stores the look (enabling or disabling the window) and returns the previous GetCheck().
  bool SetState(int look);
  int GetLook() const { return m_Look; }
  bool HasPicture(int look) const { return !m_Pictures[look].IsNull(); }
  void ShowPressed();
  void ClearPressed();

  gui::LRESULT WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) override;

 protected:
  int OnCreate() override;
  bool DrawItem(gui::DrawItemInfo& info) override;
  void OnMouseMove(gui::Point) override {}
  void OnLButtonUp(gui::Point p) override;

 private:
  void DeletePictures();

  int m_Hover = 0;
  int m_Look = PUSH_LOOK_NORMAL;
  gui::CBitmap m_Pictures[4];
  gui::CFont* m_Font = nullptr;
};
