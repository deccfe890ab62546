#include "gui/text_record.h"

#include <algorithm>
#include <atomic>

#include "gui/desktop.h"
#include "gui/window.h"
#include "text_record_internal.h"

namespace gui {

namespace {

std::atomic<bool> g_Recording{false};

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

DrawnText Moved(DrawnText t, int dx, int dy) {
  t.origin = {t.origin.x + dx, t.origin.y + dy};
  t.box = t.box.Offset(dx, dy);
  t.ink = t.ink.Offset(dx, dy);
  t.cell = t.cell.Offset(dx, dy);
  t.rect = t.rect.Offset(dx, dy);
  return t;
}

}  // namespace

void SetTextRecording(bool on) { g_Recording = on; }
bool IsTextRecording() { return g_Recording; }

std::vector<DrawnText> DrawnTexts(const CBitmap& surface) {
  if (surface.IsNull()) return {};
  return surface.Data()->texts;
}

std::vector<DrawnText> DrawnTexts(const CWnd& wnd) {
  CDesktop* desktop = CDesktop::Get();
  if (!desktop || !wnd.IsWindow()) return {};
  Rect area = wnd.GetWindowRect();
  std::vector<DrawnText> found;
  for (const DrawnText& t : DrawnTexts(desktop->Frame()))
    if (Inside(t.cell, area)) found.push_back(Moved(t, -area.left, -area.top));
  return found;
}

const DrawnText* FindDrawnText(const std::vector<DrawnText>& texts, const std::string& text) {
  auto it = std::find_if(texts.begin(), texts.end(), [&](const DrawnText& t) { return t.text == text; });
  return it == texts.end() ? nullptr : &*it;
}

bool IsWhole(const DrawnText& text) { return text.ink.IsEmpty() || Inside(text.ink, text.cell); }

namespace text_record {

void Add(SurfaceData& surface, DrawnText text) {
  if (!g_Recording) return;
  std::erase_if(surface.texts, [&](const DrawnText& t) { return t.origin == text.origin; });
  surface.texts.push_back(std::move(text));
}

void Cover(SurfaceData& surface, const Rect& area) {
  if (surface.texts.empty()) return;
  for (DrawnText& t : surface.texts) {
    Rect& c = t.cell;
    if (c.Intersect(area).IsEmpty()) continue;
    // An area across the whole width or height of the cell leaves the rest of it.
    if (area.left <= c.left && area.right >= c.right) {
      if (area.top <= c.top) c.top = std::min(c.bottom, area.bottom);
      else if (area.bottom >= c.bottom) c.bottom = area.top;
    } else if (area.top <= c.top && area.bottom >= c.bottom) {
      if (area.left <= c.left) c.left = std::min(c.right, area.right);
      else if (area.right >= c.right) c.right = area.left;
    }
  }
  std::erase_if(surface.texts, [](const DrawnText& t) { return t.cell.IsEmpty(); });
}

void Copy(const SurfaceData& from, const Rect& source, SurfaceData& to, Point dest, const std::vector<Rect>& clip,
          bool covers) {
  const int dx = dest.x - source.left, dy = dest.y - source.top;
  if (covers)
    for (const Rect& c : clip) Cover(to, source.Offset(dx, dy).Intersect(c));
  if (!g_Recording) return;
  // Read first: source and destination may be the same surface.
  std::vector<DrawnText> carried;
  for (DrawnText t : from.texts) {
    t = Moved(t, dx, dy);
    // What the clip lets through of the copied part of the cell, as one box.
    const Rect copied = t.cell.Intersect(source.Offset(dx, dy));
    Rect drawn;
    for (const Rect& c : clip) {
      const Rect part = copied.Intersect(c);
      if (part.IsEmpty()) continue;
      drawn = drawn.IsEmpty() ? part
                              : Rect{std::min(drawn.left, part.left), std::min(drawn.top, part.top),
                                     std::max(drawn.right, part.right), std::max(drawn.bottom, part.bottom)};
    }
    t.cell = drawn;
    if (!drawn.IsEmpty()) carried.push_back(std::move(t));
  }
  for (DrawnText& t : carried) Add(to, std::move(t));
}

}  // namespace text_record

}  // namespace gui
