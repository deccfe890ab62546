// Internal data of bitmaps and fonts (cairo and FreeType objects).
#pragma once
#include <cairo-ft.h>
#include <cairo.h>

#include <string>
#include <string_view>
#include <vector>

#include "gui/gdi.h"
#include "gui/text_record.h"

namespace gui {

struct SurfaceData {
  cairo_surface_t* surface = nullptr;  // CAIRO_FORMAT_RGB24
  int width = 0;
  int height = 0;
  std::vector<DrawnText> texts;  // while text recording is on (text_record.h)
  ~SurfaceData() {
    if (surface) cairo_surface_destroy(surface);
  }
  uint32_t* Row(int y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) +
                                       size_t(y) * size_t(cairo_image_surface_get_stride(surface)));
  }
};

struct FontData {
  cairo_font_face_t* face = nullptr;
  cairo_scaled_font_t* scaled = nullptr;
  double size = 0;    // em size in pixels
  double xScale = 1;  // horizontal scale of the glyphs (CFont::Narrowed)
  int height = 0;     // cell height
  int ascent = 0;
  int weight = 400;
  bool underline = false;
  std::string faceName;
  std::string family;
  ~FontData() {
    if (scaled) cairo_scaled_font_destroy(scaled);
    if (face) cairo_font_face_destroy(face);
  }
};

// The advance width of a text in pixels, rounded.
int TextAdvance(const FontData& font, std::string_view text);

// Options every text is drawn with: no antialiasing, full hinting.
cairo_font_options_t* TextOptions();

}  // namespace gui
