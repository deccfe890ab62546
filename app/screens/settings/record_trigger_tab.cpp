#include "screens/settings/record_trigger_tab.h"

namespace {

int Checked(const gui::CButton* box) { return box->GetCheck() == gui::BST_CHECKED ? 1 : 0; }

}  // namespace

void CRecordTriggerTab::BuildNavigator(const std::vector<Links>& links, gui::CWnd* saveButton) {
  m_Navigator.Create(int(links.size()));
  for (int node = 0; node < int(links.size()); ++node) {
    gui::CWnd* control = node < m_Rows.Count() ? m_Rows.Box(node) : node == SaveNode() ? saveButton : m_EnableBox;
    const Links& l = links[size_t(node)];
    m_Navigator.SetNode(node, reinterpret_cast<uintptr_t>(control), l.up, l.down, l.left, l.right);
  }
  m_Navigator.SetCurrent(EnableNode());
}

void CRecordTriggerTab::Load(int32_t enable, const int32_t* flags) {
  m_Rows.Load(flags);
  m_StoredEnable = enable != 0 ? 1 : 0;
  ApplyEnable(m_StoredEnable);
}

bool CRecordTriggerTab::IsModified() const { return Checked(m_EnableBox) != m_StoredEnable || m_Rows.IsModified(); }

void CRecordTriggerTab::Restore() {
  m_Rows.Restore();
  ApplyEnable(m_StoredEnable);
}

void CRecordTriggerTab::Accept(int32_t* enable, int32_t* flags) {
  m_Rows.Accept(flags);
  *enable = m_StoredEnable = m_Enable = Checked(m_EnableBox);
}

void CRecordTriggerTab::Show(bool show) {
  m_EnableBox->ShowWindow(show);
  m_Rows.Show(show);
}

void CRecordTriggerTab::ApplyEnable(int enable) {
  m_Enable = enable;
  m_EnableBox->SetCheck(enable ? gui::BST_CHECKED : gui::BST_UNCHECKED);
  m_Rows.Enable(enable != 0);
}

bool CRecordTriggerTab::OnKeyUp() {
  if (CurrentNode() == EnableNode()) return true;
  if (m_Enable) m_Navigator.Move(CKeyNavigator::kUp);
  else m_Navigator.SetCurrent(EnableNode());
  return false;
}

void CRecordTriggerTab::OnKeyDown() {
  if (m_Enable) m_Navigator.Move(CKeyNavigator::kDown);
  else m_Navigator.SetCurrent(SaveNode());
}

bool CRecordTriggerTab::OnKeyOk() {
  const int node = CurrentNode();
  if (node == SaveNode()) return true;
  if (node == EnableNode()) {
    // Checked becomes cleared, anything else checked.
    ApplyEnable(Checked(m_EnableBox) ? 0 : 1);
  } else if (m_Enable) {
    m_Rows.Toggle(node);
  }
  return false;
}
