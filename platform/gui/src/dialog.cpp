#include "gui/dialog.h"

#include <map>
#include <mutex>

#include "control_paint.h"
#include "gui/button.h"
#include "gui/desktop.h"
#include "gui/edit.h"
#include "gui/listbox.h"
#include "gui/listview.h"
#include "gui/static_control.h"

namespace gui {

namespace {
std::mutex g_TemplatesMu;
std::map<int, DialogTemplate>& Templates() {
  static std::map<int, DialogTemplate> templates;
  return templates;
}
}  // namespace

void RegisterDialogTemplate(const DialogTemplate& t) {
  std::lock_guard<std::mutex> lock(g_TemplatesMu);
  Templates()[t.id] = t;
}

const DialogTemplate* FindDialogTemplate(int id) {
  std::lock_guard<std::mutex> lock(g_TemplatesMu);
  auto it = Templates().find(id);
  return it == Templates().end() ? nullptr : &it->second;
}

Rect DialogUnitsToPixels(const Rect& du, const CFont& font) {
  int baseY = font.IsNull() ? 16 : font.Height();
  int baseX = 8;
  if (!font.IsNull()) {
    CDC dc;
    dc.SelectFont(font);
    int width = dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").cx;
    baseX = (width / 26 + 1) / 2;
  }
  auto x = [&](int v) { return (v * baseX + 2) / 4; };
  auto y = [&](int v) { return (v * baseY + 4) / 8; };
  return {x(du.left), y(du.top), x(du.right), y(du.bottom)};
}

std::unique_ptr<CWnd> CreateControlForClass(const std::string& cls) {
  if (cls == kClassStatic) return std::make_unique<CStatic>();
  if (cls == kClassButton) return std::make_unique<CButton>();
  if (cls == kClassEdit) return std::make_unique<CEdit>();
  if (cls == kClassListBox) return std::make_unique<CListBox>();
  if (cls == kClassListView) return std::make_unique<CListCtrl>();
  return nullptr;
}

CDialog::CDialog(int templateId, CWnd* parent) : m_TemplateId(templateId), m_ParentArg(parent) {}

CWnd* CDialog::ParentOrMainWindow() const {
  if (m_ParentArg) return m_ParentArg;
  CWnd* main = CDesktop::Get() ? CDesktop::Get()->GetMainWindow() : nullptr;
  return main == this || !main || !main->IsWindow() ? nullptr : main;
}

CDialog::~CDialog() {
  if (IsWindow()) DestroyWindow();
}

bool CDialog::Create(bool show) {
  const DialogTemplate* t = FindDialogTemplate(m_TemplateId);
  if (!t || IsWindow() || !CDesktop::Get()) return false;
  CFont font;
  if (!font.Create(t->fontHeight, t->fontWeight, kUiFaceName)) return false;
  bool child = (t->style & WS_CHILD) != 0;
  Rect rect = DialogUnitsToPixels(t->rect, font);
  if (t->style & DS_CENTER)
    rect = rect.Offset((kScreenWidth - rect.Width()) / 2 - rect.left, (kScreenHeight - rect.Height()) / 2 - rect.top);
  SetFont(font, false);
  m_EndRequested = false;
  uint32_t style = (t->style & ~WS_VISIBLE) & ~DS_CENTER;
  // A top-level dialog stays above its owner, also when the owner is kept on top.
  CWnd* owner = child ? nullptr : ParentOrMainWindow();
  if (owner && (owner->GetTopLevel()->GetStyle() & WS_TOPMOST)) style |= WS_TOPMOST;
  if (!CreateWindow(child ? ParentOrMainWindow() : nullptr, rect, style, t->id, t->caption)) return false;
  for (const DialogItem& item : t->items) {
    std::unique_ptr<CWnd> control = CreateControlForClass(item.cls);
    const uint32_t itemStyle = (item.style & ~kHidden) | ((item.style & kHidden) ? 0 : WS_VISIBLE);
    if (!control ||
        !control->CreateWindow(this, DialogUnitsToPixels(item.rect, font), itemStyle, item.id, item.caption)) {
      DestroyWindow();  // no half-built dialog stays behind
      return false;
    }
    m_OwnedControls.push_back(std::move(control));
  }
  if (show) ShowWindow(true);
  if (SendMessage(WM_INITDIALOG)) {
    CWnd* first = NextTabStop(nullptr, true);
    if (first && show) first->SetFocus();
  }
  return true;
}

int CDialog::DoModal() {
  CDesktop* desktop = CDesktop::Get();
  if (!desktop) return -1;
  m_Modal = true;
  m_Result = IDCANCEL;
  if (!Create(true)) {
    m_Modal = false;
    if (IsWindow()) DestroyWindow();
    return -1;
  }
  CWnd* parent = ParentOrMainWindow();
  CWnd* owner = parent ? parent->GetTopLevel() : nullptr;
  if (owner && owner != GetTopLevel() && owner->IsWindowEnabled()) {
    owner->EnableWindow(false);
    m_DisabledOwner = owner;
  }
  SetActiveWindow();
  if (!GetFocus() || GetFocus()->GetTopLevel() != GetTopLevel()) SetFocus();
  desktop->RunUntil([this] { return m_EndRequested || !IsWindow(); });
  int result = m_Result;
  if (m_DisabledOwner) {
    m_DisabledOwner->EnableWindow(true);
    m_DisabledOwner->SetActiveWindow();
    m_DisabledOwner = nullptr;
  }
  DestroyWindow();
  m_Modal = false;
  return result;
}

void CDialog::EndDialog(int result) {
  m_Result = result;
  m_EndRequested = true;
  if (!m_Modal) ShowWindow(false);
}

void CDialog::OnDestroy() { m_OwnedControls.clear(); }

bool CDialog::SubclassDlgItem(int id, CWnd& control) {
  CWnd* old = GetDlgItem(id);
  if (!old || old == &control) return false;
  Rect rect = old->GetRectInParent();
  uint32_t style = old->GetStyle() & ~WS_CHILD;
  std::string text = old->GetWindowText();
  // Keep the z-order (and so the tab order): the new control goes where the old one was.
  const std::vector<CWnd*>& kids = GetChildren();
  CWnd* below = nullptr;
  for (size_t i = 0; i < kids.size(); ++i)
    if (kids[i] == old) below = i > 0 ? kids[i - 1] : nullptr;
  bool hadFocus = GetFocus() == old;
  old->DestroyWindow();
  for (auto it = m_OwnedControls.begin(); it != m_OwnedControls.end(); ++it)
    if (it->get() == old) {
      m_OwnedControls.erase(it);
      break;
    }
  if (!control.CreateWindow(this, rect, style, id, text)) return false;
  if (below) control.PlaceAbove(below);
  else if (GetChildren().size() > 1) {
    // It was the bottom-most: move it below every other child.
    for (CWnd* c : std::vector<CWnd*>(GetChildren()))
      if (c != &control) c->BringToTop();
  }
  if (hadFocus) control.SetFocus();
  return true;
}

CWnd* CDialog::NextTabStop(CWnd* from, bool forward) const {
  std::vector<CWnd*> stops;
  for (CWnd* c : GetChildren())
    if ((c->GetStyle() & WS_TABSTOP) && c->IsShown() && c->IsWindowEnabled()) stops.push_back(c);
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), from);
  if (it == stops.end()) return forward ? stops.front() : stops.back();
  size_t i = size_t(it - stops.begin());
  return stops[(i + (forward ? 1 : stops.size() - 1)) % stops.size()];
}

bool CDialog::IsDialogMessage(Msg& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  CWnd* focus = GetFocus();
  if (focus && focus->GetTopLevel() != GetTopLevel()) focus = nullptr;
  LRESULT code = focus ? focus->SendMessage(WM_GETDLGCODE, msg.wParam) : 0;
  if (code & DLGC_WANTALLKEYS) return false;
  switch (msg.wParam) {
    case VK_RETURN: {
      auto* button = dynamic_cast<CButton*>(focus);
      if (button && focus->GetParent() == this &&
          (button->GetButtonType() == BS_PUSHBUTTON || button->GetButtonType() == BS_DEFPUSHBUTTON ||
           button->GetButtonType() == BS_OWNERDRAW)) {
        button->Click();
        return true;
      }
      for (CWnd* c : GetChildren()) {
        auto* b = dynamic_cast<CButton*>(c);
        if (b && b->GetButtonType() == BS_DEFPUSHBUTTON && b->IsWindowEnabled()) {
          b->Click();
          return true;
        }
      }
      SendMessage(WM_COMMAND, MakeWParam(IDOK, BN_CLICKED), 0);
      return true;
    }
    case VK_ESCAPE: SendMessage(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0); return true;
    case VK_TAB:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (msg.wParam != VK_TAB && (code & DLGC_WANTARROWS)) return false;
      bool forward = msg.wParam == VK_TAB || msg.wParam == VK_RIGHT || msg.wParam == VK_DOWN;
      CWnd* from = focus && focus->GetParent() == this ? focus : nullptr;
      if (CWnd* next = NextTabStop(from, forward)) next->SetFocus();
      return true;
    }
    default: return false;
  }
}

bool CDialog::PreTranslateMessage(Msg& msg) { return IsDialogMessage(msg); }

bool CDialog::OnCommand(int id, int code, CWnd* control) {
  if (code != BN_CLICKED) return false;
  if (id == IDOK) {
    OnOK();
    return true;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return true;
  }
  return false;
}

LRESULT CDialog::WindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  if (msg == WM_INITDIALOG) return OnInitDialog() ? 1 : 0;
  if (msg == WM_CLOSE) {
    SendMessage(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
    return 0;
  }
  return CWnd::WindowProc(msg, w, l);
}

Color CDialog::GetBackgroundColor() const { return kFaceColor; }

}  // namespace gui
