// What the watchdog shows on and looks for on the device's screen. The device runs headless:
// a message box goes to the debug output and returns at once (nobody is there to close it),
// and each top-level window shown on the device is a marker file named by its title (UTF-8)
// in the device's run folder under "windows/", created by whoever shows the window.
#pragma once
#include <string>

void ShowMessageBox(const std::string& caption, const std::string& text);

// The folder of the window markers ("<device folder>/run/windows/").
std::string WindowMarkerDir();
// True when a top-level window with exactly this title is shown.
bool FindTopLevelWindow(const std::string& title);

// The system's text for an error code.
std::string SystemErrorText(int code);
