// Listing of a storage-card folder the way the card's file system enumerates it: entries whose
// names match a wildcard pattern ('*' any run, '?' one character, letters compared without
// regard to case, "*.*" matching every name), in name order, each with its folder flag, 64-bit
// size and last-write time. Links are listed as files and never followed.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct CardEntry {
  std::string name;
  bool isFolder = false;
  uint64_t size = 0;          // bytes; 0 for folders
  std::time_t lastWrite = 0;  // seconds since the epoch (UTC)
};

// True when `name` matches `pattern` under the card's rules.
bool MatchCardPattern(const std::string& pattern, const std::string& name);

// The entries of `folder` matching `pattern`, folders and files together in name order. 0 (and
// nothing listed) when the folder cannot be read.
int ListCardFolder(const std::string& folder, const std::string& pattern, std::vector<CardEntry>* out);

// The name under which `folder` holds the file `name` as the card finds it (letters compared
// without regard to case; the first such file in name order), or "" when there is none.
std::string FindCardFile(const std::string& folder, const std::string& name);
