// Value edit field: one value with its unit, changed digit by digit with the front-panel keys
// (up/down step the digit under a blinking cursor block, left/right move it, OK starts and
// ends editing). Holds an integer, a decimal number, an IPv4 address or a plain text.
#pragma once
#include <string>

#include "gui/static_control.h"

class CPQEdit : public gui::CStatic {
 public:
  enum Mode { kInteger = 0, kDecimal = 1, kAddress = 2, kText = 3 };
  static constexpr uintptr_t kBlinkTimer = 1;
  static constexpr uint32_t kBlinkMs = 500;

  CPQEdit();
  ~CPQEdit() override;
  // Takes touches whatever its style.
  bool IsTouchTransparent() const override { return false; }

  // Sets the layout, puts the cursor on the first position and starts the blink timer; false
  // when the timer cannot be made (no window). Integer fields pass 0 digits and decimals.
  bool InitNumber(int mode, int length, int integerDigits, int decimals, const std::string& unit);
  // The same with a text; the cursor stays and an address text is not split.
  bool InitText(int mode, int length, const std::string& text, const std::string& unit);
  // False, with nothing changed, for a negative value or a maximum below the minimum.
  bool SetIntRange(int minimum, int maximum, int spare);
  bool SetFloatRange(float minimum, float maximum, float spare);
  void SetIntValue(int32_t value);
  void SetFloatValue(float value);
  int32_t GetIntValue() const { return m_IntValue; }
  float GetFloatValue() const { return m_FloatValue; }
  // A non-empty text replaces the current one; without `keepWhole` it is also split into the
  // four address parts.
  void SetText(const std::string& text, bool keepWhole);
  void GetText(std::string* text) const { *text = m_Text; }
  void SetSelected(bool selected);
  void SetEditable(bool editable);

  void ToggleEdit();
  void CancelEdit();
  void IncreaseDigit();
  void DecreaseDigit();
  void MoveCursorLeft();
  void MoveCursorRight();

  bool IsChanged() const;
  void Commit();
  int MeasureText(const std::string& text) const;

  int GetMode() const { return m_Mode; }
  bool IsEditing() const { return m_Editing != 0; }
  int GetCursor() const { return m_Cursor; }
  int GetDigitWeight() const { return m_DigitWeight; }
  int GetSeparators() const { return m_Separators; }
  int GetAddressPart(int i) const { return m_Parts[i]; }
  const gui::Rect& GetCursorRect() const { return m_CursorRect; }
  // The value as the field shows it now.
  std::string ShownText() const;

 protected:
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return true; }
  void OnTimer(uintptr_t id) override;
  void OnKeyDown(uint32_t key, uint32_t repeat) override;
  void OnDestroy() override;

 private:
  // Prepares drawing and starts the blink timer; false when the timer cannot be made.
  bool Start();
  void PrepareDrawing();
  void Draw();
  // Redraws with the highlight on and restarts the blink period.
  void Refresh();
  void PlaceCursor();
  void Step(bool up);
  void StepAddress(bool up);
  bool CanEdit() const { return m_Editing && m_Enabled; }

  std::string m_Text = "0.0.0.0";
  int32_t m_KeepWhole = 0;
  std::string m_CommittedText;
  int32_t m_Parts[4] = {0, 0, 0, 0};
  int32_t m_IntValue = 0;
  float m_FloatValue = 0.0f;
  uintptr_t m_Timer = 0;
  int32_t m_BlinkPhase = 0;
  int32_t m_Mode = kInteger;
  int32_t m_Length = 0;
  int32_t m_IntegerDigits = 0;
  int32_t m_Decimals = 0;
  std::string m_Unit;
  int32_t m_DigitWeight = 0;
  int32_t m_Cursor = 0;
  gui::CFont m_Font;
  gui::Rect m_CursorRect;
  int32_t m_Editing = 0;
  int32_t m_ClientHeight = 0;
  int32_t m_ClientWidth = 0;
  int32_t m_DigitWidth = 0;
  int32_t m_PointWidth = 0;
  int32_t m_Separators = 0;
  gui::Rect m_UnitRect;
  gui::Rect m_ValueRect;
  int32_t m_Selected = 0;
  gui::CDC m_MemDC;
  gui::CBitmap m_MemBitmap;
  int32_t m_Busy = 0;
  int32_t m_IntMin = 0;
  int32_t m_IntMax = 0;
  float m_FloatMin = 0.0f;
  float m_FloatMax = 0.0f;
  int32_t m_IntSpare = 1;
  float m_FloatSpare = 0.0f;
  int32_t m_CommittedInt = 0;
  float m_CommittedFloat = 0.0f;
  int32_t m_Enabled = 1;
  int32_t m_Initialised = 0;
};
