#include "tabbed_settings_page.h"

#include "offscreen_dc.h"
#include "ui_resources.h"

namespace {

// The backdrop whose two lower lines run at y `lowerLine` and `lowerLine` + 1.
SettingsBackdrop TabPageBackdrop(int lowerLine) {
  return {99, gui::Rgb(68, 80, 90), gui::Rgb(52, 64, 75), 100, kSettingsFill, 525,
          {{{99, gui::Rgb(68, 80, 90)},
            {100, gui::Rgb(31, 38, 45)},
            {lowerLine, gui::Rgb(12, 14, 16)},
            {lowerLine + 1, gui::Rgb(100, 100, 100)}}}};
}

}  // namespace

CTabbedSettingsPage::CTabbedSettingsPage(int templateId, gui::CWnd* parent, int tabCount)
    : CBaseDialog(templateId, parent), m_Tabs(tabCount), m_Background(size_t(tabCount)) {}

CTabbedSettingsPage::~CTabbedSettingsPage() { DeleteUIFont(m_Font); }

void CTabbedSettingsPage::OnSetKeyFocus() {
  m_KeyFocus = 1;
  Invalidate(false);
}

void CTabbedSettingsPage::LoadPageLook() {
  m_Font = CreateUIFont(kSettingsFontHeight, "", 400);
  m_Tabs.LoadSkin();
}

void CTabbedSettingsPage::DrawBackgrounds(int lowerLine, const std::function<void(gui::CDC&, int)>& extra) {
  const gui::Size size{GetClientRect().Width(), GetClientRect().Height()};
  for (int tab = 0; tab < int(m_Background.size()); ++tab) {
    if (!m_Background[size_t(tab)].Create(size)) continue;
    gui::CDC& dc = m_Background[size_t(tab)].DC();
    if (m_Font) dc.SelectFont(*m_Font);
    dc.SetTextColor(kSettingsLabelColor);
    dc.SetBkMode(gui::BkMode::Transparent);
    DrawSettingsBackdrop(dc, TabPageBackdrop(lowerLine), size);
    extra(dc, tab);
  }
}

void CTabbedSettingsPage::DrawStatusLine(int tab, const gui::Rect& rect, const char* text) {
  CPageImage& image = m_Background[size_t(tab)];
  if (image.IsNull()) return;
  gui::CDC& dc = image.DC();
  dc.FillSolidRect(rect, kSettingsFill);
  if (!text) return;
  if (m_Font) dc.SelectFont(*m_Font);
  dc.SetTextColor(kSettingsLabelColor);
  dc.SetBkMode(gui::BkMode::Transparent);
  gui::Rect r = rect;
  dc.DrawText(text, &r, gui::DT_CENTER | gui::DT_VCENTER | gui::DT_SINGLELINE);
}

void CTabbedSettingsPage::PaintPage(gui::CDC& dc, int openTab, const gui::Rect& focus) {
  COffscreenDC off(dc, GetClientRect());
  m_Background[size_t(openTab)].CopyTo(off);
  if (m_Font) m_Tabs.Draw(off, *m_Font);
  if (m_KeyFocus && !focus.IsEmpty()) DrawFocusFrame(off, focus);
}

const gui::CBrush* CTabbedSettingsPage::OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind) {
  dc.SetBkMode(gui::BkMode::Transparent);
  if (control && IsLightControl(control->GetDlgCtrlID())) {
    dc.SetTextColor(kSettingsLabelColor);
    return m_CtlBrush.get();
  }
  dc.SetTextColor(kSettingsFill);
  return nullptr;
}

void CTabbedSettingsPage::ReleasePageLook() {
  for (CPageImage& image : m_Background) image.Release();
  m_CtlBrush.reset();
  DeleteUIFont(m_Font);
  m_Font = nullptr;
  m_Tabs.ReleaseSkin();
}
