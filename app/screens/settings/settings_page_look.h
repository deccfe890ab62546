// What every tabbed settings page keeps for its look: the page font, the tab row and one image
// of the client area per tab or sub-page, made when the dialog is initialised and released at
// WM_DESTROY.
#pragma once
#include <functional>
#include <vector>

#include "screens/settings/settings_look.h"

class CSettingsPageLook {
 public:
  explicit CSettingsPageLook(int tabCount);
  ~CSettingsPageLook();
  CSettingsPageLook(const CSettingsPageLook&) = delete;
  CSettingsPageLook& operator=(const CSettingsPageLook&) = delete;

  // The page font and the tab skin.
  void Load();
  // Images, font and skin.
  void Release();

  CSettingsTabs& Tabs() { return m_Tabs; }
  const CSettingsTabs& Tabs() const { return m_Tabs; }
  // Null until Load, or when the font cannot be made.
  gui::CFont* Font() const { return m_Font; }
  CPageImage& Image(int tab) { return m_Images[size_t(tab)]; }

  // Into `dc`: the image of `tab` (when it was made), `overlay` when given, the tabs, and the
  // focus frame around a non-empty `focus`.
  void Compose(gui::CDC& dc, int tab, const gui::Rect& focus, const std::function<void(gui::CDC&)>& overlay = {});

 private:
  CSettingsTabs m_Tabs;
  gui::CFont* m_Font = nullptr;
  std::vector<CPageImage> m_Images;
};
