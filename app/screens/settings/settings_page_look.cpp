#include "screens/settings/settings_page_look.h"

#include "ui/ui_resources.h"

CSettingsPageLook::CSettingsPageLook(int tabCount) : m_Tabs(tabCount), m_Images(size_t(tabCount)) {}

CSettingsPageLook::~CSettingsPageLook() { DeleteUIFont(m_Font); }

void CSettingsPageLook::Load() {
  DeleteUIFont(m_Font);
  m_Font = CreateUIFont(kSettingsFontHeight, gui::kUiFaceName, 400);
  m_Tabs.LoadSkin();
}

void CSettingsPageLook::Release() {
  for (CPageImage& image : m_Images) image.Release();
  DeleteUIFont(m_Font);
  m_Font = nullptr;
  m_Tabs.ReleaseSkin();
}

void CSettingsPageLook::Compose(gui::CDC& dc, int tab, const gui::Rect& focus,
                                const std::function<void(gui::CDC&)>& overlay) {
  if (tab >= 0 && tab < int(m_Images.size()) && !m_Images[size_t(tab)].IsNull()) m_Images[size_t(tab)].CopyTo(dc);
  if (overlay) overlay(dc);
  if (m_Font) m_Tabs.Draw(dc, *m_Font);
  if (!focus.IsEmpty()) DrawFocusFrame(dc, focus);
}
