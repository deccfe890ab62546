// Runs the independent C37.111 reader (c37111_reader.py) on a record set: its output lines, split
// at tabs.
#pragma once
#include <gtest/gtest.h>
#include <stdio.h>

#include <sstream>
#include <string>
#include <vector>

using C37111Rows = std::vector<std::vector<std::string>>;

// `script`: the reader's path; `base`: the set's path without extension. A reader that fails
// fails the test.
inline C37111Rows RunC37111Reader(const std::string& script, const std::string& base) {
  const std::string command = "/usr/bin/python3 '" + script + "' '" + base + "' gbk";
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  std::string out;
  char chunk[65536];
  for (size_t n; pipe && (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << command;
  C37111Rows rows;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> row;
    std::istringstream fields(line);
    for (std::string f; std::getline(fields, f, '\t');) row.push_back(f);
    rows.push_back(row);
  }
  return rows;
}

// The rows of one kind ("rate", "rec", "time", ...).
inline C37111Rows RowsOf(const C37111Rows& rows, const std::string& kind) {
  C37111Rows out;
  for (const auto& r : rows) {
    if (!r.empty() && r[0] == kind) out.push_back(r);
  }
  return out;
}
