// Paints pieces of one bitmap onto a window: source rectangles inside the bitmap and destination
// rectangles on the window, paired by identifier, each source stretched onto its destination.
#pragma once
#include <map>

#include "gui/dc.h"

class CBitmapCache {
 public:
  using RectMap = std::map<int, gui::Rect>;

  CBitmapCache() = default;
  // Deletes the bitmap when it still holds one (caches sharing it delete it once).
  ~CBitmapCache();
  CBitmapCache(const CBitmapCache&) = delete;
  CBitmapCache& operator=(const CBitmapCache&) = delete;

  // Refers to `bitmap` and empties both maps; the ready flag keeps its value.
  void Reset(gui::CBitmap* bitmap);
  // Adds the n-th entry of each map side by side until either ends (an identifier already
  // present keeps its rectangle), then marks the cache ready.
  void SetLayout(RectMap destinations, RectMap sources);
  void AddRect(int id, const gui::Rect& destination) { m_Dest[id] = destination; }
  void AddSourceRect(int id, const gui::Rect& source) { m_Source[id] = source; }
  // Stretches each source piece onto its destination (paired by position); nothing until ready.
  void Draw(gui::CDC& target, gui::CDC& memory);

  bool IsReady() const { return m_Ready != 0; }
  const RectMap& Destinations() const { return m_Dest; }
  const RectMap& Sources() const { return m_Source; }

 private:
  RectMap m_Dest;
  RectMap m_Source;
  gui::CBitmap* m_Bitmap = nullptr;
  int m_Ready = 0;
};
