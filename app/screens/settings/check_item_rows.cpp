#include "screens/settings/check_item_rows.h"

gui::Rect CheckRowLayout::RowRect(int row) const {
  const int x = left[row % 2];
  const int y = top + pitch * (row / 2);
  return {x, y, x + width, y + height};
}

gui::CButton* CCheckItemRows::Add(gui::CWnd& parent, int id, const char* caption, const gui::Rect& rect,
                                  const gui::CFont* font) {
  auto box = std::make_unique<gui::CButton>();
  constexpr uint32_t kStyle = gui::WS_CHILD | gui::WS_VISIBLE | gui::WS_TABSTOP | gui::BS_AUTOCHECKBOX;
  if (!box->CreateWindow(&parent, rect, kStyle, id, caption)) return nullptr;
  if (font) box->SetFont(*font, false);
  m_Boxes.push_back(std::move(box));
  m_Current.push_back(0);
  m_Stored.push_back(0);
  return m_Boxes.back().get();
}

void CCheckItemRows::Destroy() {
  for (auto& box : m_Boxes)
    if (box->IsWindow()) box->DestroyWindow();
  m_Boxes.clear();
  m_Current.clear();
  m_Stored.clear();
}

void CCheckItemRows::Load(const int32_t* values) {
  for (int row = 0; row < Count(); ++row) {
    const int flag = values[row] != 0 ? 1 : 0;
    m_Current[size_t(row)] = m_Stored[size_t(row)] = flag;
    Box(row)->SetCheck(flag ? gui::BST_CHECKED : gui::BST_UNCHECKED);
  }
}

void CCheckItemRows::Toggle(int row) {
  const int flag = Box(row)->GetCheck() == gui::BST_CHECKED ? 0 : 1;
  Box(row)->SetCheck(flag ? gui::BST_CHECKED : gui::BST_UNCHECKED);
  m_Current[size_t(row)] = flag;
}

bool CCheckItemRows::IsModified() const { return m_Current != m_Stored; }

void CCheckItemRows::Restore() {
  m_Current = m_Stored;
  for (int row = 0; row < Count(); ++row)
    Box(row)->SetCheck(m_Stored[size_t(row)] ? gui::BST_CHECKED : gui::BST_UNCHECKED);
}

void CCheckItemRows::Accept(int32_t* values) {
  for (int row = 0; row < Count(); ++row) {
    const int flag = Box(row)->GetCheck() == gui::BST_CHECKED ? 1 : 0;
    m_Current[size_t(row)] = m_Stored[size_t(row)] = flag;
    values[row] = flag;
  }
}

void CCheckItemRows::Show(bool show) {
  for (auto& box : m_Boxes) box->ShowWindow(show);
}

void CCheckItemRows::Enable(bool enable) {
  for (auto& box : m_Boxes) box->EnableWindow(enable);
}
