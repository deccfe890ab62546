// The pictures of the res folder as the generator draws them, drawn once per test program into
// a temporary folder that goes with the process.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "temp_folder.h"

// The folder holding them; empty when the generator failed.
inline const std::string& GeneratedPictures() {
  static const std::string folder = [] {
    static const TempFolder temp("kx-pictures-");
    const std::string out = temp / "res";
    return std::system((std::string(KX_MAKE_PICTURES) + " " + out).c_str()) == 0 ? out : std::string();
  }();
  return folder;
}
