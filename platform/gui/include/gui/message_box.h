// The system's plain message box: a caption, a text and an OK button, above every other window
// (it needs no window of the application). The text also goes to the debug output as
// "[MessageBox] <caption>: <text>".
#pragma once
#include <string>

namespace gui {

// Shows the box and waits (running the desktop's loop) until OK is pressed (a touch on the
// button, or the release of Enter or escape), a stop request arrives (it closes the box and
// goes no further) or the desktop stops. The other top-level windows take no input meanwhile.
// Without a running desktop only the debug line is written. UI thread.
void SystemMessageBox(const std::string& text, const std::string& caption);

}  // namespace gui
