// One trigger tab of the recording settings page: an enable box, rows of trigger check boxes
// and the page's save button, with the flags the page stored last, the flags shown now and the
// focus grid the keys move in. Nodes 0 to n-1 are the rows, n the save button, n + 1 the box.
#pragma once
#include <cstdint>
#include <vector>

#include "screens/settings/check_item_rows.h"
#include "gui/button.h"
#include "ui/key_navigator.h"

class CRecordTriggerTab {
 public:
  // Neighbours of a node (-1: none).
  struct Links {
    int up, down, left, right;
  };

  CRecordTriggerTab(const char* selectedText, const char* unselectedText)
      : m_SelectedText(selectedText), m_UnselectedText(unselectedText) {}

  CCheckItemRows& Rows() { return m_Rows; }
  const CCheckItemRows& Rows() const { return m_Rows; }
  void SetEnableBox(gui::CButton* box) { m_EnableBox = box; }
  gui::CButton* EnableBox() const { return m_EnableBox; }
  int SaveNode() const { return m_Rows.Count(); }
  int EnableNode() const { return m_Rows.Count() + 1; }

  // The focus grid: one Links per node (rows, save, box); current node the box.
  void BuildNavigator(const std::vector<Links>& links, gui::CWnd* saveButton);

  // The stored record: enable flag and one flag per row.
  void Load(int32_t enable, const int32_t* flags);
  // The box or a row differs from what is stored.
  bool IsModified() const;
  // Box, rows and current flags go back to the stored ones; rows enabled with the stored flag.
  void Restore();
  // What the boxes show becomes stored and current and is written to the record's fields.
  void Accept(int32_t* enable, int32_t* flags);
  void Show(bool show);

  int CurrentEnable() const { return m_Enable; }
  int StoredEnable() const { return m_StoredEnable; }
  // "选择了..." while enabled, else "未选择...".
  const char* StatusText() const { return m_Enable ? m_SelectedText : m_UnselectedText; }

  // Keys inside the tab. Up returns true when the focus goes back to the tab row.
  bool OnKeyUp();
  void OnKeyDown();
  void OnKeyLeft() { m_Navigator.Move(CKeyNavigator::kLeft); }
  void OnKeyRight() { m_Navigator.Move(CKeyNavigator::kRight); }
  // Enters the tab at the enable box.
  void Enter() { m_Navigator.SetCurrent(EnableNode()); }
  // OK on the box or a row toggles it; true when the current node is the save button (the
  // page then saves when the button is enabled).
  bool OnKeyOk();
  int CurrentNode() const { return m_Navigator.GetCurrentIndex(); }
  void SetCurrentNode(int node) { m_Navigator.SetCurrent(node); }
  // The control of the current node.
  gui::CWnd* CurrentControl() const { return reinterpret_cast<gui::CWnd*>(m_Navigator.GetCurrentData()); }

 private:
  void ApplyEnable(int enable);

  const char* m_SelectedText;
  const char* m_UnselectedText;
  CCheckItemRows m_Rows;
  gui::CButton* m_EnableBox = nullptr;
  CKeyNavigator m_Navigator;
  int m_Enable = 0;
  int m_StoredEnable = 0;
};
