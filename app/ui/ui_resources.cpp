#include "ui/ui_resources.h"

#include <algorithm>

#include "gui/bmp.h"

gui::CFont* CreateUIFont(int height, const char* /*face: every UI font uses the one face*/, int weight) {
  auto* font = new (std::nothrow) gui::CFont();
  if (!font) return nullptr;
  if (!font->Create(height, weight, gui::kUiFaceName)) {
    delete font;
    return nullptr;
  }
  return font;
}

void DeleteUIFont(gui::CFont* font) {
  if (!font) return;
  font->Release();
  delete font;
}

gui::CBitmap LoadDIBitmap(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  return gui::LoadBmp(p);
}

gui::CBitmap LoadResourceBitmap(const std::string& resDir, int id) {
  return LoadDIBitmap(resDir + "builtin/bitmap" + std::to_string(id) + ".bmp");
}

gui::CBitmap LoadResourceIcon(const std::string& resDir, int id) {
  return LoadDIBitmap(resDir + "builtin/icon" + std::to_string(id) + ".bmp");
}

int DeleteGdiObject(gui::CBitmap& bitmap) {
  if (bitmap.IsNull()) return 0;
  bitmap.Release();
  return 1;
}

int DeleteGdiObject(gui::CFont& font) {
  if (font.IsNull()) return 0;
  font.Release();
  return 1;
}

void SplitString(const std::string& text, char separator, int* count, std::vector<std::string>* parts) {
  int separators = int(std::count(text.begin(), text.end(), separator));
  *count = separators + 1;
  std::string rest = text;
  for (int i = 0; i < separators; ++i) {
    size_t at = rest.find(separator);
    parts->push_back(rest.substr(0, at));
    rest.erase(0, at + 1);
  }
  parts->push_back(rest);
}

CFontCache& CFontCache::GetInstance() {
  static CFontCache cache;
  return cache;
}

bool CFontCache::AddFont(FontCacheRecord* record) {
  gui::CFont font;
  if (!font.Create(record->height, record->weight, record->face)) return false;
  record->font = font;
  ++record->useCount;
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Records.push_back(*record);
  return true;
}

gui::CFont CFontCache::FindFont(const std::string& face, int32_t height, int32_t weight) const {
  std::lock_guard<std::mutex> lock(m_Lock);
  for (const FontCacheRecord& r : m_Records)
    if (r.face == face && r.height == height && r.weight == weight) return r.font;
  return {};
}

void CFontCache::Clear() {
  std::lock_guard<std::mutex> lock(m_Lock);
  for (FontCacheRecord& r : m_Records) r.font.Release();
  m_Records.clear();
}
