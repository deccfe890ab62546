#include "screens/settings/field_group.h"

#include <cmath>

#include "screens/settings/edit_values.h"
#include "gui/dialog.h"

namespace {

constexpr float kChangeTolerance = 0.00001f;

}  // namespace

CFieldGroup::CFieldGroup(std::span<const FieldSetup> setups, const ParamPageTable& table)
    : m_Specs(setups), m_Table(table), m_Reference(setups.size(), 0.0f) {
  for (size_t i = 0; i < setups.size(); ++i) m_Fields.push_back(std::make_unique<CKeyboardEdit>());
  for (const auto& field : m_Fields) m_Adapters.emplace_back(*field);
}

const IPQEdit* CFieldGroup::GetEdit(int field) const {
  return field >= 0 && field < Count() ? &m_Adapters[size_t(field)] : nullptr;
}

int CFieldGroup::Find(const gui::CWnd* wnd) const {
  for (int i = 0; i < Count(); ++i)
    if (m_Fields[size_t(i)].get() == wnd) return i;
  return -1;
}

void CFieldGroup::Bind(gui::CWnd& dialog) {
  auto& dlg = static_cast<gui::CDialog&>(dialog);
  for (int i = 0; i < Count(); ++i) {
    dlg.SubclassDlgItem(m_Specs[size_t(i)].id, Field(i));
    Field(i).MoveWindow(m_Specs[size_t(i)].rect);
  }
}

void CFieldGroup::Format() {
  for (int i = 0; i < Count(); ++i) {
    const FieldSetup& s = m_Specs[size_t(i)];
    const EditRange& r = m_Table.editRanges[size_t(i)];
    CKeyboardEdit& f = Field(i);
    f.InitNumber(s.mode, s.length, s.integerDigits, s.decimals, "");
    if (s.mode == CPQEdit::kInteger) f.SetIntRange(int(r.min), int(r.max), 1);
    else f.SetFloatRange(r.min, r.max, 1.0f);
  }
}

float CFieldGroup::Value(int n) const {
  const CKeyboardEdit& f = *m_Fields[size_t(n)];
  return f.GetMode() == CPQEdit::kInteger ? float(f.GetIntValue()) : f.GetFloatValue();
}

void CFieldGroup::SetValue(int n, float value) {
  SetEditFromFloat(Field(n), value);
  Field(n).SyncWindowText();
}

void CFieldGroup::Remember() {
  for (int i = 0; i < Count(); ++i) m_Reference[size_t(i)] = Value(i);
}

bool CFieldGroup::IsChanged() const {
  for (int i = 0; i < Count(); ++i)
    if (std::fabs(Value(i) - m_Reference[size_t(i)]) > kChangeTolerance) return true;
  return false;
}
