#include "gui/gdi.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "gdi_internal.h"

namespace gui {

// ---- bitmaps -------------------------------------------------------------------------------

bool CBitmap::Create(int w, int h) {
  if (w < 1 || h < 1 || w > 8192 || h > 8192) return false;
  auto data = std::make_shared<SurfaceData>();
  data->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(data->surface) != CAIRO_STATUS_SUCCESS) return false;
  data->width = w;
  data->height = h;
  cairo_surface_flush(data->surface);
  for (int y = 0; y < h; ++y) std::fill_n(data->Row(y), w, 0u);
  cairo_surface_mark_dirty(data->surface);
  m_Data = std::move(data);
  return true;
}

Size CBitmap::GetSize() const { return m_Data ? Size{m_Data->width, m_Data->height} : Size{}; }

Color CBitmap::GetPixel(int x, int y) const {
  if (!m_Data || x < 0 || y < 0 || x >= m_Data->width || y >= m_Data->height) return {};
  cairo_surface_flush(m_Data->surface);
  return Color::FromPixel(m_Data->Row(y)[x]);
}

void CBitmap::SetPixel(int x, int y, Color c) {
  if (!m_Data || x < 0 || y < 0 || x >= m_Data->width || y >= m_Data->height) return;
  cairo_surface_flush(m_Data->surface);
  m_Data->Row(y)[x] = c.Pixel();
  cairo_surface_mark_dirty(m_Data->surface);
}

bool CBitmap::SavePng(const std::string& path) const {
  return m_Data && cairo_surface_write_to_png(m_Data->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

CBitmap CBitmap::LoadPng(const std::string& path) {
  CBitmap out;
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS &&
      out.Create(cairo_image_surface_get_width(png), cairo_image_surface_get_height(png))) {
    cairo_t* cr = cairo_create(out.m_Data->surface);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
  } else {
    out.Release();
  }
  cairo_surface_destroy(png);
  return out;
}

// ---- fonts ---------------------------------------------------------------------------------

namespace {
std::mutex g_FontMu;  // fontconfig's configuration and our list of added files
std::vector<std::string> g_AddedFiles;

// Families the screens name and the installed families they stand for.
std::string InstalledFamily(const std::string& face) {
  if (face == kUiFaceName) return "WenQuanYi Micro Hei";
  return face;
}
}  // namespace

cairo_font_options_t* TextOptions() {
  static cairo_font_options_t* options = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    return o;
  }();
  return options;
}

bool CFont::Create(int height, int weight, const std::string& face, bool italic, bool underline) {
  m_Data.reset();
  if (height == 0) height = 20;
  std::lock_guard<std::mutex> lock(g_FontMu);
  if (!FcInit()) return false;
  FcPattern* pat = FcPatternCreate();
  std::string family = InstalledFamily(face);
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_ANTIALIAS, FcFalse);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return false;
  int matchedWeight = FC_WEIGHT_REGULAR;
  FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight);
  if (weight >= 600 && matchedWeight < FC_WEIGHT_DEMIBOLD) FcPatternAddBool(match, FC_EMBOLDEN, FcTrue);
  auto data = std::make_shared<FontData>();
  FcChar8* matchedFamily = nullptr;
  if (FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch)
    data->family = reinterpret_cast<const char*>(matchedFamily);
  data->face = cairo_ft_font_face_create_for_pattern(match);
  FcPatternDestroy(match);
  if (cairo_font_face_status(data->face) != CAIRO_STATUS_SUCCESS) return false;

  // Metrics at 1 px to size the em for a cell height.
  cairo_matrix_t unit, identity;
  cairo_matrix_init_scale(&unit, 1, 1);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* plain = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(plain, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* probe = cairo_scaled_font_create(data->face, &unit, &identity, plain);
  cairo_font_options_destroy(plain);
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(probe, &fe);
  cairo_scaled_font_destroy(probe);
  double unitCell = fe.ascent + fe.descent;
  if (!(unitCell > 0)) return false;
  if (height > 0) {
    data->height = height;
    data->size = height / unitCell;
  } else {
    data->size = -height;
    data->height = int(std::lround(data->size * unitCell));
  }
  data->ascent = int(std::lround(data->size * fe.ascent));
  cairo_matrix_t scale;
  cairo_matrix_init_scale(&scale, data->size, data->size);
  data->scaled = cairo_scaled_font_create(data->face, &scale, &identity, TextOptions());
  if (cairo_scaled_font_status(data->scaled) != CAIRO_STATUS_SUCCESS) return false;
  data->weight = weight;
  data->underline = underline;
  data->faceName = face;
  m_Data = std::move(data);
  return true;
}

CFont CFont::Narrowed(double scale) const {
  CFont out;
  if (!m_Data || !(scale > 0)) return out;
  auto data = std::make_shared<FontData>();
  data->face = cairo_font_face_reference(m_Data->face);
  data->size = m_Data->size;
  data->xScale = m_Data->xScale * std::min(scale, 1.0);
  cairo_matrix_t matrix, identity;
  cairo_matrix_init_scale(&matrix, data->size * data->xScale, data->size);
  cairo_matrix_init_identity(&identity);
  data->scaled = cairo_scaled_font_create(data->face, &matrix, &identity, TextOptions());
  if (cairo_scaled_font_status(data->scaled) != CAIRO_STATUS_SUCCESS) return out;
  data->height = m_Data->height;
  data->ascent = m_Data->ascent;
  data->weight = m_Data->weight;
  data->underline = m_Data->underline;
  data->faceName = m_Data->faceName;
  data->family = m_Data->family;
  out.m_Data = std::move(data);
  return out;
}

int TextAdvance(const FontData& font, std::string_view text) {
  std::string s(text);
  cairo_text_extents_t te;
  cairo_scaled_font_text_extents(font.scaled, s.c_str(), &te);
  return int(std::lround(te.x_advance));
}

CFont FitFont(const CFont& font, std::string_view text, int width) {
  if (font.IsNull()) return font;
  const int natural = TextAdvance(*font.Data(), text);
  if (natural <= width) return font;
  // Hinting rounds each glyph's advance: search the widest scale whose text still fits.
  double fits = 0, wide = 1;
  CFont best = font.Narrowed(double(std::max(width, 1)) / natural / 2);
  for (int step = 0; step < 12; ++step) {
    const double scale = (fits + wide) / 2;
    CFont narrowed = font.Narrowed(scale);
    if (narrowed.IsNull()) break;
    if (TextAdvance(*narrowed.Data(), text) <= width) {
      fits = scale;
      best = narrowed;
    } else {
      wide = scale;
    }
  }
  return best;
}

int CFont::Height() const { return m_Data ? m_Data->height : 0; }
int CFont::Ascent() const { return m_Data ? m_Data->ascent : 0; }
int CFont::Weight() const { return m_Data ? m_Data->weight : 0; }
bool CFont::Underline() const { return m_Data && m_Data->underline; }
std::string CFont::Face() const { return m_Data ? m_Data->faceName : std::string(); }
std::string CFont::ResolvedFamily() const { return m_Data ? m_Data->family : std::string(); }

int AddFontFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_FontMu);
  if (!FcInit()) return 0;
  if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()))) return 0;
  g_AddedFiles.push_back(path);
  return 1;
}

int RemoveFontFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_FontMu);
  auto it = std::find(g_AddedFiles.begin(), g_AddedFiles.end(), path);
  if (it == g_AddedFiles.end()) return 0;
  g_AddedFiles.erase(it);
  // fontconfig removes application fonts only all at once: clear and add the others again.
  FcConfigAppFontClear(nullptr);
  for (const std::string& f : g_AddedFiles)
    FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(f.c_str()));
  return 1;
}

}  // namespace gui
