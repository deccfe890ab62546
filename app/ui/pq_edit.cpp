#include "ui/pq_edit.h"

#include <algorithm>
#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ui/ui_resources.h"

using gui::Rect;
using gui::Rgb;

namespace {

constexpr gui::Color kTextModeFill = Rgb(141, 141, 141);
constexpr gui::Color kNumberFill = Rgb(213, 216, 219);
constexpr gui::Color kLit = Rgb(0, 153, 191);
constexpr int kAddressParts = 4;

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char text[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// An address part in three characters, padded with `pad`.
std::string PadPart(int v, char pad) {
  if (v >= 100) return Printf("%d", v);
  if (v >= 10) return Printf("%c%d", pad, v);
  return Printf("%c%c%d", pad, pad, v);
}

// Decimal conversion as the address parts take it: leading white space and a sign allowed, stops
// at the first other character, no digits give 0; held within the int range.
int32_t ToInt(const std::string& s) {
  long v = std::strtol(s.c_str(), nullptr, 10);
  return int32_t(std::clamp<long>(v, INT_MIN, INT_MAX));
}

bool IsAddressSeparator(int position) { return position == 3 || position == 7 || position == 11; }

}  // namespace

CPQEdit::CPQEdit() {
  m_Font.Create(20, 500, gui::kUiFaceName);
  m_MemDC.SelectFont(m_Font);
}

CPQEdit::~CPQEdit() {
  m_MemDC.SelectBitmap({});
  m_MemBitmap.Release();
}

void CPQEdit::OnDestroy() {
  KillTimer(kBlinkTimer);
  m_Timer = 0;
}

bool CPQEdit::InitNumber(int mode, int length, int integerDigits, int decimals, const std::string& unit) {
  if (length < 1 || mode < kInteger || mode > kText) return false;
  m_Mode = mode;
  m_Length = length;
  m_IntegerDigits = integerDigits;
  m_Decimals = decimals;
  m_Unit = unit;
  m_Cursor = 0;
  m_DigitWeight = length - 1;
  return Start();
}

bool CPQEdit::InitText(int mode, int length, const std::string& text, const std::string& unit) {
  if (length < 1 || mode < kInteger || mode > kText) return false;
  m_Mode = mode;
  m_Length = length;
  m_Text = text;
  m_Unit = unit;
  return Start();
}

bool CPQEdit::Start() {
  PrepareDrawing();
  m_Timer = SetTimer(kBlinkTimer, kBlinkMs);
  if (!m_Timer) return false;
  m_Initialised = 1;
  Refresh();
  return true;
}

void CPQEdit::PrepareDrawing() {
  Rect client = GetClientRect();
  m_ClientWidth = client.Width();
  m_ClientHeight = client.Height();
  gui::CBitmap bitmap;
  if (bitmap.Create(std::max(1, m_ClientWidth), std::max(1, m_ClientHeight))) m_MemBitmap = bitmap;
  m_MemDC.SelectBitmap(m_MemBitmap);
  m_MemDC.SelectFont(m_Font);
  m_DigitWidth = m_MemDC.GetTextExtent("0").cx;
  m_PointWidth = m_MemDC.GetTextExtent(".").cx;
  m_Separators = 0;
  int w = m_DigitWidth;
  m_ValueRect = {w, 0, w * (m_Length + 1), m_ClientHeight};
  m_UnitRect = m_Unit.empty() ? Rect{} : Rect{w * (m_Length + 2), 0, w * (m_Length + 5) + 5, m_ClientHeight};
}

std::string CPQEdit::ShownText() const {
  switch (m_Mode) {
    case kInteger: return m_Editing ? Printf("%0*d", int(m_Length), m_IntValue) : Printf("%d", m_IntValue);
    case kDecimal:
      return m_Editing ? Printf("%0*.*f", int(m_IntegerDigits + m_Decimals + 1), int(m_Decimals), double(m_FloatValue))
                       : Printf("%.*f", int(m_Decimals), double(m_FloatValue));
    case kAddress:
      if (!m_KeepWhole) {
        std::string s;
        for (int i = 0; i < kAddressParts; ++i) {
          if (i) s += '.';
          s += PadPart(m_Parts[i], m_Editing ? '0' : ' ');
        }
        return s;
      }
      return m_Text;
    default: return m_Text;
  }
}

void CPQEdit::Draw() {
  if (m_MemBitmap.IsNull()) return;
  Rect client{0, 0, m_ClientWidth, m_ClientHeight};
  m_MemDC.FillSolidRect(client, m_Mode == kText ? kTextModeFill : kNumberFill);
  m_MemDC.FrameRect(client, gui::CBrush::Solid(Rgb(0, 0, 0)));
  if (m_BlinkPhase == 1 && m_Selected) m_MemDC.FillSolidRect(m_Editing ? m_CursorRect : client.Inflate(-1, -1), kLit);
  m_MemDC.SetBkMode(gui::BkMode::Transparent);
  m_MemDC.SetTextColor(Rgb(0, 0, 0));
  Rect valueRect = m_ValueRect;
  if (m_Mode == kText || (m_Mode == kAddress && m_KeepWhole))
    valueRect = {m_DigitWidth, 0, 18 * m_DigitWidth, m_ClientHeight};
  std::string text = ShownText();
  if (m_Editing) {
    m_MemDC.DrawText(text, &valueRect, gui::DT_RIGHT | gui::DT_VCENTER);
  } else {
    text.erase(0, text.find_first_not_of(" \t"));
    m_MemDC.DrawText(text, &valueRect, gui::DT_LEFT | gui::DT_VCENTER);
  }
  Rect unitRect = m_UnitRect;
  if (!m_Unit.empty()) m_MemDC.DrawText(m_Unit, &unitRect, gui::DT_LEFT | gui::DT_VCENTER);
}

void CPQEdit::OnPaint(gui::CDC& dc) {
  if (m_MemBitmap.IsNull()) return;
  dc.BitBlt(0, 0, m_ClientWidth, m_ClientHeight, m_MemDC, 0, 0);
}

void CPQEdit::Refresh() {
  KillTimer(kBlinkTimer);
  m_BlinkPhase = 1;
  Draw();
  Invalidate(false);
  m_Timer = SetTimer(kBlinkTimer, kBlinkMs);
}

void CPQEdit::OnTimer(uintptr_t id) {
  if (id != kBlinkTimer || !m_Selected || m_Busy || !IsWindow()) return;
  m_BlinkPhase ^= 1;
  Draw();
  Invalidate(false);
  UpdateWindow();
}

void CPQEdit::OnKeyDown(uint32_t key, uint32_t) {
  switch (key) {
    case 3: CancelEdit(); break;
    case 13: ToggleEdit(); break;
    case 37: MoveCursorLeft(); break;
    case 38: IncreaseDigit(); break;
    case 39: MoveCursorRight(); break;
    case 40: DecreaseDigit(); break;
    default: break;
  }
}

bool CPQEdit::SetIntRange(int minimum, int maximum, int spare) {
  if (minimum < 0 || maximum < 0 || spare < 0 || maximum < minimum) return false;
  m_IntMin = minimum;
  m_IntMax = maximum;
  m_IntSpare = spare;
  if (m_Initialised) Refresh();
  return true;
}

bool CPQEdit::SetFloatRange(float minimum, float maximum, float spare) {
  constexpr float kLimit = -1e-6f;
  if (minimum < kLimit || maximum < kLimit || spare < kLimit || maximum < minimum) return false;
  m_FloatMin = minimum;
  m_FloatMax = maximum;
  m_FloatSpare = spare;
  if (m_Initialised) Refresh();
  return true;
}

void CPQEdit::SetIntValue(int32_t value) {
  m_IntValue = m_CommittedInt = value;
  if (m_Initialised) Refresh();
}

void CPQEdit::SetFloatValue(float value) {
  m_FloatValue = m_CommittedFloat = value;
  if (m_Initialised) Refresh();
}

void CPQEdit::SetText(const std::string& text, bool keepWhole) {
  m_CommittedText = m_Text;
  m_KeepWhole = keepWhole ? 1 : 0;
  if (!text.empty()) m_Text = text;
  if (!keepWhole) {
    int count = 0;
    std::vector<std::string> parts;
    SplitString(m_Text, '.', &count, &parts);
    for (int i = 0; i < kAddressParts && size_t(i) < parts.size(); ++i) m_Parts[i] = ToInt(parts[size_t(i)]);
  }
  if (m_Initialised) Refresh();
}

void CPQEdit::SetSelected(bool selected) {
  m_Selected = selected ? 1 : 0;
  m_BlinkPhase = 1;
  Draw();
  Invalidate(false);
  if (selected) m_Timer = SetTimer(kBlinkTimer, kBlinkMs);
  else if (KillTimer(kBlinkTimer)) m_Timer = 0;
}

void CPQEdit::SetEditable(bool editable) {
  m_Enabled = editable ? 1 : 0;
  Draw();
  Invalidate(false);
  UpdateWindow();
}

void CPQEdit::ToggleEdit() {
  if (m_Editing) {
    m_Editing = 0;
  } else {
    m_Editing = 1;
    m_Cursor = 0;
    m_DigitWeight = m_Length - 1;
    m_Separators = 0;
    m_CursorRect = {m_DigitWidth, 0, 2 * m_DigitWidth, m_ClientHeight};
  }
  Refresh();
}

void CPQEdit::CancelEdit() {
  m_Editing = 0;
  m_Cursor = 0;
  m_DigitWeight = m_Length - 1;
  m_Separators = 0;
  Refresh();
}

void CPQEdit::PlaceCursor() {
  int left = m_DigitWidth + (m_Cursor - m_Separators) * m_DigitWidth + m_Separators * m_PointWidth;
  m_CursorRect = {left, 0, left + m_DigitWidth, m_ClientHeight};
  m_DigitWeight = m_Length - m_Cursor - 1;
}

void CPQEdit::MoveCursorRight() {
  if (!CanEdit()) return;
  m_Busy = 1;
  m_Cursor = (m_Cursor + 1) % m_Length;
  if ((m_Mode == kDecimal && m_Cursor == m_IntegerDigits) || (m_Mode == kAddress && IsAddressSeparator(m_Cursor))) {
    ++m_Separators;
    m_Cursor = (m_Cursor + 1) % m_Length;
  }
  if (m_Cursor == 0) m_Separators = 0;
  PlaceCursor();
  Refresh();
  m_Busy = 0;
}

void CPQEdit::MoveCursorLeft() {
  if (!CanEdit()) return;
  m_Busy = 1;
  m_Cursor = (m_Cursor + m_Length - 1) % m_Length;
  if (m_Cursor == m_Length - 1) {
    m_Separators = m_Mode == kDecimal ? 1 : m_Mode == kAddress ? 3 : 0;
  } else if ((m_Mode == kDecimal && m_Cursor == m_IntegerDigits) ||
             (m_Mode == kAddress && IsAddressSeparator(m_Cursor))) {
    m_Separators = std::max(0, m_Separators - 1);
    m_Cursor = (m_Cursor + m_Length - 1) % m_Length;
  }
  PlaceCursor();
  Refresh();
  m_Busy = 0;
}

void CPQEdit::IncreaseDigit() {
  if (!CanEdit()) return;
  Step(true);
  Refresh();
}

void CPQEdit::DecreaseDigit() {
  if (!CanEdit()) return;
  Step(false);
  Refresh();
}

void CPQEdit::Step(bool up) {
  switch (m_Mode) {
    case kInteger: {
      double n = double(m_IntValue) + (up ? 1 : -1) * std::pow(10.0, m_DigitWeight);
      if (up) m_IntValue = n > m_IntMax ? m_IntMax : int32_t(n);
      else m_IntValue = n < m_IntMin ? m_IntMin : int32_t(n);
      break;
    }
    case kDecimal: {
      int k = m_Length - m_IntegerDigits;
      double step = m_DigitWeight >= k ? std::pow(10.0, m_DigitWeight - k) : std::pow(10.0, m_DigitWeight - k + 1);
      double n = double(m_FloatValue) + (up ? step : -step);
      if (up) m_FloatValue = n > m_FloatMax ? m_FloatMax : float(n);
      else m_FloatValue = n < m_FloatMin ? m_FloatMin : float(n);
      break;
    }
    case kAddress: StepAddress(up); break;
    default: break;
  }
}

void CPQEdit::StepAddress(bool up) {
  int part = m_Cursor / 4;
  int digit = m_Cursor - 4 * part;
  if (part >= kAddressParts || digit > 2) return;
  int step = digit == 0 ? 100 : digit == 1 ? 10 : 1;
  int64_t v = int64_t(m_Parts[part]) + (up ? step : -step);
  m_Parts[part] = int32_t(up ? std::min<int64_t>(v, 255) : std::max<int64_t>(v, 0));
  m_Text = Printf("%d.%d.%d.%d", m_Parts[0], m_Parts[1], m_Parts[2], m_Parts[3]);
}

bool CPQEdit::IsChanged() const {
  switch (m_Mode) {
    case kInteger: return m_IntValue != m_CommittedInt;
    case kDecimal: return std::fabs(double(m_FloatValue) - double(m_CommittedFloat)) > 1e-5;
    case kAddress: return m_Text != m_CommittedText;
    default: return true;
  }
}

void CPQEdit::Commit() {
  m_CommittedInt = m_IntValue;
  m_CommittedFloat = m_FloatValue;
  m_CommittedText = m_Text;
}

int CPQEdit::MeasureText(const std::string& text) const { return m_MemDC.GetTextExtent(text).cx; }
