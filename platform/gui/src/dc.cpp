#include "gui/dc.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstring>

#include "gdi_internal.h"
#include "text_record_internal.h"

namespace gui {

struct DcTarget {
  CBitmap bitmap;
  bool hasClip = false;
  std::vector<Rect> clip;  // device coordinates

  Rect Bounds() const {
    Size s = bitmap.GetSize();
    return {0, 0, s.cx, s.cy};
  }
  std::vector<Rect> Clip() const { return hasClip ? clip : std::vector<Rect>{Bounds()}; }
  bool InClip(int x, int y) const {
    if (!Bounds().Contains({x, y})) return false;
    if (!hasClip) return true;
    for (const Rect& r : clip)
      if (r.Contains({x, y})) return true;
    return false;
  }
};

namespace {

constexpr int kDashOn = 18, kDashOff = 6, kDotOn = 3, kDotOff = 3;

// A cairo context on the target with the clip applied and the origin moved.
class CairoContext {
 public:
  CairoContext(DcTarget& t, Point origin, const std::vector<Rect>* extraClip = nullptr) {
    m_Surface = t.bitmap.Data()->surface;
    cairo_surface_flush(m_Surface);
    m_Cr = cairo_create(m_Surface);
    cairo_set_antialias(m_Cr, CAIRO_ANTIALIAS_NONE);
    std::vector<Rect> clip = t.Clip();
    for (const Rect& r : clip) cairo_rectangle(m_Cr, r.left, r.top, r.Width(), r.Height());
    cairo_clip(m_Cr);
    cairo_translate(m_Cr, origin.x, origin.y);
    if (extraClip) {
      for (const Rect& r : *extraClip) cairo_rectangle(m_Cr, r.left, r.top, r.Width(), r.Height());
      cairo_clip(m_Cr);
    }
  }
  ~CairoContext() {
    cairo_destroy(m_Cr);
    cairo_surface_mark_dirty(m_Surface);
  }
  cairo_t* get() { return m_Cr; }

 private:
  cairo_surface_t* m_Surface;
  cairo_t* m_Cr;
};

void SetSource(cairo_t* cr, Color c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

// Decodes one UTF-8 sequence at text[i]; advances i. Malformed bytes decode as U+FFFD.
uint32_t NextCodePoint(std::string_view text, size_t* i) {
  unsigned char c = static_cast<unsigned char>(text[(*i)++]);
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (extra < 0) return 0xFFFD;
  uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
  for (int k = 0; k < extra; ++k) {
    if (*i >= text.size() || (static_cast<unsigned char>(text[*i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(text[(*i)++]) & 0x3F);
  }
  return cp;
}

}  // namespace

CDC::CDC() : m_Target(std::make_unique<DcTarget>()) {}
CDC::~CDC() = default;
CDC::CDC(const CBitmap& bitmap) : CDC() { m_Target->bitmap = bitmap; }

CBitmap CDC::SelectBitmap(const CBitmap& bitmap) {
  CBitmap old = m_Target->bitmap;
  m_Target->bitmap = bitmap;
  m_Target->hasClip = false;
  m_Target->clip.clear();
  return old;
}
const CBitmap& CDC::GetBitmap() const { return m_Target->bitmap; }

CPen CDC::SelectPen(const CPen& pen) { return std::exchange(m_Pen, pen); }
CBrush CDC::SelectBrush(const CBrush& brush) { return std::exchange(m_Brush, brush); }
CFont CDC::SelectFont(const CFont& font) { return std::exchange(m_Font, font); }
Color CDC::SetTextColor(Color c) { return std::exchange(m_TextColor, c); }
Color CDC::SetBkColor(Color c) { return std::exchange(m_BkColor, c); }
BkMode CDC::SetBkMode(BkMode m) { return std::exchange(m_BkMode, m); }

void CDC::SetClipRects(const std::vector<Rect>& rects) {
  m_Target->hasClip = true;
  m_Target->clip.clear();
  for (const Rect& r : rects) {
    Rect d = r.Offset(m_Origin.x, m_Origin.y).Intersect(m_Target->Bounds());
    if (!d.IsEmpty()) m_Target->clip.push_back(d);
  }
}

void CDC::IntersectClip(const Rect& r) {
  std::vector<Rect> out;
  Rect d = r.Offset(m_Origin.x, m_Origin.y);
  for (const Rect& c : m_Target->Clip()) {
    Rect x = c.Intersect(d);
    if (!x.IsEmpty()) out.push_back(x);
  }
  m_Target->hasClip = true;
  m_Target->clip = out;
}

std::vector<Rect> CDC::GetClipRects() const {
  std::vector<Rect> out;
  for (const Rect& r : m_Target->Clip()) out.push_back(r.Offset(-m_Origin.x, -m_Origin.y));
  return out;
}

Rect CDC::GetClipBox() const {
  Rect box;
  for (const Rect& r : GetClipRects())
    box = box.IsEmpty() ? r
                        : Rect{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                               std::max(box.bottom, r.bottom)};
  return box;
}

void CDC::SetOrigin(int dx, int dy) { m_Origin = {dx, dy}; }

// ---- pixels --------------------------------------------------------------------------------

void CDC::PutPixel(int x, int y, uint32_t pixel) {
  int dx = x + m_Origin.x, dy = y + m_Origin.y;
  if (m_Target->bitmap.IsNull() || !m_Target->InClip(dx, dy)) return;
  m_Target->bitmap.Data()->Row(dy)[dx] = pixel;
}

void CDC::SetPixel(int x, int y, Color c) {
  if (m_Target->bitmap.IsNull()) return;
  cairo_surface_flush(m_Target->bitmap.Data()->surface);
  PutPixel(x, y, c.Pixel());
  cairo_surface_mark_dirty(m_Target->bitmap.Data()->surface);
}

Color CDC::GetPixel(int x, int y) const { return m_Target->bitmap.GetPixel(x + m_Origin.x, y + m_Origin.y); }

void CDC::FillSpans(const std::vector<Rect>& spans, const CBrush& brush) {
  if (m_Target->bitmap.IsNull() || brush.style == BrushStyle::Hollow) return;
  SurfaceData& s = *m_Target->bitmap.Data();
  cairo_surface_flush(s.surface);
  Size ps = brush.pattern.GetSize();
  bool pattern = brush.style == BrushStyle::Pattern && ps.cx > 0;
  if (pattern) cairo_surface_flush(brush.pattern.Data()->surface);
  uint32_t solid = brush.color.Pixel();
  for (const Rect& span : spans) {
    Rect d = span.Offset(m_Origin.x, m_Origin.y);
    for (const Rect& c : m_Target->Clip()) {
      Rect r = d.Intersect(c);
      text_record::Cover(s, r);
      for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* row = s.Row(y);
        const uint32_t* prow = nullptr;
        if (pattern) prow = brush.pattern.Data()->Row(((y - m_Origin.y) % ps.cy + ps.cy) % ps.cy);
        for (int x = r.left; x < r.right; ++x)
          row[x] = pattern ? prow[((x - m_Origin.x) % ps.cx + ps.cx) % ps.cx] : solid;
      }
    }
  }
  cairo_surface_mark_dirty(s.surface);
}

void CDC::FillSolidRect(const Rect& r, Color c) { FillSpans({r}, CBrush::Solid(c)); }
void CDC::FillRect(const Rect& r, const CBrush& brush) { FillSpans({r}, brush); }

void CDC::FrameRect(const Rect& r, const CBrush& brush) {
  if (r.IsEmpty()) return;
  FillSpans({{r.left, r.top, r.right, r.top + 1},
             {r.left, r.bottom - 1, r.right, r.bottom},
             {r.left, r.top, r.left + 1, r.bottom},
             {r.right - 1, r.top, r.right, r.bottom}},
            brush);
}

void CDC::GradientFill(const Rect& r, Color from, Color to, bool vertical) {
  int n = vertical ? r.Height() : r.Width();
  for (int i = 0; i < n; ++i) {
    auto mix = [&](uint8_t a, uint8_t b) { return uint8_t(n > 1 ? a + (int(b) - int(a)) * i / (n - 1) : a); };
    Color c{mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)};
    FillSolidRect(
        vertical ? Rect{r.left, r.top + i, r.right, r.top + i + 1} : Rect{r.left + i, r.top, r.left + i + 1, r.bottom},
        c);
  }
}

// ---- lines and shapes ----------------------------------------------------------------------

void CDC::PenLine(int x0, int y0, int x1, int y1, bool lastPixel) {
  if (m_Pen.style == PenStyle::Null || m_Target->bitmap.IsNull()) return;
  cairo_surface_flush(m_Target->bitmap.Data()->surface);
  uint32_t pixel = m_Pen.color.Pixel();
  int w = std::max(1, m_Pen.width);
  int lo = -(w - 1) / 2, hi = w / 2;
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  int on = m_Pen.style == PenStyle::Dash ? kDashOn : kDotOn;
  int period = m_Pen.style == PenStyle::Dash ? kDashOn + kDashOff : kDotOn + kDotOff;
  // In opaque mode the gaps of a dashed or dotted line take the background colour.
  const bool fillGaps = m_BkMode == BkMode::Opaque;
  const uint32_t gapPixel = m_BkColor.Pixel();
  int x = x0, y = y0;
  for (;;) {
    bool last = x == x1 && y == y1;
    if (last && !lastPixel) break;
    bool draw = m_Pen.style == PenStyle::Solid || (m_DashPhase % period) < on;
    ++m_DashPhase;
    if (draw || fillGaps)
      for (int oy = lo; oy <= hi; ++oy)
        for (int ox = lo; ox <= hi; ++ox) PutPixel(x + ox, y + oy, draw ? pixel : gapPixel);
    if (last) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  cairo_surface_mark_dirty(m_Target->bitmap.Data()->surface);
}

void CDC::MoveTo(int x, int y) {
  m_Pos = {x, y};
  m_DashPhase = 0;
}

void CDC::LineTo(int x, int y) {
  PenLine(m_Pos.x, m_Pos.y, x, y, false);
  m_Pos = {x, y};
}

void CDC::Polyline(const std::vector<Point>& pts) {
  if (pts.empty()) return;
  Point saved = m_Pos;
  MoveTo(pts[0].x, pts[0].y);
  for (size_t i = 1; i < pts.size(); ++i) LineTo(pts[i].x, pts[i].y);
  m_Pos = saved;
}

void CDC::FillPath(const std::vector<std::vector<std::pair<double, double>>>& contours, const CBrush& brush) {
  if (m_Target->bitmap.IsNull() || brush.style == BrushStyle::Hollow) return;
  CairoContext cc(*m_Target, m_Origin);
  cairo_t* cr = cc.get();
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (const auto& contour : contours) {
    if (contour.empty()) continue;
    cairo_move_to(cr, contour[0].first, contour[0].second);
    for (size_t i = 1; i < contour.size(); ++i) cairo_line_to(cr, contour[i].first, contour[i].second);
    cairo_close_path(cr);
  }
  if (brush.style == BrushStyle::Pattern && !brush.pattern.IsNull()) {
    cairo_pattern_t* p = cairo_pattern_create_for_surface(brush.pattern.Data()->surface);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
  } else {
    SetSource(cr, brush.color);
  }
  cairo_fill(cr);
}

void CDC::Polygon(const std::vector<Point>& pts) {
  if (pts.size() < 2) return;
  std::vector<std::pair<double, double>> contour;
  // Vertices at pixel centres, so the fill covers the pixels whose centres are inside.
  for (const Point& p : pts) contour.emplace_back(p.x + 0.5, p.y + 0.5);
  FillPath({contour}, m_Brush);
  m_DashPhase = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Point& a = pts[i];
    const Point& b = pts[(i + 1) % pts.size()];
    PenLine(a.x, a.y, b.x, b.y, false);
  }
}

void CDC::Rectangle(const Rect& r) {
  if (r.IsEmpty()) return;
  FillSpans({r}, m_Brush);
  if (m_Pen.style == PenStyle::Null) return;
  int w = std::max(1, m_Pen.width);
  for (int i = 0; i < w && i * 2 < std::min(r.Width(), r.Height()); ++i) {
    Rect f = r.Inflate(-i, -i);
    CPen saved = std::exchange(m_Pen, CPen{m_Pen.style, 1, m_Pen.color});
    m_DashPhase = 0;
    PenLine(f.left, f.top, f.right - 1, f.top, false);
    PenLine(f.right - 1, f.top, f.right - 1, f.bottom - 1, false);
    PenLine(f.right - 1, f.bottom - 1, f.left, f.bottom - 1, false);
    PenLine(f.left, f.bottom - 1, f.left, f.top, false);
    m_Pen = saved;
  }
}

// Outline and fill of a rounded box: rx, ry are the corner radii (an ellipse when they are half
// the box).
static std::vector<std::pair<double, double>> RoundedContour(double l, double t, double r, double b, double rx,
                                                             double ry) {
  std::vector<std::pair<double, double>> pts;
  const int steps = 32;
  const double cx[4] = {r - rx, l + rx, l + rx, r - rx};
  const double cy[4] = {t + ry, t + ry, b - ry, b - ry};
  for (int q = 0; q < 4; ++q)
    for (int i = 0; i <= steps; ++i) {
      double a = (q * 90.0 + i * 90.0 / steps) * M_PI / 180.0;
      pts.emplace_back(cx[q] + rx * std::cos(a), cy[q] - ry * std::sin(a));
    }
  return pts;
}

void CDC::RoundRect(const Rect& r, int ellipseW, int ellipseH) {
  if (r.IsEmpty()) return;
  double rx = std::min(ellipseW, r.Width()) / 2.0, ry = std::min(ellipseH, r.Height()) / 2.0;
  FillPath({RoundedContour(r.left, r.top, r.right, r.bottom, rx, ry)}, m_Brush);
  if (m_Pen.style == PenStyle::Null) return;
  // The outline runs through the centres of the border pixels, inside the box.
  auto outline = RoundedContour(r.left + 0.5, r.top + 0.5, r.right - 0.5, r.bottom - 0.5, std::max(rx - 0.5, 0.0),
                                std::max(ry - 0.5, 0.0));
  std::vector<Point> pts;
  for (const auto& p : outline) {
    Point q{int(std::floor(p.first)), int(std::floor(p.second))};
    if (pts.empty() || !(pts.back() == q)) pts.push_back(q);
  }
  m_DashPhase = 0;
  for (size_t i = 0; i < pts.size(); ++i)
    PenLine(pts[i].x, pts[i].y, pts[(i + 1) % pts.size()].x, pts[(i + 1) % pts.size()].y, false);
}

void CDC::Ellipse(const Rect& r) { RoundRect(r, r.Width(), r.Height()); }

// ---- block transfers -----------------------------------------------------------------------

namespace {

// The pixels a block transfer reads: the source bitmap's rows, or a copy of the part read
// when the destination is the same bitmap (so that an overlapping copy reads before it writes).
class SourcePixels {
 public:
  SourcePixels(SurfaceData& from, const Rect& read, bool copy) : m_From(from), m_Read(read) {
    if (!copy || read.IsEmpty()) return;
    m_Copy.resize(size_t(read.Width()) * size_t(read.Height()));
    for (int y = read.top; y < read.bottom; ++y)
      std::memcpy(&m_Copy[size_t(y - read.top) * size_t(read.Width())], from.Row(y) + read.left,
                  size_t(read.Width()) * 4);
  }
  // Row `y` of the source from column `left` on; y and left lie in the part read.
  const uint32_t* Row(int y, int left) const {
    if (m_Copy.empty()) return m_From.Row(y) + left;
    return &m_Copy[size_t(y - m_Read.top) * size_t(m_Read.Width()) + size_t(left - m_Read.left)];
  }

 private:
  SurfaceData& m_From;
  Rect m_Read;
  std::vector<uint32_t> m_Copy;
};

// Where each of `count` destination columns (or rows) reads in a source of `sourceCount`
// starting at `first`, stretched; -1 outside the source of `limit` pixels.
std::vector<int> StretchMap(int count, int first, int sourceCount, int limit) {
  std::vector<int> map(size_t(count), -1);
  for (int i = 0; i < count; ++i) {
    int f = first + int(int64_t(i) * sourceCount / count);
    if (f >= 0 && f < limit) map[size_t(i)] = f;
  }
  return map;
}

}  // namespace

// Row by row, clip rectangle by clip rectangle: unstretched copies without colour key are
// one memcpy per row; destination pixels whose source lies outside the source bitmap are left
// alone.
void CDC::Blit(int x, int y, int w, int h, const CDC& src, int sx, int sy, int sw, int sh, const Color* key) {
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || m_Target->bitmap.IsNull() || src.m_Target->bitmap.IsNull()) return;
  SurfaceData& from = *src.m_Target->bitmap.Data();
  SurfaceData& to = *m_Target->bitmap.Data();
  const Point dest{x + m_Origin.x, y + m_Origin.y};
  const Point source{sx + src.m_Origin.x, sy + src.m_Origin.y};
  const Rect sourceRect{source.x, source.y, source.x + sw, source.y + sh};
  const bool stretched = w != sw || h != sh;
  const std::vector<int> cols = StretchMap(w, source.x, sw, from.width);
  const std::vector<int> rows = StretchMap(h, source.y, sh, from.height);
  cairo_surface_flush(from.surface);
  const SourcePixels pixels(from, sourceRect.Intersect({0, 0, from.width, from.height}), &from == &to);
  cairo_surface_flush(to.surface);
  const uint32_t keyPixel = key ? key->Pixel() : 0;
  const Rect area{dest.x, dest.y, dest.x + w, dest.y + h};
  for (const Rect& c : m_Target->Clip()) {
    const Rect r = area.Intersect(c);
    for (int j = r.top; j < r.bottom; ++j) {
      const int fy = rows[size_t(j - dest.y)];
      if (fy < 0) continue;
      // The run of columns reading inside the source (the map only grows).
      int i0 = r.left, i1 = r.right;
      while (i0 < i1 && cols[size_t(i0 - dest.x)] < 0) ++i0;
      while (i1 > i0 && cols[size_t(i1 - 1 - dest.x)] < 0) --i1;
      if (i0 == i1) continue;
      const int fx0 = cols[size_t(i0 - dest.x)];
      const uint32_t* in = pixels.Row(fy, fx0);
      uint32_t* out = to.Row(j);
      if (!stretched && !key) {
        std::memcpy(out + i0, in, size_t(i1 - i0) * 4);
        continue;
      }
      for (int i = i0; i < i1; ++i) {
        const uint32_t p = in[cols[size_t(i - dest.x)] - fx0];
        if (!key || (p & 0xFFFFFF) != keyPixel) out[i] = p;
      }
    }
  }
  cairo_surface_mark_dirty(to.surface);
  if (!stretched) {
    text_record::Copy(from, sourceRect, to, dest, m_Target->Clip(), !key);
  } else if (!key) {
    for (const Rect& c : m_Target->Clip()) text_record::Cover(to, area.Intersect(c));
  }
}

void CDC::StretchBlt(int x, int y, int w, int h, const CDC& src, int sx, int sy, int sw, int sh) {
  Blit(x, y, w, h, src, sx, sy, sw, sh, nullptr);
}

void CDC::BitBlt(int x, int y, int w, int h, const CDC& src, int sx, int sy) {
  Blit(x, y, w, h, src, sx, sy, w, h, nullptr);
}

void CDC::TransparentBlt(int x, int y, int w, int h, const CDC& src, int sx, int sy, int sw, int sh, Color key) {
  Blit(x, y, w, h, src, sx, sy, sw, sh, &key);
}

void CDC::DrawBitmap(const CBitmap& bmp, int x, int y) {
  CDC src(bmp);
  Size s = bmp.GetSize();
  BitBlt(x, y, s.cx, s.cy, src, 0, 0);
}

// ---- text ----------------------------------------------------------------------------------

Size CDC::GetTextExtent(std::string_view text) const {
  if (m_Font.IsNull()) return {};
  return {TextAdvance(*m_Font.Data(), text), m_Font.Height()};
}

Rect CDC::InkBox(int x, int y, std::string_view text) const {
  // The text drawn alone on a scratch surface with room for overhangs all round, then scanned.
  const Size ext = GetTextExtent(text);
  const int pad = ext.cy;
  const int w = ext.cx + 2 * pad, h = ext.cy + 2 * pad;
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(scratch);
  cairo_set_scaled_font(cr, m_Font.Data()->scaled);
  cairo_move_to(cr, pad, pad + m_Font.Ascent());
  std::string s(text);
  cairo_show_text(cr, s.c_str());
  cairo_destroy(cr);
  cairo_surface_flush(scratch);
  const unsigned char* data = cairo_image_surface_get_data(scratch);
  const int stride = cairo_image_surface_get_stride(scratch);
  Rect ink{w, h, 0, 0};
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col)
      if (data[row * stride + col] != 0)
        ink = {std::min(ink.left, col), std::min(ink.top, row), std::max(ink.right, col + 1),
               std::max(ink.bottom, row + 1)};
  cairo_surface_destroy(scratch);
  if (m_Font.Underline())
    ink = {std::min(ink.left, pad), std::min(ink.top, pad + m_Font.Ascent() + 1), std::max(ink.right, pad + ext.cx),
           std::max(ink.bottom, pad + m_Font.Ascent() + 2)};
  if (ink.IsEmpty()) return {};
  return ink.Offset(x - pad, y - pad);
}

void CDC::TextOut(int x, int y, std::string_view text) { ExtTextOut(x, y, nullptr, nullptr, text); }

void CDC::ExtTextOut(int x, int y, const Rect* opaque, const Rect* clip, std::string_view text) {
  TextLine(x, y, opaque, clip, text, nullptr, DT_SINGLELINE | DT_NOCLIP);
}

void CDC::TextLine(int x, int y, const Rect* opaque, const Rect* clip, std::string_view text, const Rect* layout,
                   uint32_t format) {
  if (m_Target->bitmap.IsNull()) return;
  if (opaque) FillSolidRect(*opaque, m_BkColor);
  if (m_Font.IsNull() || text.empty()) return;
  Size ext = GetTextExtent(text);
  Rect cell{x, y, x + ext.cx, y + ext.cy};
  if (m_BkMode == BkMode::Opaque) FillSolidRect(clip ? cell.Intersect(*clip) : cell, m_BkColor);
  std::vector<Rect> extra;
  if (clip) extra.push_back(*clip);
  {
    CairoContext cc(*m_Target, m_Origin, clip ? &extra : nullptr);
    cairo_t* cr = cc.get();
    cairo_set_scaled_font(cr, m_Font.Data()->scaled);
    SetSource(cr, m_TextColor);
    cairo_move_to(cr, x, y + m_Font.Ascent());
    std::string s(text);
    cairo_show_text(cr, s.c_str());
  }
  if (m_Font.Underline()) {
    CPen saved = std::exchange(m_Pen, CPen::Solid(m_TextColor));
    PenLine(x, y + m_Font.Ascent() + 1, x + ext.cx, y + m_Font.Ascent() + 1, false);
    m_Pen = saved;
  }
  Rect drawn = cell.Intersect(GetClipBox());
  if (clip) drawn = drawn.Intersect(*clip);
  if (IsTextRecording() && !drawn.IsEmpty()) {
    const int dx = m_Origin.x, dy = m_Origin.y;
    text_record::Add(*m_Target->bitmap.Data(), {std::string(text),
                                                {x + dx, y + dy},
                                                cell.Offset(dx, dy),
                                                InkBox(x, y, text).Offset(dx, dy),
                                                drawn.Offset(dx, dy),
                                                (layout ? *layout : cell).Offset(dx, dy),
                                                format,
                                                m_TextColor,
                                                m_Font.Height()});
  }
}

// Splits text into the lines DrawText shows: at '\n' (unless single-line) and, with word breaks,
// before the first character that would not fit, preferring the last space.
static std::vector<std::string> LayoutLines(const CDC& dc, std::string_view text, int width, uint32_t format) {
  std::vector<std::string> lines;
  std::vector<std::string_view> paragraphs;
  if (format & DT_SINGLELINE) {
    paragraphs.push_back(text);
  } else {
    size_t start = 0;
    for (;;) {
      size_t nl = text.find('\n', start);
      std::string_view p = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
      if (!p.empty() && p.back() == '\r') p.remove_suffix(1);
      paragraphs.push_back(p);
      if (nl == std::string_view::npos) break;
      start = nl + 1;
    }
  }
  for (std::string_view p : paragraphs) {
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
      lines.emplace_back(p);
      continue;
    }
    std::string line;
    size_t lastSpace = std::string::npos;
    size_t i = 0;
    while (i < p.size()) {
      size_t from = i;
      NextCodePoint(p, &i);
      std::string candidate = line + std::string(p.substr(from, i - from));
      if (!line.empty() && dc.GetTextExtent(candidate).cx > width) {
        if (lastSpace != std::string::npos) {
          std::string rest = line.substr(lastSpace + 1);
          line.resize(lastSpace);
          lines.push_back(line);
          line = rest;
        } else {
          lines.push_back(line);
          line.clear();
        }
        lastSpace = std::string::npos;
        candidate = line + std::string(p.substr(from, i - from));
      }
      line = candidate;
      if (p[from] == ' ') lastSpace = line.size() - 1;
    }
    lines.push_back(line);
  }
  return lines;
}

// Shortens a line with "..." until it fits.
static std::string Ellipsize(const CDC& dc, const std::string& line, int width) {
  if (dc.GetTextExtent(line).cx <= width) return line;
  std::string s = line;
  while (!s.empty()) {
    // Drop the last UTF-8 character.
    size_t n = s.size() - 1;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
    if (dc.GetTextExtent(s + "...").cx <= width) break;
  }
  return s + "...";
}

int CDC::DrawText(std::string_view text, Rect* r, uint32_t format) {
  if (!r || m_Font.IsNull()) return 0;
  std::vector<std::string> lines = LayoutLines(*this, text, r->Width(), format);
  int lineHeight = m_Font.Height();
  int total = lineHeight * int(lines.size());
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, GetTextExtent(l).cx);
    r->right = r->left + widest;
    r->bottom = r->top + total;
    return total;
  }
  int y = r->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = r->top + (r->Height() - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = r->bottom - lineHeight;
  }
  const Rect* clip = (format & DT_NOCLIP) ? nullptr : r;
  for (std::string line : lines) {
    if (format & DT_END_ELLIPSIS) line = Ellipsize(*this, line, r->Width());
    int w = GetTextExtent(line).cx;
    int x = (format & DT_CENTER) ? r->left + (r->Width() - w) / 2 : (format & DT_RIGHT) ? r->right - w : r->left;
    TextLine(x, y, nullptr, clip, line, r, format);
    y += lineHeight;
  }
  return total;
}

}  // namespace gui
