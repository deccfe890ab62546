// The identity pairs of disconfig.ini beside the program: [Config Item0] cfgCount = n, then
// sections [Config Item1] .. [Config Item<n>] with cfgType (key) and cfgValue (value).
// Read anew for every reply.
#pragma once
#include <map>
#include <string>

// Key to value, ordered by UTF-16 code units; a later item of the same key replaces the value.
using DiscoveryConfig = std::map<std::u16string, std::u16string>;

// The program's own folder, ending with '/'.
std::string GetProgramDir();

// Fills *out from GetProgramDir() + "disconfig.ini"; a missing file or item leaves it short
// (the reader reports why). Always 1.
int LoadDiscoveryConfig(DiscoveryConfig* out);

// "key=value" pairs joined by ";", in map order; empty without pairs.
std::u16string JoinConfigPairs(const DiscoveryConfig& config);
