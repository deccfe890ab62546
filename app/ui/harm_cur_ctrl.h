// The table of allowed harmonic currents, orders 2 to 25: three pairs of an order label and its
// value in amperes over 8 rows; the arrow keys move a highlight over the value cells and OK
// edits the highlighted value digit by digit.
#pragma once
#include <array>

#include "gui/static_control.h"
#include "ui/key_navigator.h"
#include "ui/sheet_edit.h"
#include "ui/ui_element.h"

struct HarmValueCell {
  int32_t row = 0;
  int32_t column = 0;
  float value = 0.0f;
};

class CHarmCurCtrl : public gui::CStatic {
 public:
  static constexpr int kRows = 8;
  static constexpr int kColumns = 6;
  static constexpr int kValues = 24;
  // Key codes of OnKey.
  enum Key { kKeyUp = 0, kKeyDown = 1, kKeyLeft = 2, kKeyRight = 3, kKeyOk = 4, kKeyCancel = 5 };

  CHarmCurCtrl() = default;
  ~CHarmCurCtrl() override;
  // Takes touches whatever its style.
  bool IsTouchTransparent() const override { return false; }

  // Builds the table over the client area; call once the window exists. False when the sheet or
  // the editor cannot be made.
  bool Init();
  void Release();
  // Values of orders 2-9, 10-17, 18-25, in that order.
  void SetValues(const float values[kValues]);
  void GetValues(float values[kValues]) const;
  void ShowFocus();
  void HideFocus();
  bool IsFirstRow() const;
  bool IsLastRow() const;
  void OnKey(int code);

  bool IsEditing() const { return m_Editing != 0; }
  // The cell texts shown now count as unchanged.
  void AcceptChanges() { m_Sheet.Commit(); }
  // Some cell text differs from the one last accepted.
  bool IsModified() { return m_Sheet.IsChanged(); }
  const CSheetEdit& GetSheet() const { return m_Sheet; }
  const CNumberElement& GetEditor() const { return m_Number; }
  int GetCurrentIndex() const { return m_Navigator.GetCurrentIndex(); }

 protected:
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return true; }

 private:
  HarmValueCell& Current();
  void SetCellValue(const HarmValueCell& cell, const char* format, bool highlighted);
  void StartEdit();
  void EndEdit(bool keep);

  CSheetEdit m_Sheet;
  CNumberElement m_Number;
  int32_t m_Editing = 0;
  std::array<HarmValueCell, kValues> m_Cells{};
  CKeyNavigator m_Navigator;
};
