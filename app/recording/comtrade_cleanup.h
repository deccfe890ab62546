// Keeps the number of COMTRADE events on the storage card bounded.
#pragma once
#include <string>

inline constexpr int kMaxComtradeEvents = 200;

// When `folder` (ending with '/') holds kMaxComtradeEvents or more events (.DAT files), deletes
// the n oldest by name with their .CFG and .INF files and their information files under
// "COMTRADE_INFO/" on the storage card. Returns the number of events deleted.
int DeleteOldestComtradeEvents(const std::string& folder, int n);
