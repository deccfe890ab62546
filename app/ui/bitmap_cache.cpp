#include "ui/bitmap_cache.h"

#include "ui/ui_resources.h"

CBitmapCache::~CBitmapCache() {
  if (m_Bitmap && !m_Bitmap->IsNull()) DeleteGdiObject(*m_Bitmap);
}

void CBitmapCache::Reset(gui::CBitmap* bitmap) {
  m_Bitmap = bitmap;
  m_Dest.clear();
  m_Source.clear();
}

void CBitmapCache::SetLayout(RectMap destinations, RectMap sources) {
  auto d = destinations.begin();
  auto s = sources.begin();
  for (; d != destinations.end() && s != sources.end(); ++d, ++s) {
    m_Dest.insert(*d);
    m_Source.insert(*s);
  }
  m_Ready = 1;
}

void CBitmapCache::Draw(gui::CDC& target, gui::CDC& memory) {
  if (!m_Ready || !m_Bitmap) return;
  gui::CBitmap old = memory.SelectBitmap(*m_Bitmap);
  auto d = m_Dest.begin();
  auto s = m_Source.begin();
  for (; d != m_Dest.end() && s != m_Source.end(); ++d, ++s) {
    const gui::Rect& dr = d->second;
    const gui::Rect& sr = s->second;
    target.StretchBlt(dr.left, dr.top, dr.Width(), dr.Height(), memory, sr.left, sr.top, sr.Width(), sr.Height());
  }
  memory.SelectBitmap(old);
}
