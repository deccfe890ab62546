#include "gui/message_box.h"

#include <algorithm>

#include "ce/debug.h"
#include "control_paint.h"
#include "gui/button.h"
#include "gui/desktop.h"

namespace gui {

namespace {

constexpr int kCaptionHeight = 26;
constexpr int kMargin = 16;
constexpr int kButtonWidth = 88, kButtonHeight = 30;
constexpr int kMinTextWidth = 200, kMaxTextWidth = kScreenWidth - 80;
constexpr Color kCaptionColor = Rgb(0, 0, 128);

class CSystemBox final : public CWnd {
 public:
  CSystemBox(std::string text, std::string caption) : m_Text(std::move(text)), m_Caption(std::move(caption)) {}

  bool Create() {
    CDC measure;
    measure.SelectFont(CDesktop::Get()->DefaultFont());
    Rect text{0, 0, kMaxTextWidth, 0};
    measure.DrawText(m_Text, &text, DT_CALCRECT | DT_WORDBREAK);
    m_TextSize = {std::clamp(text.Width(), kMinTextWidth, kMaxTextWidth), std::min(text.Height(), kScreenHeight / 2)};
    const int w = m_TextSize.cx + 2 * kMargin;
    const int h = kCaptionHeight + m_TextSize.cy + kButtonHeight + 3 * kMargin;
    const Rect r{(kScreenWidth - w) / 2, (kScreenHeight - h) / 2, (kScreenWidth + w) / 2, (kScreenHeight + h) / 2};
    if (!CreateWindow(nullptr, r, WS_VISIBLE | WS_TOPMOST, 0, m_Caption)) return false;
    const Rect b{(w - kButtonWidth) / 2, h - kMargin - kButtonHeight, (w + kButtonWidth) / 2, h - kMargin};
    return m_Ok.CreateWindow(this, b, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, "OK");
  }

  void Focus() {
    SetActiveWindow();
    m_Ok.SetFocus();
  }
  void Close() {
    m_Closed = true;
    PostMessage(WM_APP);  // the loop looks at the end after a message; a full queue wakes it anyway
  }
  bool Closed() const { return m_Closed || !IsWindow(); }

  bool PreTranslateMessage(Msg& msg) override {
    if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP && msg.message != WM_CHAR) return false;
    if (msg.message == WM_KEYUP && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) Close();
    return true;  // the box takes every key
  }

 protected:
  bool OnCommand(int id, int code, CWnd*) override {
    if (id != IDOK || code != BN_CLICKED) return false;
    Close();
    return true;
  }
  bool OnEraseBkgnd(CDC& dc) override {
    dc.FillSolidRect(GetClientRect(), kFaceColor);
    return true;
  }
  void OnPaint(CDC& dc) override {
    const Rect client = GetClientRect();
    DrawBevel(dc, client, false);
    dc.FillSolidRect({2, 2, client.right - 2, kCaptionHeight}, kCaptionColor);
    dc.SetBkMode(BkMode::Transparent);
    dc.SetTextColor(Rgb(255, 255, 255));
    Rect caption{8, 2, client.right - 8, kCaptionHeight};
    dc.DrawText(m_Caption, &caption, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    dc.SetTextColor(Rgb(0, 0, 0));
    Rect text{kMargin, kCaptionHeight + kMargin, kMargin + m_TextSize.cx, kCaptionHeight + kMargin + m_TextSize.cy};
    dc.DrawText(m_Text, &text, DT_WORDBREAK);
  }

 private:
  std::string m_Text;
  std::string m_Caption;
  Size m_TextSize;
  CButton m_Ok;
  bool m_Closed = false;
};

}  // namespace

void SystemMessageBox(const std::string& text, const std::string& caption) {
  ce::DebugOutput("[MessageBox] " + caption + ": " + text + "\n");
  CDesktop* desktop = CDesktop::Get();
  if (!desktop) return;
  CSystemBox box(text, caption);
  if (!box.Create()) return;
  // The other windows wait for the box; it gives back what it took.
  std::vector<WindowHandle> disabled;
  for (CWnd* w : desktop->TopLevels())
    if (w != &box && w->IsWindowEnabled()) {
      w->EnableWindow(false);
      disabled.push_back(w->GetHandle());
    }
  CWnd* focus = CWnd::GetFocus();
  const WindowHandle oldFocus = focus ? focus->GetHandle() : 0;
  StopHandler previous = desktop->SetStopHandler([&box](StopSource) { box.Close(); });
  box.Focus();
  desktop->RunUntil([&box] { return box.Closed(); });
  desktop->SetStopHandler(std::move(previous));
  box.DestroyWindow();
  for (WindowHandle h : disabled)
    if (CWnd* w = CWnd::FromHandle(h)) w->EnableWindow(true);
  if (CWnd* w = CWnd::FromHandle(oldFocus)) {
    w->SetActiveWindow();
    w->SetFocus();
  }
}

}  // namespace gui
