// What the recording and relay settings pages share: a row of tabs over one background image per
// tab, the page font, the key-focus frame, the colours of their own controls, and the release
// of all of it.
#pragma once
#include <functional>
#include <memory>

#include "ui/base_dialog.h"
#include "screens/settings/settings_look.h"
#include "screens/settings/settings_page_look.h"

class CTabbedSettingsPage : public CBaseDialog {
 public:
  bool HasKeyFocus() const { return m_KeyFocus != 0; }
  // Sets the key-focus flag and redraws.
  void OnSetKeyFocus() override;

 protected:
  CTabbedSettingsPage(int templateId, gui::CWnd* parent, int tabCount);
  ~CTabbedSettingsPage() override;

  // When the dialog is initialised: the page font and the tab skin.
  void LoadPageLook();
  // Draws each tab's background once into its image of the client size: the backdrop with its
  // lower lines at `lowerLine`, then `extra` (page font selected, label colour, transparent).
  void DrawBackgrounds(int lowerLine, const std::function<void(gui::CDC& dc, int tab)>& extra);
  // The status line in the image of `tab`: `rect` filled with the page fill and a non-null
  // `text` centred on it with the page font in the label colour.
  void DrawStatusLine(int tab, const gui::Rect& rect, const char* text);
  void CreateControlBrush() { m_CtlBrush = std::make_unique<gui::CBrush>(gui::CBrush::Solid(kSettingsFill)); }
  // Copies the open tab's image, draws the tabs and, with the key focus, the frame around a
  // non-empty `focus`; all off-screen, then to `dc` at once.
  void PaintPage(gui::CDC& dc, int openTab, const gui::Rect& focus);
  // The page's own controls get the label colour on the page fill, the others the fill colour
  // as text; every background is transparent.
  const gui::CBrush* OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) override;
  virtual bool IsLightControl(int id) const = 0;
  // Images, brush, font and skin (at WM_DESTROY).
  void ReleasePageLook();

  int m_KeyFocus = 0;
  CSettingsPageLook m_Look;

 private:
  std::unique_ptr<gui::CBrush> m_CtlBrush;
};
