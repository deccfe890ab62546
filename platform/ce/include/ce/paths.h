// The program directory and the device folder.
// - Program directory: folder of the running executable, or $KX_PROGRAM_DIR.
// - Device folder (the device's file system: storage card, registry, clock offset, runtime
//   names): $KX_DEVICE_DIR, default "<program directory>/../device".
// Paths are '/'-separated and end with '/'.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace ce {

std::string ProgramDir();
std::string DeviceDir();
std::string StorageCardDir();  // DeviceDir() + "Storage Card/"
std::string RuntimeDir();      // DeviceDir() + "run/", created on demand, its owner's alone (0700)

// Maps a path of the original platform ("\Storage Card\export\x.soe", "\Windows\y") into the
// device folder. Backslashes become '/'. Empty result when the path would leave the folder.
std::string MapDevicePath(std::string_view cePath);

// A machine-wide name for a device-scoped object: a short hash of DeviceDir() plus `name`
// reduced to [A-Za-z0-9_-].
std::string ScopedName(std::string_view name);
// The same for the device folder `deviceDir` (as KX_DEVICE_DIR would name it).
std::string ScopedName(std::string_view name, std::string_view deviceDir);

// True when `piece` is a single file or folder name that cannot leave its folder
// (no '/', '\\', "..", NUL, not empty).
bool IsSafeName(std::string_view piece);

// Writes the whole file through a temporary in the same folder, flushes it, renames it over
// `path` and syncs the folder. On failure the old file is untouched and false is returned.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);
bool ReadFile(const std::string& path, std::vector<unsigned char>* out);

}  // namespace ce
