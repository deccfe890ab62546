// What every page shows until its own layout exists: a child page without controls, painted in
// the page colour with one line naming its class and template, so snapshots tell pages apart.
// A page built in full derives from CBaseDialog directly and drops this base.
#pragma once
#include <string>

#include "base_dialog.h"

class CBlankPage : public CBaseDialog {
 public:
  // Registers an empty child template `templateId` when none is registered yet.
  CBlankPage(const char* className, int templateId, gui::CWnd* parent);

  const char* GetPageName() const { return m_PageName; }

 protected:
  // Writes "<class>::<operation> (page not built yet)\r\n" to the debug output.
  void TraceNotBuilt(const char* operation) const;
  // The same line for a display notification, only for the first one (they come many times a
  // second).
  void TraceFirstNotice(const char* operation);
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC& dc) override { return true; }

 private:
  const char* m_PageName;
  bool m_NoticeTraced = false;
};
