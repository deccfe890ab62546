// Writing the headless screen to a PNG file, as the gallery programs do.
#pragma once
#include <cstdio>
#include <string>

#include "gui/desktop.h"

// Repaints every window, bottom to top, writes the screen to <folder>/<name>.png and lists the
// file on standard output; false (with a message) when it cannot be written.
inline bool ShootScreen(const std::string& folder, const std::string& name) {
  gui::CDesktop& desk = *gui::CDesktop::Get();
  for (gui::CWnd* w : desk.TopLevels()) w->Invalidate(true);
  desk.PumpPending();
  std::string path = folder + "/" + name + ".png";
  if (!desk.Frame().SavePng(path)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}
