// Names of the alarm event types of the event records (17 coded types), shown by the event
// list and the relay settings.
#pragma once
#include <cstdint>
#include <map>
#include <string>

// The table, filled on the first GetAlarmTypeName.
extern std::map<int32_t, std::string> g_AlarmTypeNames;

// The name of `code`; empty for a code without a row (8, 9, 10, 12, 22-26, ...).
std::string GetAlarmTypeName(int32_t code);
