// A static control that shows one of up to three bitmaps by state (the wiring pictures).
#pragma once
#include <string>

#include "gui/static_control.h"

class CStatePictureCtrl : public gui::CStatic {
 public:
  static constexpr int kNormal = 0;
  static constexpr int kAlternate = 1;
  static constexpr int kActive = 2;

  // Sets state 0, loads the normal bitmap and shows it, loads the active one and the alternate
  // one when its path is not empty. TRUE when every bitmap asked for was loaded.
  bool LoadBitmaps(const std::string& normal, const std::string& active, const std::string& alternate);
  // Switch the state and show its bitmap; nothing when the state is already set.
  void SetStateNormal() { SetState(kNormal); }
  void SetStateActive() { SetState(kActive); }
  void SetStateAlternate() { SetState(kAlternate); }
  // Replace a state's bitmap without changing what is shown; FALSE (old kept) when the file
  // cannot be loaded.
  bool SetNormalBitmap(const std::string& path) { return ReplaceBitmap(m_Normal, path); }
  bool SetActiveBitmap(const std::string& path) { return ReplaceBitmap(m_Active, path); }
  bool SetAlternateBitmap(const std::string& path) { return ReplaceBitmap(m_Alternate, path); }

  int GetState() const { return m_State; }

 private:
  void SetState(int state);
  void ShowStateBitmap(int state);
  static bool ReplaceBitmap(gui::CBitmap& slot, const std::string& path);

  gui::CBitmap m_Normal;     // state 0
  gui::CBitmap m_Active;     // state 2
  gui::CBitmap m_Alternate;  // state 1
  int m_State = kNormal;
};
