// Points, sizes, rectangles and colours of the window layer. Rectangles follow the usual screen
// rule: left/top are inside, right/bottom are outside.
#pragma once
#include <algorithm>
#include <cstdint>

namespace gui {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int cx = 0;
  int cy = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  Rect Inflate(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
  Rect Intersect(const Rect& o) const {
    Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    return r.IsEmpty() ? Rect{} : r;
  }
  bool operator==(const Rect&) const = default;
};

// A 24-bit colour.
struct Color {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Color&) const = default;
  // 0x00RRGGBB, the pixel value of the layer's surfaces.
  uint32_t Pixel() const { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b; }
  static Color FromPixel(uint32_t p) { return {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)}; }
};

constexpr Color Rgb(int r, int g, int b) { return Color{uint8_t(r), uint8_t(g), uint8_t(b)}; }

// The instrument's screen.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

}  // namespace gui
