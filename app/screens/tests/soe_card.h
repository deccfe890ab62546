// The SOE part of the review screens' fixture card: synthetic days written by the SOE writer
// (SOEDATA::Write) into the storage card of the test's device folder, each made once per test
// program and copied from there afterwards; malformed copies; and the rows an independent
// python3 reader (data/soe_rows.py) expects for a file.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/module_paths.h"
#include "recording/soe_data.h"
#include "temp_folder.h"

namespace soecard {

inline std::string SoeFolder() { return GetStorageCardPath() + "export/SOE/"; }

// Record i of a synthetic day: its time counts seconds and milliseconds from midnight, and it
// walks the begin and end of the named types, harmonics and an unknown type.
inline SoeRecord SyntheticRecord(int i) {
  static const int kTypes[] = {1, 2, 7, 13, 14, 3, 99};
  SoeRecord r;
  r.time.wYear = 2024, r.time.wMonth = 3, r.time.wDay = 4;
  r.time.wHour = static_cast<uint16_t>(i / 3600 % 24);
  r.time.wMinute = static_cast<uint16_t>(i / 60 % 60);
  r.time.wSecond = static_cast<uint16_t>(i % 60);
  r.time.wMilliseconds = static_cast<uint16_t>(i * 7 % 1000);
  r.type = kTypes[i % 7];
  r.begin = i % 2;
  r.phase = i % 3;
  r.harmOrder = 3 + 2 * (i % 4);
  r.value = 0.25f * static_cast<float>(i);
  return r;
}

// Writes `records` synthetic records as the day file `name` ("20240304.soe") of the current
// card; the first writing of a count is kept for the rest of the program and copied after that.
inline void WriteDay(const std::string& name, int records) {
  static TempFolder cache("soecard-");
  const std::string cached = cache / std::to_string(records);
  std::filesystem::create_directories(SoeFolder());
  if (std::filesystem::exists(cached)) {
    std::filesystem::copy_file(cached, SoeFolder() + name, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  {
    SOEDATA writer;
    for (int i = 0; i < records; ++i) {
      const SoeRecord record = SyntheticRecord(i);
      ASSERT_EQ(writer.Write(name, &record), 36);
    }
  }
  std::filesystem::copy_file(SoeFolder() + name, cached);
}

// A copy of day `from` under `to`, its last `cut` bytes taken off (a torn tail).
inline void TornCopy(const std::string& from, const std::string& to, int cut) {
  std::filesystem::copy_file(SoeFolder() + from, SoeFolder() + to, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::resize_file(SoeFolder() + to, std::filesystem::file_size(SoeFolder() + to) - cut);
}

// Writes raw bytes as a file of the SOE folder.
inline void RawFile(const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(SoeFolder());
  std::ofstream(SoeFolder() + name, std::ios::binary) << bytes;
}

// The header the writer puts first: the name's byte count, then its UTF-16LE bytes.
inline std::string Header(int32_t nameBytes) {
  std::string h(4, '\0');
  for (int i = 0; i < 4; ++i) h[i] = static_cast<char>(nameBytes >> (8 * i));
  const std::string name = "Default Monitor";
  for (int i = 0; i < nameBytes; ++i) h += (i % 2 == 0 && i / 2 < static_cast<int>(name.size())) ? name[i / 2] : '\0';
  return h;
}

// What the reader prints: the count, then one line per row, newest first.
struct ExpectedRows {
  int count = -1;
  std::vector<std::string> lines;  // "row hh:mm:ss.mmm type begin phase order value-bits"
};

inline ExpectedRows ReadWithPython(const std::string& name, int limit = 1000) {
  ExpectedRows rows;
  const std::string command =
      std::string("/usr/bin/python3 ") + SOE_ROWS_SCRIPT + " '" + SoeFolder() + name + "' " + std::to_string(limit);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return rows;
  char line[160];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (rows.count < 0) std::sscanf(text.c_str(), "count %d", &rows.count);
    else rows.lines.push_back(text);
  }
  if (pclose(pipe) != 0) rows.count = -1;
  return rows;
}

// The reader's line for a record the page holds at `row` (numbered from 1).
inline std::string RowLine(int row, const SoeRecord& r) {
  char text[160];
  uint32_t bits;
  std::memcpy(&bits, &r.value, 4);
  std::snprintf(text, sizeof text, "%d %02d:%02d:%02d.%03d %d %d %d %d %08x", row, r.time.wHour, r.time.wMinute,
                r.time.wSecond, r.time.wMilliseconds, r.type, r.begin, r.phase, r.harmOrder, bits);
  return text;
}

}  // namespace soecard
