// Hides and shows the shell's task bar (the top-level window of class "HHTaskBar"), when there
// is one.
#pragma once

class CTaskBarHelper {
 public:
  // Hides the bar and gives windows the whole screen as work area.
  static void HideTaskBar();
  static void ShowTaskBar();
};
