// Helpers of the fuzz targets: the input as files in one temporary folder per process (removed
// at exit), the input cut in two at a marker line, no debug output.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include "ce/debug.h"
#include "temp_folder.h"

namespace kxfuzz {

// The folder, with a trailing '/'. Aborts when it cannot be made: a fuzz run without it would
// test nothing.
inline const std::string& Folder() {
  static const std::string folder = [] {
    static const std::string made = MakeTempFolder("kxfuzz-");
    atexit([] { std::filesystem::remove_all(made); });
    return made;
  }();
  return folder;
}

// Writes `bytes` as `name` in the folder; its path.
inline std::string WriteFile(const std::string& name, std::string_view bytes) {
  const std::string path = Folder() + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Drops the debug output: refused inputs would otherwise fill the fuzzer's log.
inline void Quiet() {
  static const bool quiet = [] {
    ce::SetDebugSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;
}

// What stands before and after the first "\n--\n" (a CFG and its DAT, say); all of it first
// when there is no marker.
inline std::pair<std::string_view, std::string_view> SplitInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kMarker = "\n--\n";
  const size_t at = all.find(kMarker);
  if (at == std::string_view::npos) return {all, {}};
  return {all.substr(0, at + 1), all.substr(at + kMarker.size())};
}

}  // namespace kxfuzz
