// Shared pieces of the review screens' tests: file writing, small COMTRADE sets, and message
// boxes answered as they come up.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/desktop.h"
#include "ui/key_event.h"
#include "ui/msg_box.h"

namespace reviewtest {

// Writes `text` to `path`, making its folders.
inline void Put(const std::string& path, const std::string& text = "x") {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// CFG of a set of six channels (a = `multiplier`, b = 1) at 6400 samples per second.
inline std::string ComtradeCfg(int samples, const std::string& multiplier = "0.5", bool rateRecord = true) {
  std::string cfg = "ST,DEV,1999\r\n6,6A,0D\r\n";
  const char* ids[6] = {"Ua", "Ub", "Uc", "Ia", "Ib", "Ic"};
  for (int c = 0; c < 6; ++c)
    cfg += std::to_string(c + 1) + "," + ids[c] + ",,,V," + multiplier + ",1,0,-32768,32767,1,1,P\r\n";
  cfg += "50\r\n";
  if (rateRecord) cfg += "1\r\n6400," + std::to_string(samples) + "\r\n";
  return cfg + "01/05/2024,12:00:00.000000\r\n01/05/2024,12:00:00.005000\r\nBINARY\r\n1\r\n";
}

// Its BINARY records: channel c of sample i holds i * 10 + c.
inline std::string ComtradeDat(int samples) {
  std::string dat;
  auto put16 = [&](int v) {
    dat += static_cast<char>(v & 0xff);
    dat += static_cast<char>((v >> 8) & 0xff);
  };
  for (int i = 1; i <= samples; ++i) {
    put16(i), put16(0), put16(0), put16(0);
    for (int c = 0; c < 6; ++c) put16((i * 10 + c) & 0x7fff);
  }
  return dat;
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
