#include "recording/card_listing.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "recording/record_files.h"

namespace {

bool SameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameLetter);
}

}  // namespace

bool MatchCardPattern(const std::string& pattern, const std::string& name) {
  if (pattern == "*.*" || pattern == "*") return true;
  // Greedy matching with one back-track point for the last '*'.
  size_t p = 0, n = 0, star = std::string::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && SameLetter(pattern[p], name[n])))) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

int ListCardFolder(const std::string& folder, const std::string& pattern, std::vector<CardEntry>* out) {
  out->clear();
  FolderEntries entries;
  if (!ListFolderEntries(folder, &entries)) return 0;
  auto add = [&](const std::string& name, bool isFolder) {
    if (!MatchCardPattern(pattern, name)) return;
    CardEntry e;
    e.name = name;
    e.isFolder = isFolder;
    struct stat st {};
    if (::lstat(JoinPath(folder, name).c_str(), &st) == 0) {
      e.size = isFolder ? 0 : static_cast<uint64_t>(st.st_size);
      e.lastWrite = st.st_mtime;
    }
    out->push_back(std::move(e));
  };
  for (const std::string& name : entries.folders) add(name, true);
  for (const std::string& name : entries.files) add(name, false);
  std::sort(out->begin(), out->end(), [](const CardEntry& a, const CardEntry& b) { return a.name < b.name; });
  return 1;
}

std::string FindCardFile(const std::string& folder, const std::string& name) {
  if (name.empty()) return {};
  std::vector<CardEntry> entries;
  ListCardFolder(folder, "*", &entries);
  for (const CardEntry& e : entries)
    if (!e.isFolder && SameName(e.name, name)) return e.name;
  return {};
}
