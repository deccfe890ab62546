#include "system_ui.h"

#include <sys/stat.h>

#include <cstring>

#include "ce/debug.h"
#include "ce/paths.h"

void ShowMessageBox(const std::string& caption, const std::string& text) {
  ce::DebugOutput("[MessageBox] " + (caption.empty() ? text : caption + ": " + text) + "\n");
}

std::string WindowMarkerDir() { return ce::RuntimeDir() + "windows/"; }

bool FindTopLevelWindow(const std::string& title) {
  if (!ce::IsSafeName(title)) return false;
  struct stat st {};
  return ::stat((WindowMarkerDir() + title).c_str(), &st) == 0;
}

std::string SystemErrorText(int code) {
  char buffer[256];
  return strerror_r(code, buffer, sizeof(buffer));
}
