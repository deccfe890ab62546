// The settings pages' controls as the parameter apply reads them.
#pragma once
#include "ui/combo_box_extend.h"
#include "ui/harm_cur_ctrl.h"
#include "ui/pq_edit.h"
#include "foundation/settings_controls.h"

class CPQEditAdapter : public IPQEdit {
 public:
  explicit CPQEditAdapter(const CPQEdit& edit) : m_Edit(edit) {}
  int32_t GetMode() const override { return m_Edit.GetMode(); }
  int32_t GetIntValue() const override { return m_Edit.GetIntValue(); }
  float GetFloatValue() const override { return m_Edit.GetFloatValue(); }

 private:
  const CPQEdit& m_Edit;
};

class CComboBoxExtendAdapter : public IComboBoxExtend {
 public:
  explicit CComboBoxExtendAdapter(const CComboBoxExtend& box) : m_Box(box) {}
  int32_t GetCurSel() const override { return m_Box.GetCurSel(); }

 private:
  const CComboBoxExtend& m_Box;
};

class CHarmCurCtrlAdapter : public IHarmCurCtrl {
 public:
  explicit CHarmCurCtrlAdapter(const CHarmCurCtrl& table) : m_Table(table) {}
  void GetValues(float values[kValueCount]) const override { m_Table.GetValues(values); }

 private:
  const CHarmCurCtrl& m_Table;
};
