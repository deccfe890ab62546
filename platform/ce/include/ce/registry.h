// A small file-backed registry in the device folder (registry.ini), keyed by the original
// key paths under HKEY_LOCAL_MACHINE ("SOFTWARE\Apps\KELV"). Writes are atomic file rewrites.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace ce::registry {

// True when the key holds at least one value (a key without values is not kept).
bool KeyExists(const std::string& key);
std::optional<std::string> GetString(const std::string& key, const std::string& value);
std::optional<uint32_t> GetDword(const std::string& key, const std::string& value);
bool SetString(const std::string& key, const std::string& value, const std::string& data);
bool SetDword(const std::string& key, const std::string& value, uint32_t data);
bool DeleteValue(const std::string& key, const std::string& value);

}  // namespace ce::registry
