// Keeps the number of COMTRADE events on the storage card bounded.
#pragma once
#include <string>

inline constexpr int kMaxComtradeEvents = 200;

// When `folder` (ending with '/') holds kMaxComtradeEvents or more events (.DAT files, any case),
// deletes the n oldest with their .CFG and .INF files and their information files under
// "COMTRADE_INFO/" on the storage card. Events are ordered by the last 19 characters of their
// names (YYYYMMDD_HHMMSS_mmm), so the event record number in the name does not count. Returns the
// number of events deleted.
int DeleteOldestComtradeEvents(const std::string& folder, int n);
