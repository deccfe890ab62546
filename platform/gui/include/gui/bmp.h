// Windows bitmap (.bmp) files: reading uncompressed 1, 4, 8, 24 and 32 bits per pixel (bottom-up
// or top-down) and writing 24 bits per pixel.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gui/gdi.h"

namespace gui {

// Decodes a bitmap file image. On failure returns a null bitmap and, when `error` is given, a
// one-line reason.
CBitmap DecodeBmp(const std::vector<uint8_t>& file, std::string* error = nullptr);
CBitmap LoadBmp(const std::string& path, std::string* error = nullptr);
// Writes a 24-bit bottom-up bitmap file; false on failure.
std::vector<uint8_t> EncodeBmp(const CBitmap& bmp);
bool SaveBmp(const CBitmap& bmp, const std::string& path);

}  // namespace gui
