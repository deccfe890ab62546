// The pictures of the res folder as the generator draws them, drawn once per test program.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The folder holding them; empty when the generator failed.
inline const std::string& GeneratedPictures() {
  static const std::string folder = [] {
    std::string out = ::testing::TempDir() + "/res";
    return std::system((std::string(KX_MAKE_PICTURES) + " " + out).c_str()) == 0 ? out : std::string();
  }();
  return folder;
}
