// Device context: draws on a bitmap (a memory context) or on a window's part of the screen (a
// window context, made by the layer for painting). Geometry follows the classic raster rules,
// without antialiasing:
// - a line from A to B sets the pixels of A up to but not including B;
// - rectangles, ellipses and round rectangles fill [left, right) x [top, bottom); the pen draws
//   inside that box;
// - polygons fill the pixels whose centres lie inside (even-odd rule) and outline with lines.
// Coordinates are relative to the context's origin; drawing is clipped to the context's clip.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gui/gdi.h"
#include "gui/geometry.h"

namespace gui {

struct DcTarget;  // internal

// DrawText format bits.
constexpr uint32_t DT_LEFT = 0x0000;
constexpr uint32_t DT_CENTER = 0x0001;
constexpr uint32_t DT_RIGHT = 0x0002;
constexpr uint32_t DT_VCENTER = 0x0004;
constexpr uint32_t DT_BOTTOM = 0x0008;
constexpr uint32_t DT_WORDBREAK = 0x0010;
constexpr uint32_t DT_SINGLELINE = 0x0020;
constexpr uint32_t DT_NOCLIP = 0x0100;
constexpr uint32_t DT_CALCRECT = 0x0400;
constexpr uint32_t DT_END_ELLIPSIS = 0x8000;

enum class BkMode { Transparent, Opaque };

class CDC {
 public:
  // A memory context with no bitmap selected: nothing is drawn until SelectBitmap.
  CDC();
  ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // A context drawing on `bitmap` with origin at (0,0) and no clip beyond the bitmap.
  explicit CDC(const CBitmap& bitmap);

  // Selects a bitmap into a memory context; returns the previous one.
  CBitmap SelectBitmap(const CBitmap& bitmap);
  const CBitmap& GetBitmap() const;

  CPen SelectPen(const CPen& pen);
  CBrush SelectBrush(const CBrush& brush);
  CFont SelectFont(const CFont& font);
  const CPen& GetPen() const { return m_Pen; }
  const CBrush& GetBrush() const { return m_Brush; }
  const CFont& GetFont() const { return m_Font; }
  Color SetTextColor(Color c);
  Color SetBkColor(Color c);
  BkMode SetBkMode(BkMode m);
  Color GetTextColor() const { return m_TextColor; }
  Color GetBkColor() const { return m_BkColor; }

  // Clip: the drawable rectangles in context coordinates (intersected with the target).
  void SetClipRects(const std::vector<Rect>& rects);
  void IntersectClip(const Rect& r);
  std::vector<Rect> GetClipRects() const;
  Rect GetClipBox() const;
  // Moves the origin: (x, y) becomes (x + dx, y + dy) on the target.
  void SetOrigin(int dx, int dy);
  Point GetOrigin() const { return m_Origin; }

  // Pixels and fills.
  void SetPixel(int x, int y, Color c);
  Color GetPixel(int x, int y) const;
  void FillSolidRect(const Rect& r, Color c);
  void FillRect(const Rect& r, const CBrush& brush);
  // One-pixel frame inside r in the brush's colour.
  void FrameRect(const Rect& r, const CBrush& brush);
  // Colour runs from `top` at the first row to `bottom` at the last (vertical) or from `top` at
  // the first column to `bottom` at the last (horizontal).
  void GradientFill(const Rect& r, Color from, Color to, bool vertical);

  // Lines and shapes with the selected pen and brush.
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Polyline(const std::vector<Point>& pts);
  void Polygon(const std::vector<Point>& pts);
  void Rectangle(const Rect& r);
  void Ellipse(const Rect& r);
  void RoundRect(const Rect& r, int ellipseW, int ellipseH);

  // Block transfers. Sources are read through their own origin; overlapping copies within one
  // bitmap are safe.
  void BitBlt(int x, int y, int w, int h, const CDC& src, int sx, int sy);
  void StretchBlt(int x, int y, int w, int h, const CDC& src, int sx, int sy, int sw, int sh);
  // Copies every pixel of the source rectangle except those of colour `key` (stretched when the
  // sizes differ).
  void TransparentBlt(int x, int y, int w, int h, const CDC& src, int sx, int sy, int sw, int sh, Color key);
  void DrawBitmap(const CBitmap& bmp, int x, int y);

  // Text (UTF-8) with the selected font. TextOut places the top-left corner of the text cell at
  // (x, y); the background is filled when the mode is Opaque.
  void TextOut(int x, int y, std::string_view text);
  // ExtTextOut: fills `opaque` (when given) with the background colour first, clips to `clip`
  // (when given), then draws like TextOut.
  void ExtTextOut(int x, int y, const Rect* opaque, const Rect* clip, std::string_view text);
  // Lays the text out in r with DT_* bits; with DT_CALCRECT only measures and updates r.
  // Returns the height of the text drawn.
  int DrawText(std::string_view text, Rect* r, uint32_t format);
  Size GetTextExtent(std::string_view text) const;

 private:
  void PutPixel(int x, int y, uint32_t pixel);
  // ExtTextOut's work; `layout` (null: the text's cell) and `format` go to the record of drawn
  // texts (text_record.h).
  void TextLine(int x, int y, const Rect* opaque, const Rect* clip, std::string_view text, const Rect* layout,
                uint32_t format);
  // The bounding box of the glyphs (and underline) of a text drawn at (x, y).
  Rect InkBox(int x, int y, std::string_view text) const;
  void PenLine(int x0, int y0, int x1, int y1, bool lastPixel);
  void Blit(int x, int y, int w, int h, const CDC& src, int sx, int sy, int sw, int sh, const Color* key);
  void FillSpans(const std::vector<Rect>& spans, const CBrush& brush);
  void FillPath(const std::vector<std::vector<std::pair<double, double>>>& contours, const CBrush& brush);

  std::unique_ptr<DcTarget> m_Target;
  CPen m_Pen;
  CBrush m_Brush = CBrush::Solid(Rgb(255, 255, 255));
  CFont m_Font;
  Color m_TextColor;
  Color m_BkColor = Rgb(255, 255, 255);
  BkMode m_BkMode = BkMode::Opaque;
  Point m_Origin;
  Point m_Pos;
  int m_DashPhase = 0;
};

}  // namespace gui
