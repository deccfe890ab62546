#include "screens/settings/tabbed_settings_page.h"

#include "ui/offscreen_dc.h"
#include "ui/ui_resources.h"

namespace {

// The backdrop whose two lower lines run at y `lowerLine` and `lowerLine` + 1.
SettingsBackdrop TabPageBackdrop(int lowerLine) {
  return {99,
          gui::Rgb(68, 80, 90),
          gui::Rgb(52, 64, 75),
          100,
          kSettingsFill,
          525,
          {{{99, gui::Rgb(68, 80, 90)},
            {100, gui::Rgb(31, 38, 45)},
            {lowerLine, gui::Rgb(12, 14, 16)},
            {lowerLine + 1, gui::Rgb(100, 100, 100)}}}};
}

}  // namespace

CTabbedSettingsPage::CTabbedSettingsPage(int templateId, gui::CWnd* parent, int tabCount)
    : CBaseDialog(templateId, parent), m_Look(tabCount) {}

CTabbedSettingsPage::~CTabbedSettingsPage() = default;

void CTabbedSettingsPage::OnSetKeyFocus() {
  m_KeyFocus = 1;
  Invalidate(false);
}

void CTabbedSettingsPage::LoadPageLook() { m_Look.Load(); }

void CTabbedSettingsPage::DrawBackgrounds(int lowerLine, const std::function<void(gui::CDC&, int)>& extra) {
  const gui::Size size{GetClientRect().Width(), GetClientRect().Height()};
  for (int tab = 0; tab < m_Look.Tabs().Count(); ++tab) {
    CPageImage& image = m_Look.Image(tab);
    if (!image.Create(size)) continue;
    gui::CDC& dc = image.DC();
    if (m_Look.Font()) dc.SelectFont(*m_Look.Font());
    dc.SetTextColor(kSettingsLabelColor);
    dc.SetBkMode(gui::BkMode::Transparent);
    DrawSettingsBackdrop(dc, TabPageBackdrop(lowerLine), size);
    extra(dc, tab);
  }
}

void CTabbedSettingsPage::DrawStatusLine(int tab, const gui::Rect& rect, const char* text) {
  CPageImage& image = m_Look.Image(tab);
  if (image.IsNull()) return;
  gui::CDC& dc = image.DC();
  dc.FillSolidRect(rect, kSettingsFill);
  if (!text) return;
  if (m_Look.Font()) dc.SelectFont(*m_Look.Font());
  dc.SetTextColor(kSettingsLabelColor);
  dc.SetBkMode(gui::BkMode::Transparent);
  gui::Rect r = rect;
  dc.DrawText(text, &r, gui::DT_CENTER | gui::DT_VCENTER | gui::DT_SINGLELINE);
}

void CTabbedSettingsPage::PaintPage(gui::CDC& dc, int openTab, const gui::Rect& focus) {
  COffscreenDC off(dc, GetClientRect());
  m_Look.Compose(off, openTab, m_KeyFocus ? focus : gui::Rect{});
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
  m_Look.Release();
  m_CtlBrush.reset();
}
