// Shared pieces of the review screens' tests: the built program directory (res pictures), file
// writing, and message boxes answered as they come up.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/desktop.h"
#include "key_event.h"
#include "msg_box.h"

namespace reviewtest {

// The pictures come from the program directory of the build.
inline const bool kProgramDirSet = (setenv("KX_PROGRAM_DIR", KX_SCREENS_PROGRAM_DIR, 1), true);

// Writes `text` to `path`, making its folders.
inline void Put(const std::string& path, const std::string& text = "x") {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Closes every message box with OK as soon as the modal loop runs dry, noting its text.
inline void AnswerBoxes(std::vector<std::string>* texts) {
  gui::CDesktop* desk = gui::CDesktop::Get();
  desk->SetIdleHook([desk, texts] {
    for (gui::CWnd* w : desk->TopLevels())
      if (auto* box = dynamic_cast<CPQMsgBox*>(w); box && box->IsWindowVisible()) {
        texts->push_back(box->GetText());
        desk->InjectKey(KEY_OK, true);
        desk->InjectKey(KEY_OK, false);
        return;
      }
  });
}

}  // namespace reviewtest
