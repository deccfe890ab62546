// Graphics objects: pens, brushes, fonts and bitmaps. They are small values that share their
// data; selecting one into a device context copies the value. A default-constructed font or
// bitmap is null (IsNull()).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gui/geometry.h"

namespace gui {

struct SurfaceData;  // pixel store of a bitmap (internal)
struct FontData;     // resolved face and metrics of a font (internal)

// A bitmap: 24-bit pixels in memory, top-down rows.
class CBitmap {
 public:
  CBitmap() = default;
  // A w x h bitmap filled with black; false when the size is not 1..8192 in each direction.
  bool Create(int w, int h);
  bool IsNull() const { return !m_Data; }
  void Release() { m_Data.reset(); }
  Size GetSize() const;
  Color GetPixel(int x, int y) const;  // black outside the bitmap
  void SetPixel(int x, int y, Color c);
  // Writes a PNG file; false on failure.
  bool SavePng(const std::string& path) const;
  // Loads a PNG file (reference images of tests); a null bitmap on failure.
  static CBitmap LoadPng(const std::string& path);
  bool operator==(const CBitmap& o) const { return m_Data == o.m_Data; }

  const std::shared_ptr<SurfaceData>& Data() const { return m_Data; }

 private:
  std::shared_ptr<SurfaceData> m_Data;
};

enum class PenStyle { Solid, Dash, Dot, Null };

// A cosmetic pen. Width 0 and 1 both draw one pixel; dashes are 18 pixels on and 6 off, dots
// 3 on and 3 off, counted along the line from its start.
struct CPen {
  PenStyle style = PenStyle::Solid;
  int width = 1;
  Color color;
  static CPen Solid(Color c, int width = 1) { return {PenStyle::Solid, width, c}; }
  static CPen Dashed(Color c, PenStyle s = PenStyle::Dash) { return {s, 1, c}; }
  static CPen Null() { return {PenStyle::Null, 0, {}}; }
};

enum class BrushStyle { Solid, Pattern, Hollow };

// A brush: a solid colour, a pattern bitmap tiled from the device origin, or nothing (hollow).
struct CBrush {
  BrushStyle style = BrushStyle::Solid;
  Color color;
  CBitmap pattern;
  static CBrush Solid(Color c) { return {BrushStyle::Solid, c, {}}; }
  static CBrush Pattern(const CBitmap& b) { return {BrushStyle::Pattern, {}, b}; }
  static CBrush Hollow() { return {BrushStyle::Hollow, {}, {}}; }
};

// A font. Every face name resolves through fontconfig; "YaHei Consolas Hybrid" (the face all
// screens name) resolves to the installed CJK face (WenQuanYi Micro Hei).
class CFont {
 public:
  CFont() = default;
  // height > 0: cell height in pixels (ascent + descent); height < 0: character height (the em
  // size); weight 100..900 (400 normal, 700 bold). False when no face can be found.
  bool Create(int height, int weight, const std::string& face, bool italic = false, bool underline = false);
  bool IsNull() const { return !m_Data; }
  void Release() { m_Data.reset(); }
  int Height() const;  // cell height in pixels
  int Ascent() const;  // baseline from the top of the cell
  int Weight() const;
  bool Underline() const;
  std::string Face() const;            // the face name asked for
  std::string ResolvedFamily() const;  // the installed family it resolved to
  bool operator==(const CFont& o) const { return m_Data == o.m_Data; }
  // The same face, cell height and weight with the glyphs scaled horizontally by `scale`
  // (0 < scale <= 1): a narrower font. Null when this one is null.
  CFont Narrowed(double scale) const;

  const std::shared_ptr<FontData>& Data() const { return m_Data; }

 private:
  std::shared_ptr<FontData> m_Data;
};

// `font` when `text` is at most `width` pixels wide in it, else `font` narrowed just enough that
// it is: the text keeps its face, height and weight and fits its place.
CFont FitFont(const CFont& font, std::string_view text, int width);

// The face every screen names.
inline constexpr const char* kUiFaceName = "YaHei Consolas Hybrid";

// Adds a font file to the faces fonts can resolve to (the process's own font set) and removes
// it again. Return 1 on success, 0 when the file cannot be used.
int AddFontFile(const std::string& path);
int RemoveFontFile(const std::string& path);

}  // namespace gui
