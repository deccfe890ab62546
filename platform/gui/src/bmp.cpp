#include "gui/bmp.h"

#include <fstream>
#include <iterator>

namespace gui {

namespace {
uint32_t U32(const std::vector<uint8_t>& b, size_t o) {
  return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t o) { return uint16_t(b[o] | b[o + 1] << 8); }
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
CBitmap Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return {};
}
}  // namespace

CBitmap DecodeBmp(const std::vector<uint8_t>& f, std::string* error) {
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return Fail(error, "not a bitmap file");
  uint32_t dataOffset = U32(f, 10);
  uint32_t headerSize = U32(f, 14);
  if (headerSize < 40 || 14 + uint64_t(headerSize) > f.size()) return Fail(error, "unsupported bitmap header");
  int32_t width = int32_t(U32(f, 18));
  int32_t height = int32_t(U32(f, 22));
  uint16_t bpp = U16(f, 28);
  uint32_t compression = U32(f, 30);
  uint32_t colours = U32(f, 46);
  if (compression != 0 && !(compression == 3 && bpp == 32)) return Fail(error, "compressed bitmaps are not supported");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return Fail(error, "unsupported bits per pixel");
  bool topDown = height < 0;
  int64_t h64 = topDown ? -int64_t(height) : height;
  if (width <= 0 || h64 <= 0 || width > 8192 || h64 > 8192) return Fail(error, "bad bitmap size");
  int h = int(h64);
  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    uint32_t n = colours ? colours : (1u << bpp);
    if (n > 256) return Fail(error, "bad palette size");
    size_t at = 14 + headerSize;
    if (at + size_t(n) * 4 > f.size()) return Fail(error, "truncated palette");
    for (uint32_t i = 0; i < n; ++i)
      palette.push_back(uint32_t(f[at + 4 * i + 2]) << 16 | uint32_t(f[at + 4 * i + 1]) << 8 | f[at + 4 * i]);
  }
  size_t stride = ((size_t(width) * bpp + 31) / 32) * 4;
  if (dataOffset > f.size() || stride * size_t(h) > f.size() - dataOffset) return Fail(error, "truncated pixel data");
  CBitmap bmp;
  if (!bmp.Create(width, h)) return Fail(error, "out of memory");
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = f.data() + dataOffset + stride * size_t(topDown ? y : h - 1 - y);
    for (int x = 0; x < width; ++x) {
      uint32_t pixel;
      if (bpp == 24 || bpp == 32) {
        const uint8_t* p = row + size_t(x) * (bpp / 8);
        pixel = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      } else {
        uint32_t index = bpp == 8   ? row[x]
                         : bpp == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF
                                    : (row[x / 8] >> (7 - x % 8)) & 1;
        if (index >= palette.size()) return Fail(error, "palette index out of range");
        pixel = palette[index];
      }
      bmp.SetPixel(x, y, Color::FromPixel(pixel));
    }
  }
  return bmp;
}

CBitmap LoadBmp(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot open file");
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DecodeBmp(data, error);
}

std::vector<uint8_t> EncodeBmp(const CBitmap& bmp) {
  std::vector<uint8_t> out;
  if (bmp.IsNull()) return out;
  Size s = bmp.GetSize();
  size_t stride = (size_t(s.cx) * 3 + 3) & ~size_t(3);
  uint32_t dataSize = uint32_t(stride * size_t(s.cy));
  out.reserve(54 + dataSize);
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + dataSize);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, uint32_t(s.cx));
  Put32(out, uint32_t(s.cy));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, dataSize);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = s.cy - 1; y >= 0; --y) {
    size_t start = out.size();
    for (int x = 0; x < s.cx; ++x) {
      Color c = bmp.GetPixel(x, y);
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
    }
    out.resize(start + stride, 0);
  }
  return out;
}

bool SaveBmp(const CBitmap& bmp, const std::string& path) {
  std::vector<uint8_t> data = EncodeBmp(bmp);
  if (data.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  return bool(out.flush());
}

}  // namespace gui
