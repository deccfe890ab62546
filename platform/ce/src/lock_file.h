// Internal: the lock files of the device's runtime folder (RuntimeDir), this user's alone.
#pragma once
#include <string>

namespace ce::detail {

// Opens the lock file `path` for reading and writing, creating it when `create`; the file is
// left readable by its owner only (an older file of ours gets that too). -1 when it cannot be
// opened or belongs to another user.
int OpenLockFile(const std::string& path, bool create);

}  // namespace ce::detail
