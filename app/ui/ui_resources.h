// UI fonts, bitmap files and the text splitter every control and screen uses.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "gui/gdi.h"

// Standard text heights in pixels.
constexpr int UI_FONT_LARGE = 20;
constexpr int UI_FONT_MEDIUM = 18;
constexpr int UI_FONT_SMALL = 16;

// A new font of `height` pixels (cell height) and `weight` (400, 500, 700), always of the face
// "YaHei Consolas Hybrid" whatever `face` says; owned by the caller (DeleteUIFont). Null when it
// cannot be made.
gui::CFont* CreateUIFont(int height, const char* face, int weight);
// Deletes a font from CreateUIFont; null is ignored.
void DeleteUIFont(gui::CFont* font);

// Loads a .bmp file (backslashes in the path are taken as '/'); a null bitmap when the file
// cannot be loaded. The caller owns the result.
gui::CBitmap LoadDIBitmap(const std::string& path);

// The program's built-in pictures by resource id, from the "builtin" folder of the res folder
// `resDir` (ending in '/'): bitmaps (the 14 x 14 button looks 269, 270, 271, 281) and icons (the
// 32 x 32 message-box icons 268, 269, 270, 282). A null bitmap for an unknown id or missing file.
gui::CBitmap LoadResourceBitmap(const std::string& resDir, int id);
gui::CBitmap LoadResourceIcon(const std::string& resDir, int id);

// Releases a graphics object; FALSE (0) when it was already null.
int DeleteGdiObject(gui::CBitmap& bitmap);
int DeleteGdiObject(gui::CFont& font);

// Cuts `text` at every `separator`: `count` becomes the number of separators plus 1 and `parts`
// receives that many parts in order, empty parts included, nothing trimmed.
void SplitString(const std::string& text, char separator, int* count, std::vector<std::string>* parts);

// One font of the cache: the font, what it was made from, and how often it was added.
struct FontCacheRecord {
  gui::CFont font;
  std::string face;
  int32_t height = 0;
  int32_t weight = 0;
  int32_t useCount = 0;
};

// Process-wide cache of fonts by face, height and weight. The window layer draws every font
// with the same quality and family, so quality 0 and pitch-and-family 0x20 need no field.
class CFontCache {
 public:
  static CFontCache& GetInstance();
  // Creates the record's font, stores it in the record, counts one use on the record and keeps
  // a copy of it. False (record untouched, nothing kept) when the font cannot be made.
  bool AddFont(FontCacheRecord* record);
  // The first kept font of that face, height and weight; a null font when none is kept.
  gui::CFont FindFont(const std::string& face, int32_t height, int32_t weight) const;
  // Deletes every kept font.
  void Clear();

 private:
  CFontCache() = default;
  mutable std::mutex m_Lock;
  std::vector<FontCacheRecord> m_Records;
};
