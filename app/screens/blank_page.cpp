#include "blank_page.h"

#include "ce/debug.h"
#include "ui_resources.h"

namespace {

constexpr gui::Color kPageColor = gui::Rgb(12, 14, 16);
constexpr gui::Color kTextColor = gui::Rgb(200, 200, 200);
// 525 x 480 pixels with the 16-pixel template font; the data center places the page anyway.
constexpr gui::Rect kPageRect{0, 0, 262, 240};

}  // namespace

CBlankPage::CBlankPage(const char* className, int templateId, gui::CWnd* parent)
    : CBaseDialog(templateId, parent), m_PageName(className) {
  if (!gui::FindDialogTemplate(templateId))
    gui::RegisterDialogTemplate({templateId, "", gui::WS_CHILD, kPageRect, UI_FONT_SMALL, 400, {}});
}

void CBlankPage::TraceNotBuilt(const char* operation) const {
  ce::DebugOutput(std::string(m_PageName) + "::" + operation + " (page not built yet)\r\n");
}

void CBlankPage::TraceFirstNotice(const char* operation) {
  if (m_NoticeTraced) return;
  m_NoticeTraced = true;
  TraceNotBuilt(operation);
}

void CBlankPage::OnPaint(gui::CDC& dc) {
  gui::Rect client = GetClientRect();
  dc.FillSolidRect(client, kPageColor);
  gui::CFont* font = CreateUIFont(UI_FONT_LARGE, "", 400);
  if (font) dc.SelectFont(*font);
  dc.SetBkMode(gui::BkMode::Transparent);
  dc.SetTextColor(kTextColor);
  std::string line = std::string(m_PageName) + " " + std::to_string(GetTemplateId());
  dc.DrawText(line, &client, gui::DT_CENTER | gui::DT_VCENTER | gui::DT_SINGLELINE);
  DeleteUIFont(font);
}
