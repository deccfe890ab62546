// The responder's trace. Levels 2 (progress) and 3 (error) go to the debug output; level 1
// (per-request detail) is dropped, so a peer on the network cannot fill the log.
#pragma once
#include <cstdarg>
#include <string>

enum DiscoveryTraceLevel { kTraceDetail = 1, kTraceProgress = 2, kTraceError = 3 };

// printf-style; a line end is added when the text has none.
void DiscoveryTrace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// vsnprintf into a string of the needed length.
std::string FormatText(const char* format, va_list args);
