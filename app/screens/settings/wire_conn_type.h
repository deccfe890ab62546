// Wiring type: the wiring categories with their pictures. Initialised through SetMainWnd only.
#pragma once
#include "blank_page.h"

constexpr int IDD_WIRE_CONN_TYPE = 290;

class CWireConnType : public CBlankPage {
 public:
  explicit CWireConnType(gui::CWnd* parent = nullptr);

  void HideWirePicture();
};
