// Folders of the storage card that the record writers create on demand.
#pragma once
#include <string>

// Creates the folder (one level) unless it is one already; false, traced with the error code,
// when it cannot be made.
bool EnsureFolder(const std::string& path);
