#include "screens/settings/settings_look.h"

#include "ui/draw_helpers.h"
#include "foundation/module_paths.h"
#include "ui/ui_resources.h"

void DrawSettingsBackdrop(gui::CDC& dc, const SettingsBackdrop& backdrop, const gui::Size& size) {
  FillGradient(dc, {0, 0, size.cx, backdrop.bandEnd}, backdrop.bandTop, backdrop.bandBottom, 1);
  dc.FillSolidRect({0, backdrop.fillStart, size.cx, size.cy}, backdrop.fill);
  for (const SettingsBackdrop::Line& line : backdrop.lines)
    DrawSettingsLine(dc, {0, line.y}, {backdrop.lineEnd, line.y}, line.color);
}

void DrawSettingsLabels(gui::CDC& dc, const std::vector<SettingsLabel>& labels, int weight) {
  gui::CFont* font = CreateUIFont(kSettingsFontHeight, gui::kUiFaceName, weight);
  if (!font) return;
  const gui::CFont oldFont = dc.SelectFont(*font);
  const gui::Color oldColor = dc.SetTextColor(kSettingsLabelColor);
  const gui::BkMode oldMode = dc.SetBkMode(gui::BkMode::Transparent);
  for (const SettingsLabel& label : labels) {
    gui::Rect r = label.rect;
    dc.DrawText(label.text, &r, label.format | (label.top ? 0 : gui::DT_VCENTER) | gui::DT_SINGLELINE);
  }
  dc.SetBkMode(oldMode);
  dc.SetTextColor(oldColor);
  dc.SelectFont(oldFont);
  DeleteUIFont(font);
}

void DrawSettingsLine(gui::CDC& dc, gui::Point from, gui::Point to, gui::Color color) {
  const gui::CPen oldPen = dc.SelectPen(gui::CPen::Solid(color));
  dc.MoveTo(from.x, from.y);
  dc.LineTo(to.x, to.y);
  dc.SelectPen(oldPen);
}

void DrawFocusFrame(gui::CDC& dc, const gui::Rect& rect) {
  const gui::CPen oldPen = dc.SelectPen(gui::CPen::Solid(kFocusFrameColor, 2));
  const gui::CBrush oldBrush = dc.SelectBrush(gui::CBrush::Hollow());
  dc.Rectangle(rect.Inflate(1, 1));
  dc.SelectBrush(oldBrush);
  dc.SelectPen(oldPen);
}

bool CPageImage::Create(const gui::Size& size) {
  Release();
  if (!m_Bitmap.Create(size.cx, size.cy)) return false;
  m_DC = std::make_unique<gui::CDC>(m_Bitmap);
  return true;
}

void CPageImage::Release() {
  m_DC.reset();
  m_Bitmap.Release();
}

void CPageImage::CopyTo(gui::CDC& dc) const {
  if (!m_DC) return;
  const gui::Size size = m_Bitmap.GetSize();
  dc.BitBlt(0, 0, size.cx, size.cy, *m_DC, 0, 0);
}

CSettingsTabs::CSettingsTabs(int count) {
  for (int i = 0; i < count; ++i) m_Items.push_back(std::make_unique<CBitmapItem>());
}

bool CSettingsTabs::LoadSkin() {
  m_Skin = LoadDIBitmap(GetModuleDir() + "res/pushbutton.bmp");
  return !m_Skin.IsNull();
}

void CSettingsTabs::ReleaseSkin() {
  for (auto& item : m_Items) item->SetBitmap(nullptr, false);
  m_Skin.Release();
}

void CSettingsTabs::Setup(const std::vector<gui::Rect>& rects, const std::vector<std::string>& captions) {
  for (size_t i = 0; i < m_Items.size(); ++i) {
    m_Items[i]->SetBitmap(m_Skin.IsNull() ? nullptr : &m_Skin, false);
    if (i < rects.size()) m_Items[i]->SetRect(rects[i]);
    if (i < captions.size()) m_Items[i]->SetText(captions[i]);
  }
}

void CSettingsTabs::Select(int open) {
  for (int i = 0; i < Count(); ++i) m_Items[i]->SetState(i == open ? kSelected : kNormal);
}

gui::Rect CSettingsTabs::GetRect(int tab) const {
  gui::Rect r;
  m_Items[tab]->GetRect(&r);
  return r;
}

void CSettingsTabs::Draw(gui::CDC& dc, const gui::CFont& font) {
  const gui::CFont oldFont = dc.SelectFont(font);
  for (auto& item : m_Items) item->Draw(dc);
  dc.SelectFont(oldFont);
}

int CSettingsTabs::HitTest(gui::Point p) const {
  for (int i = 0; i < Count(); ++i)
    if (GetRect(i).Contains(p)) return i;
  return -1;
}
