// Rows of automatic check boxes that a settings page creates for a list of event flags: two
// rows to a line, the flags the page last stored and the flags the boxes stand for now.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/button.h"

// Where the boxes lie: row n in column n mod 2 on line n div 2.
struct CheckRowLayout {
  int width;
  int height;
  int left[2];  // x of the two columns
  int top;      // y of the first line
  int pitch;    // from one line to the next
  gui::Rect RowRect(int row) const;
};

class CCheckItemRows {
 public:
  CCheckItemRows() = default;
  ~CCheckItemRows() { Destroy(); }
  CCheckItemRows(const CCheckItemRows&) = delete;
  CCheckItemRows& operator=(const CCheckItemRows&) = delete;

  // A child, visible, tab-stop automatic check box of `parent`, kept as the next row; it takes
  // `font` when one is given, else the parent's.
  gui::CButton* Add(gui::CWnd& parent, int id, const char* caption, const gui::Rect& rect,
                    const gui::CFont* font = nullptr);
  // Destroys the boxes' windows and deletes them.
  void Destroy();

  int Count() const { return int(m_Boxes.size()); }
  gui::CButton* Box(int row) const { return m_Boxes[size_t(row)].get(); }
  int Current(int row) const { return m_Current[size_t(row)]; }
  int Stored(int row) const { return m_Stored[size_t(row)]; }

  // Every row's current and stored flag becomes 1 where `values` is not 0, else 0; each box is
  // checked by its flag. `values` holds Count() words.
  void Load(const int32_t* values);
  // Toggles the box of `row`; its current flag follows (1 checked, 0 cleared).
  void Toggle(int row);
  // A current flag differs from its stored one.
  bool IsModified() const;
  // Boxes and current flags go back to the stored flags.
  void Restore();
  // Each box's state (1 checked, else 0) becomes its current and stored flag and is written to
  // `values` (Count() words).
  void Accept(int32_t* values);

  void Show(bool show);
  void Enable(bool enable);

 private:
  std::vector<std::unique_ptr<gui::CButton>> m_Boxes;
  std::vector<int> m_Current;
  std::vector<int> m_Stored;
};
