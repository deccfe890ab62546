// Folder walking and deletion shared by the record clean-up functions. Entries are read without
// following symbolic links: a link is listed as a file and deleting it removes the link only, so
// nothing outside the walked folder is ever touched.
#pragma once
#include <atomic>
#include <string>
#include <vector>

struct FolderEntries {
  std::vector<std::string> folders;  // entry names, plain byte order
  std::vector<std::string> files;    // everything that is not a real folder
};

// Lists `folder` (with or without a closing '/'); "." and ".." left out. 0 when it cannot be
// read or is a link.
int ListFolderEntries(const std::string& folder, FolderEntries* out);

// 1 when `path` is a folder itself, not a link to one.
int IsRealFolder(const std::string& path);

// Deletes one file (a link: the link). A missing file is 0 without a report; any other failure
// is written to the system log once per path for the life of the process.
int DeleteRecordFile(const std::string& path);

// Removes an empty folder; 0 when it is not empty or cannot be removed (not reported).
int RemoveEmptyFolder(const std::string& path);

// Deletes `folder` and everything below it, going on past entries that cannot be deleted.
// Stops early when `stop` is set. 1 when the folder is gone.
int DeleteFolderTree(const std::string& folder, const std::atomic<bool>* stop = nullptr);

// Deletes the files of one event among `files` (names listed from `folder`): those named `base`
// followed by one of `extensions` (".cfg", lower case), the extension compared without regard to
// case. Returns the number deleted.
int DeleteEventFiles(const std::string& folder, const std::vector<std::string>& files, const std::string& base,
                     const std::vector<std::string>& extensions);

// `folder` + '/' + `name`, with one '/' between them.
std::string JoinPath(const std::string& folder, const std::string& name);
// Number of UTF-16 code units of a UTF-8 name (its bytes when it is no UTF-8).
size_t Utf16Length(const std::string& name);
// ASCII letters turned to lower case.
std::string AsciiLower(std::string text);
