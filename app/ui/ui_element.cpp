#include "ui/ui_element.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ce/text.h"

using gui::Rect;
using gui::Rgb;

namespace {

constexpr gui::Color kLabelFill = Rgb(190, 190, 190);
constexpr gui::Color kValueFill = Rgb(204, 204, 204);
constexpr gui::Color kFocusFill = Rgb(0, 80, 255);
constexpr int kTextIndent = 12;
constexpr uint32_t kOneLine = gui::DT_SINGLELINE | gui::DT_VCENTER | gui::DT_LEFT;

std::string CodeToUtf8(char32_t c) { return ce::ToUtf8(std::u16string(1, char16_t(c))); }

}  // namespace

int CBaseUIObject::s_InstanceCount = 0;
gui::CFont CBaseUIObject::s_LabelFont;
gui::CFont CBaseUIObject::s_TextFont;

CBaseUIObject::CBaseUIObject() {
  if (s_InstanceCount++ == 0) {
    s_LabelFont.Create(18, 500, gui::kUiFaceName);
    s_TextFont.Create(20, 500, gui::kUiFaceName);
  }
}

CBaseUIObject::~CBaseUIObject() {
  if (--s_InstanceCount == 0) {
    s_LabelFont.Release();
    s_TextFont.Release();
  }
}

const gui::CFont& CBaseUIObject::LabelFont() { return s_LabelFont; }
const gui::CFont& CBaseUIObject::TextFont() { return s_TextFont; }

bool CBaseUIObject::Create(gui::CWnd* parent, const Rect& rect) {
  gui::CBitmap bitmap;
  if (!bitmap.Create(rect.Width(), rect.Height())) return false;
  m_Bitmap = bitmap;
  m_MemDC.SelectBitmap(m_Bitmap);
  m_MemDC.SetBkMode(gui::BkMode::Transparent);
  m_Parent = parent;
  m_Rect = rect;
  return true;
}

void CBaseUIObject::Destroy() {
  m_MemDC.SelectBitmap({});
  m_Bitmap.Release();
}

void CBaseUIObject::Paint(gui::CDC* dc) {
  if (m_Bitmap.IsNull()) return;
  if (dc) {
    dc->BitBlt(m_Rect.left, m_Rect.top, m_Rect.Width(), m_Rect.Height(), m_MemDC, 0, 0);
    return;
  }
  if (!m_Parent || !m_Parent->IsWindow()) return;
  std::unique_ptr<gui::CDC> parentDC = m_Parent->GetDC();
  if (parentDC) parentDC->BitBlt(m_Rect.left, m_Rect.top, m_Rect.Width(), m_Rect.Height(), m_MemDC, 0, 0);
}

// ---- text element

uint16_t CTextElement::s_Index[256];
int32_t CTextElement::s_Width[256];
bool CTextElement::s_TablesBuilt = false;

void CTextElement::BuildTables(gui::CDC& dc) {
  std::fill(std::begin(s_Index), std::end(s_Index), 0);
  for (int i = 0; i < kCharCount; ++i) s_Index[static_cast<unsigned char>(kCharSet[i])] = uint16_t(i);
  for (int code = 0; code < 256; ++code) s_Width[code] = dc.GetTextExtent(CodeToUtf8(char32_t(code))).cx;
  s_Width[0] = s_Width[static_cast<unsigned char>(' ')];
  s_TablesBuilt = true;
}

int CTextElement::CharWidth(char16_t c) {
  if (c < 256) return s_Width[c];
  return m_MemDC.GetTextExtent(ce::ToUtf8(std::u16string(1, c))).cx;
}

bool CTextElement::Create(gui::CWnd* parent, const Rect& rect, int labelWidth, int length) {
  if (length < 1 || !CBaseUIObject::Create(parent, rect)) return false;
  m_MemDC.SelectFont(TextFont());
  if (!s_TablesBuilt) BuildTables(m_MemDC);
  int w = rect.Width(), h = rect.Height();
  m_LabelRect = {1, 1, labelWidth, h - 1};
  m_ValueRect = {labelWidth, 1, w - 1, h - 1};
  m_CursorRect = {m_ValueRect.left, m_ValueRect.top, m_ValueRect.left, m_ValueRect.bottom};
  m_MemDC.FrameRect({0, 0, w, h}, gui::CBrush::Solid(Rgb(255, 255, 255)));
  m_MemDC.FillSolidRect(m_LabelRect, kLabelFill);
  m_MemDC.FillSolidRect(m_ValueRect, kValueFill);
  m_LabelTextRect = m_LabelRect;
  m_LabelTextRect.left += kTextIndent;
  m_ValueTextRect = m_ValueRect;
  m_ValueTextRect.left += kTextIndent;
  m_Length = length;
  m_LabelWidth = labelWidth;
  m_Cursor = 0;
  m_Text.assign(size_t(length) + 1, 0);
  m_Positions.assign(size_t(length) + 1, 0);
  UpdatePositions(0);
  return true;
}

void CTextElement::UpdatePositions(int first) {
  if (m_Positions.empty()) return;
  for (int p = std::max(first, 1); p <= m_Length; ++p) m_Positions[p] = m_Positions[p - 1] + CharWidth(m_Text[p - 1]);
  int left = m_ValueTextRect.left + m_Positions[m_Cursor];
  int right = m_ValueTextRect.left + m_Positions[std::min(m_Cursor + 1, int(m_Length))];
  m_CursorRect = {left, m_ValueRect.top, right, m_ValueRect.bottom};
}

std::u16string CTextElement::BufferText() const {
  std::u16string s;
  for (char16_t c : m_Text) {
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

std::u16string CTextElement::GetText() const { return BufferText(); }

void CTextElement::SetText(const std::u16string& text) {
  if (m_Text.empty()) return;
  bool ended = false;
  for (int i = 0; i < m_Length; ++i) {
    char16_t c = (!ended && size_t(i) < text.size()) ? text[i] : 0;
    if (c == 0) ended = true;
    m_Text[i] = c;
  }
  m_Text[m_Length] = 0;
  UpdatePositions(0);
  Draw();
}

void CTextElement::SetLabel(const std::string& label) {
  m_Label = label;
  if (m_Bitmap.IsNull()) return;
  m_MemDC.FillSolidRect(m_LabelRect, kLabelFill);
  m_MemDC.SelectFont(LabelFont());
  m_MemDC.SetTextColor(Rgb(0, 0, 0));
  Rect r = m_LabelTextRect;
  m_MemDC.DrawText(m_Label, &r, kOneLine);
  m_MemDC.SelectFont(TextFont());
}

void CTextElement::Draw() {
  if (m_Bitmap.IsNull()) return;
  m_MemDC.FillSolidRect(m_ValueRect, (m_Focused && !m_Editing) ? kFocusFill : kValueFill);
  if (m_Editing) m_MemDC.FillSolidRect(m_CursorRect, kFocusFill);
  m_MemDC.SetTextColor(Rgb(0, 0, 0));
  Rect r = m_ValueTextRect;
  m_MemDC.DrawText(ce::ToUtf8(BufferText()), &r, kOneLine);
}

void CTextElement::Refresh() {
  Draw();
  Paint(nullptr);
}

void CTextElement::MoveTo(int x, int y) { m_Rect = m_Rect.Offset(x - m_Rect.left, y - m_Rect.top); }

void CTextElement::StepChar(bool up) {
  if (m_Text.empty()) return;
  char16_t c = m_Text[m_Cursor];
  int place = c < 256 ? s_Index[c] : 0;
  place = up ? (place + 1) % kCharCount : (place + kCharCount - 1) % kCharCount;
  m_Text[m_Cursor] = char16_t(kCharSet[place]);
  UpdatePositions(m_Cursor);
}

void CTextElement::DropTrailingSpace() {
  if (m_Text.empty()) return;
  if (m_Text[m_Cursor] == u' ' && m_Text[m_Cursor + 1] == 0) m_Text[m_Cursor] = 0;
}

void CTextElement::MoveCursor(bool left) {
  if (m_Text.empty()) return;
  int from = m_Cursor;
  if (left) {
    if (m_Cursor <= 0) return;
    DropTrailingSpace();
    --m_Cursor;
  } else {
    if (m_Cursor >= m_Length - 1) return;
    ++m_Cursor;
    if (m_Text[m_Cursor] == 0) m_Text[m_Cursor] = u' ';
  }
  UpdatePositions(std::min(from, int(m_Cursor)));
}

void CTextElement::OnKeyUp() {
  if (m_Editing) StepChar(true);
  Refresh();
}

void CTextElement::OnKeyDown() {
  if (m_Editing) StepChar(false);
  Refresh();
}

void CTextElement::OnKeyLeft() {
  if (m_Editing) MoveCursor(true);
  Refresh();
}

void CTextElement::OnKeyRight() {
  if (m_Editing) MoveCursor(false);
  Refresh();
}

void CTextElement::OnKeyOk() {
  if (m_Text.empty()) return;
  if (m_Editing) {
    DropTrailingSpace();
    m_Editing = 0;
  } else {
    m_SavedText = BufferText();
    if (m_Text[0] == 0) m_Text[0] = u' ';
    m_Cursor = 0;
    m_Editing = 1;
  }
  UpdatePositions(0);
  Refresh();
}

void CTextElement::OnKeyCancel() {
  if (m_Editing) {
    m_Editing = 0;
    SetText(m_SavedText);
  }
  Refresh();
}

void CTextElement::SetFocus() {
  if (m_Focused) return;
  m_Focused = 1;
  Refresh();
}

void CTextElement::KillFocus() {
  if (!m_Focused) return;
  if (m_Editing) OnKeyCancel();
  m_Focused = 0;
  Refresh();
}

void CTextElement::Commit() { m_CommittedText = BufferText(); }

bool CTextElement::IsChanged() { return BufferText() != m_CommittedText; }

// ---- number element

bool CNumberElement::Setup(gui::CWnd* parent, const Rect& rect, int labelWidth, double value, double minimum,
                           double maximum, int decimals) {
  m_Maximum = maximum;
  m_Minimum = minimum;
  int digits = 1;
  for (double m = maximum; m >= 10.0; m /= 10.0) ++digits;
  m_IntegerDigits = digits;
  if (!Create(parent, rect, labelWidth, digits + decimals + 1)) return false;
  SetValue(value);
  return true;
}

void CNumberElement::SetValue(double v) {
  m_Value = v;
  char text[64];
  std::snprintf(text, sizeof text, "%0*.*f", int(m_Length), std::max(0, m_Length - 1 - m_IntegerDigits), v);
  SetText(ce::ToUtf16(text));
}

double CNumberElement::GetValue() {
  m_Value = std::strtod(ce::ToUtf8(BufferText()).c_str(), nullptr);
  return m_Value;
}

void CNumberElement::StepChar(bool up) {
  int exponent = m_Cursor < m_IntegerDigits ? m_IntegerDigits - 1 - m_Cursor : m_IntegerDigits - m_Cursor;
  double step = std::pow(10.0, exponent);
  double v = up ? std::min(m_Value + step, m_Maximum) : std::max(m_Value - step, m_Minimum);
  SetValue(v);
}

void CNumberElement::MoveCursor(bool left) {
  CTextElement::MoveCursor(left);
  if (m_Cursor == m_IntegerDigits) CTextElement::MoveCursor(left);
}

void CNumberElement::OnKeyOk() {
  if (!m_Editing) m_SavedValue = m_Value;
  CTextElement::OnKeyOk();
}

void CNumberElement::OnKeyCancel() {
  if (m_Editing) m_Value = m_SavedValue;
  CTextElement::OnKeyCancel();
}
