// The modal numeric keypad: touch its keys or move a blue frame over them with the arrow keys and
// press OK. The typed text is checked by the caller's validator; only an accepted text ends the
// keypad with IDOK.
#pragma once
#include <functional>
#include <string>

#include "ui/gradient_button.h"
#include "gui/dialog.h"
#include "gui/edit.h"
#include "gui/static_control.h"

constexpr int IDD_SOFT_KEYBOARD = 229;
constexpr int IDC_KB_PROMPT = 1347;
constexpr int IDC_KB_EDIT = 1348;
constexpr int IDC_KB_DEL = 1378;
constexpr int IDC_KB_ENTER = 1386;
constexpr int IDC_KB_CLEAR = 1387;
constexpr int IDC_KB_DOT = 1388;

constexpr int KEYBOARD_LAYOUT_NUMERIC = 2;
constexpr int KEYBOARD_LAYOUT_PASSWORD = 3;

class CSoftKeybordDlg : public gui::CDialog {
 public:
  // Both receive the text and return nonzero to accept it.
  using TextCheck = std::function<int(std::string&)>;

  explicit CSoftKeybordDlg(gui::CWnd* parent);
  ~CSoftKeybordDlg() override;

  void SetLayout(int layout) { m_Layout = layout; }
  int GetLayout() const { return m_Layout; }
  void SetTitle(const std::string& title) { m_Title = title; }
  void SetPrompt(const std::string& prompt) { m_Prompt = prompt; }
  void SetErrorText(const std::string& text) { m_ErrorText = text; }
  void SetValidator(TextCheck validator) { m_Validator = std::move(validator); }
  void SetInputFilter(TextCheck filter) { m_Filter = std::move(filter); }
  void SetTargetWnd(gui::CWnd* target) { m_Target = target; }
  void SetMaxLength(int maxLength) { m_MaxLength = maxLength; }

  // The cell the frame is on (row, column) and the key it stands for.
  int GetSelectedRow() const { return m_Row; }
  int GetSelectedColumn() const { return m_Col; }
  int GetCellKey(int row, int col) const { return m_Grid[row][col].key; }
  bool IsCellMarked(int row, int col) const { return m_Grid[row][col].selected; }
  gui::CEdit& Edit() { return m_Edit; }
  CGradientButton* Key(int id);

  bool PreTranslateMessage(gui::Msg& msg) override;

 protected:
  int OnCreate() override;
  bool OnInitDialog() override;
  void OnOK() override { EndDialog(gui::IDCANCEL); }  // IDOK only comes from the validation
  bool OnCommand(int id, int code, gui::CWnd* control) override;
  bool OnEraseBkgnd(gui::CDC& dc) override;
  void OnPaint(gui::CDC& dc) override;
  const gui::CBrush* OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) override;
  void OnDestroy() override;

 private:
  struct Cell {
    bool selected = false;
    int key = 0;
  };
  void PlaceWindow();
  void PlaceControls();
  void Validate();
  void OnEditChange();
  void SetEditText(const std::string& text);
  void MoveFrame();
  void PressSelectedCell();

  CGradientButton m_Keys[15];
  int m_Layout = KEYBOARD_LAYOUT_NUMERIC;
  std::string m_Title;
  std::string m_Prompt;
  std::string m_ErrorText;
  std::string m_LastAccepted;
  TextCheck m_Validator;
  TextCheck m_Filter;
  gui::CWnd* m_Target = nullptr;
  int m_MaxLength = 0;
  gui::CBrush m_PromptBrush = gui::CBrush::Solid(gui::Rgb(188, 190, 199));
  gui::CBrush m_EditBrush = gui::CBrush::Solid(gui::Rgb(51, 51, 51));
  gui::CFont* m_KeyFont = nullptr;
  gui::CFont* m_PromptFont = nullptr;
  gui::CStatic m_PromptStatic;
  gui::CEdit m_Edit;
  Cell m_Grid[4][4];
  int m_Col = 0;
  int m_Row = 0;
  int m_FramedCol = 0;
  int m_FramedRow = 0;
  bool m_Restoring = false;
};
