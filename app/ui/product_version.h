// The product version the build stamps into every program that links the UI library: a string
// in the ELF section ".kxversion" (our stand-in for a file's version resource).
#pragma once
#include <string>

// Reads the product version stamped into the file at `path`:
// - file cannot be read: error trace "GetFileVersionInfo Fail!", result "Vx.x.x";
// - file without a stamp (not ELF, or no ".kxversion" section): empty result, no line;
// - stamp present but unreadable (section outside the file, empty): error trace "VerQueryValue",
//   result "Vx.x.x".
void GetProductVersion(std::string* out, const std::string& path);

// The version this build stamps ("1.0.0" style).
const char* BuildProductVersion();
