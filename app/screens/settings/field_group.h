// The value fields of one tab of the measurement-point page with the values they were last
// loaded or saved with: read by the parameter apply through its page interface, compared by the
// page to tell whether the tab changed.
#pragma once
#include <memory>
#include <span>
#include <vector>

#include "screens/settings/control_adapters.h"
#include "gui/geometry.h"
#include "foundation/input_validators.h"
#include "screens/settings/keyboard_edit.h"

// One field: template control, place on the page and number format (CPQEdit::InitNumber).
struct FieldSetup {
  int id;
  gui::Rect rect;
  int mode;
  int length;
  int integerDigits;
  int decimals;
};

class CFieldGroup : public ISettingsPage {
 public:
  // `table` gives each field's prompt, keyboard checks and edit range, by field number.
  CFieldGroup(std::span<const FieldSetup> setups, const ParamPageTable& table);

  const IPQEdit* GetEdit(int field) const override;

  int Count() const { return int(m_Fields.size()); }
  CKeyboardEdit& Field(int n) { return *m_Fields[size_t(n)]; }
  const FieldSetup& Setup(int n) const { return m_Specs[size_t(n)]; }
  const ParamPageTable& Table() const { return m_Table; }
  // The field whose window is `wnd`; -1 when none is.
  int Find(const gui::CWnd* wnd) const;

  // Binds every field to its template control and places it.
  void Bind(gui::CWnd& dialog);
  // Number format and edit range of every field.
  void Format();
  // The field's value as a float (an integer field converted).
  float Value(int n) const;
  // The value put through the field's mode (an integer field takes the integer part).
  void SetValue(int n, float value);
  void Remember();
  void SetReference(int n, float value) { m_Reference[size_t(n)] = value; }
  float Reference(int n) const { return m_Reference[size_t(n)]; }
  // Some field differs from its reference by more than 0.00001.
  bool IsChanged() const;

 private:
  std::span<const FieldSetup> m_Specs;
  const ParamPageTable& m_Table;
  std::vector<std::unique_ptr<CKeyboardEdit>> m_Fields;
  std::vector<CPQEditAdapter> m_Adapters;
  std::vector<float> m_Reference;
};
