// Dialogs built from dialog templates: a table of controls (id, class, caption, style,
// rectangle in dialog units) registered under the dialog's id. Dialog units map to pixels
// through the template font: x px = x du * baseX / 4, y px = y du * baseY / 8, where baseY is the
// font's cell height and baseX the average width of the 52 Latin letters, rounded.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/window.h"

namespace gui {

// Control classes of the templates.
inline constexpr const char* kClassStatic = "STATIC";
inline constexpr const char* kClassButton = "BUTTON";
inline constexpr const char* kClassEdit = "EDIT";
inline constexpr const char* kClassListBox = "LISTBOX";
inline constexpr const char* kClassListView = "LISTVIEW";

struct DialogItem {
  int id = 0;
  std::string cls;      // one of the kClass names
  std::string caption;  // UTF-8
  uint32_t style = 0;   // WS_* and the class's own bits; WS_VISIBLE is added unless kHidden is set
  Rect rect;            // dialog units, relative to the dialog
};

constexpr uint32_t kHidden = 0x20000000;  // DialogItem style: create the control hidden

constexpr uint32_t DS_CENTER = 0x0800;  // DialogTemplate style: centred on the screen

struct DialogTemplate {
  int id = 0;
  std::string caption;
  uint32_t style = 0;   // WS_CHILD: a child of the parent (a page); otherwise a top-level window
  Rect rect;            // dialog units; in the parent's client area (WS_CHILD) or on the screen
  int fontHeight = 20;  // font of the dialog and its controls (face: kUiFaceName)
  int fontWeight = 400;
  std::vector<DialogItem> items;
};

// Template store (process-wide). Registering an id again replaces the template.
void RegisterDialogTemplate(const DialogTemplate& t);
const DialogTemplate* FindDialogTemplate(int id);
// Pixel rectangle of a rectangle in dialog units for a font.
Rect DialogUnitsToPixels(const Rect& du, const CFont& font);

// Creates the control object for a class name (a CStatic, CButton, ...); null for unknown names.
std::unique_ptr<CWnd> CreateControlForClass(const std::string& cls);

class CDialog : public CWnd {
 public:
  // `parent` null: the application's main window (CDesktop::SetMainWindow) when the dialog is
  // created, unless the dialog is that window.
  CDialog(int templateId, CWnd* parent);
  ~CDialog() override;

  // Modeless: creates the dialog (shown when `show`) and its controls, then sends
  // WM_INITDIALOG. False when the template is missing or creation fails.
  bool Create(bool show = true);
  // Modal: creates and shows the dialog, disables the parent's top-level window, runs a nested
  // message loop until EndDialog, then destroys the dialog and enables the parent again.
  // Returns the EndDialog result, or -1 when the dialog could not be created.
  int DoModal();
  // Ends a modal dialog (its loop returns `result`); hides a modeless one.
  void EndDialog(int result);
  bool IsModal() const { return m_Modal; }
  int GetTemplateId() const { return m_TemplateId; }

  // Replaces the control `id` created from the template by `control` (same class expected), with
  // the same place, z-order, style and caption. The dialog does not own `control`.
  bool SubclassDlgItem(int id, CWnd& control);

  // The default dialog key handling: Enter presses the focused push button or sends IDOK, escape
  // sends IDCANCEL, Tab and the arrow keys (unless the focused control wants them) move the focus
  // among WS_TABSTOP controls. TRUE: the message was handled.
  bool IsDialogMessage(Msg& msg);
  bool PreTranslateMessage(Msg& msg) override;
  const char* GetClassName() const override { return "#32770"; }

 protected:
  // After the controls exist; TRUE: give the focus to the first tab-stop control.
  virtual bool OnInitDialog() { return true; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  bool OnCommand(int id, int code, CWnd* control) override;
  LRESULT WindowProc(uint32_t msg, WPARAM w, LPARAM l) override;
  Color GetBackgroundColor() const override;
  void OnDestroy() override;

 private:
  CWnd* NextTabStop(CWnd* from, bool forward) const;
  CWnd* ParentOrMainWindow() const;

  int m_TemplateId;
  CWnd* m_ParentArg;
  CWnd* m_DisabledOwner = nullptr;
  bool m_Modal = false;
  bool m_EndRequested = false;
  int m_Result = 0;
  std::vector<std::unique_ptr<CWnd>> m_OwnedControls;
};

}  // namespace gui
